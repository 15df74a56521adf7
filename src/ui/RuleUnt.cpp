// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/RuleUnt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The boxes are Monday first; the choice's bits are Sunday first.
constexpr int kBitOfBox[] = {1, 2, 3, 4, 5, 6, 0};

}  // namespace

// Each control is wired to ChoiceChanged, and one call at the end sets the enabled states and the
// words for the defaults before the dialog shows. FStart serves only the words.
TRuleFrm::TRuleFrm(QWidget* owner, TDateTime start) : QDialog(owner), FStart(start) {
  setObjectName(QStringLiteral("RuleFrm"));
  setWindowTitle(tr("更多重复方式"));
  auto* layout = new QVBoxLayout(this);

  auto* every = new QHBoxLayout;
  every->addWidget(new QLabel(tr("每"), this));
  IntervalEdit = new QSpinBox(this);
  IntervalEdit->setObjectName(QStringLiteral("IntervalEdit"));
  // The lower bound of 1 keeps Interval from ever being zero.
  IntervalEdit->setRange(1, kMaxRuleInterval);
  every->addWidget(IntervalEdit);
  UnitBox = new QComboBox(this);
  UnitBox->setObjectName(QStringLiteral("UnitBox"));
  // The order must follow TRuleChoice::TUnit: Choice casts the index to it, and ChoiceChanged
  // compares the index with ruDays, ruWeeks and ruMonths.
  UnitBox->addItems({tr("分钟"), tr("小时"), tr("天"), tr("周"), tr("月"), tr("年")});
  UnitBox->setCurrentIndex(TRuleChoice::ruWeeks);
  every->addWidget(UnitBox);
  every->addStretch();
  layout->addLayout(every);

  auto* daysGroup = new QGroupBox(tr("星期"), this);
  auto* days = new QGridLayout(daysGroup);
  // Monday first.
  static const char* const kNames[] = {QT_TR_NOOP("一"), QT_TR_NOOP("二"), QT_TR_NOOP("三"), QT_TR_NOOP("四"),
                                       QT_TR_NOOP("五"), QT_TR_NOOP("六"), QT_TR_NOOP("日")};
  static const char* const kWeekdays[] = {QT_TR_NOOP("星期一"), QT_TR_NOOP("星期二"), QT_TR_NOOP("星期三"),
                                          QT_TR_NOOP("星期四"), QT_TR_NOOP("星期五"), QT_TR_NOOP("星期六"),
                                          QT_TR_NOOP("星期日")};
  for (int i = 0; i < 7; ++i) {
    // The names run DayCheck1 for Monday to DayCheck7 for Sunday. The QT_TR_NOOP texts are
    // translated here, at run time.
    DayChecks[i] = new QCheckBox(tr(kNames[i]), daysGroup);
    DayChecks[i]->setObjectName(QStringLiteral("DayCheck%1").arg(i + 1));
    days->addWidget(DayChecks[i], 0, i);
  }
  auto* workdays = new QPushButton(tr("周一至周五"), daysGroup);
  workdays->setObjectName(QStringLiteral("btnWorkdays"));
  auto* weekend = new QPushButton(tr("周末"), daysGroup);
  weekend->setObjectName(QStringLiteral("btnWeekend"));
  // The working-days button lies under columns 0–3 and the weekend button under 4–6.
  days->addWidget(workdays, 1, 0, 1, 4);
  days->addWidget(weekend, 1, 4, 1, 3);
  layout->addWidget(daysGroup);

  auto* monthly = new QHBoxLayout;
  ByWeekdayCheck = new QCheckBox(tr("每月的"), this);
  ByWeekdayCheck->setObjectName(QStringLiteral("ByWeekdayCheck"));
  NthBox = new QComboBox(this);
  NthBox->setObjectName(QStringLiteral("NthBox"));
  // Index 4, "最后一个", becomes -1 in Choice; the others become 1 to 4.
  NthBox->addItems({tr("第一个"), tr("第二个"), tr("第三个"), tr("第四个"), tr("最后一个")});
  WeekdayBox = new QComboBox(this);
  WeekdayBox->setObjectName(QStringLiteral("WeekdayBox"));
  for (const char* name : kWeekdays) WeekdayBox->addItem(tr(name));
  // The list starts on Monday, so index 4 is 星期五.
  WeekdayBox->setCurrentIndex(4);
  monthly->addWidget(ByWeekdayCheck);
  monthly->addWidget(NthBox);
  monthly->addWidget(WeekdayBox);
  monthly->addStretch();
  layout->addLayout(monthly);

  auto* endGroup = new QGroupBox(tr("结束"), this);
  auto* end = new QGridLayout(endGroup);
  EndNever = new QRadioButton(tr("不结束"), endGroup);
  EndNever->setObjectName(QStringLiteral("EndNever"));
  EndNever->setChecked(true);
  EndUntil = new QRadioButton(tr("截止到"), endGroup);
  EndUntil->setObjectName(QStringLiteral("EndUntil"));
  EndCount = new QRadioButton(tr("共"), endGroup);
  EndCount->setObjectName(QStringLiteral("EndCount"));
  UntilEdit = new QDateEdit(endGroup);
  UntilEdit->setObjectName(QStringLiteral("UntilEdit"));
  UntilEdit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  // The default end is a month after the start's date; QDate::addMonths clamps to the month's end,
  // so 31 January gives the last day of February.
  int year, month, day;
  DecodeDate(start, year, month, day);
  UntilEdit->setDate(QDate(year, month, day).addMonths(1));
  CountEdit = new QSpinBox(endGroup);
  CountEdit->setObjectName(QStringLiteral("CountEdit"));
  CountEdit->setRange(1, kMaxRuleCount);
  CountEdit->setValue(10);
  end->addWidget(EndNever, 0, 0);
  end->addWidget(EndUntil, 1, 0);
  end->addWidget(UntilEdit, 1, 1);
  end->addWidget(EndCount, 2, 0);
  end->addWidget(CountEdit, 2, 1);
  end->addWidget(new QLabel(tr("次"), endGroup), 2, 2);
  layout->addWidget(endGroup);

  WordsLabel = new QLabel(this);
  WordsLabel->setObjectName(QStringLiteral("WordsLabel"));
  layout->addWidget(WordsLabel);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  // done(kModesOnly) makes exec return 2, which is neither Accepted (1) nor Rejected (0).
  QPushButton* modesOnly = buttons->addButton(tr("只用提醒方式"), QDialogButtonBox::ResetRole);
  modesOnly->setObjectName(QStringLiteral("btnModesOnly"));
  connect(modesOnly, &QPushButton::clicked, this, [this] { done(kModesOnly); });
  layout->addWidget(buttons);

  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // SetDays takes a mask of Sunday-first bits, in the same form as Choice().Days.
  connect(workdays, &QPushButton::clicked, this, [this] { SetDays(kWorkingDays); });
  connect(weekend, &QPushButton::clicked, this, [this] { SetDays(kWeekend); });
  const auto changed = [this] { ChoiceChanged(); };
  connect(IntervalEdit, &QSpinBox::valueChanged, this, changed);
  connect(UnitBox, &QComboBox::currentIndexChanged, this, changed);
  for (QCheckBox* check : DayChecks) connect(check, &QCheckBox::toggled, this, changed);
  connect(ByWeekdayCheck, &QCheckBox::toggled, this, changed);
  connect(NthBox, &QComboBox::currentIndexChanged, this, changed);
  connect(WeekdayBox, &QComboBox::currentIndexChanged, this, changed);
  // Changing end options toggles two radios, so ChoiceChanged runs once for each; the second run
  // sees the final state.
  for (QRadioButton* radio : {EndNever, EndUntil, EndCount}) connect(radio, &QRadioButton::toggled, this, changed);
  connect(UntilEdit, &QDateEdit::dateChanged, this, changed);
  connect(CountEdit, &QSpinBox::valueChanged, this, changed);
  ChoiceChanged();
}

// Each checked day box sets the bit kBitOfBox gives it. Monday (box 0) sets bit 1 and Sunday (box
// 6) sets bit 0, so Monday plus Friday makes 2 | 32 = 34.
TRuleChoice TRuleFrm::Choice() const {
  TRuleChoice choice;
  choice.Unit = TRuleChoice::TUnit(UnitBox->currentIndex());
  choice.Interval = IntervalEdit->value();
  for (int i = 0; i < 7; ++i)
    if (DayChecks[i]->isChecked()) choice.Days |= 1 << kBitOfBox[i];
  if (ByWeekdayCheck->isChecked()) {
    // For example, "第三个" is index 2 and becomes 3, while index 4 becomes -1.
    choice.MonthlyNth = NthBox->currentIndex() == 4 ? -1 : NthBox->currentIndex() + 1;
    // WeekdayBox is Monday first like the day boxes, so the same table applies: the default, 星期五
    // (index 4), becomes 5.
    choice.MonthlyDay = kBitOfBox[WeekdayBox->currentIndex()];
  }
  // Only the checked end radio fills its field; with EndNever, Count and Until keep their
  // defaults.
  if (EndCount->isChecked()) choice.Count = CountEdit->value();
  if (EndUntil->isChecked()) choice.Until = UntilEdit->date().toString(QStringLiteral("yyyy-MM-dd"));
  return choice;
}

// Each box is checked exactly when its bit is set, and the rest are cleared. Every change fires
// toggled, which refreshes the words.
void TRuleFrm::SetDays(int days) {
  for (int i = 0; i < 7; ++i) DayChecks[i]->setChecked((days & (1 << kBitOfBox[i])) != 0);
}

void TRuleFrm::ChoiceChanged() {
  const int unit = UnitBox->currentIndex();
  // Weekday boxes apply only to days and weeks; the monthly weekday applies only to months.
  const bool byDays = unit == TRuleChoice::ruDays || unit == TRuleChoice::ruWeeks;
  for (QCheckBox* check : DayChecks) check->setEnabled(byDays);
  ByWeekdayCheck->setEnabled(unit == TRuleChoice::ruMonths);
  // Nth and weekday need both the month unit and the tick; WeekdayBox follows NthBox so the two
  // never differ.
  NthBox->setEnabled(unit == TRuleChoice::ruMonths && ByWeekdayCheck->isChecked());
  WeekdayBox->setEnabled(NthBox->isEnabled());
  UntilEdit->setEnabled(EndUntil->isChecked());
  CountEdit->setEnabled(EndCount->isChecked());
  // The words come from the composed RRULE (Rule()) with FStart, so they show what will be kept.
  WordsLabel->setText(tr("重复：") + RuleWords({Rule(), FStart}));
}
