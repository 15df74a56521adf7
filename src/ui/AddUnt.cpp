// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AddUnt.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <optional>
#include <utility>

#include "calendar/calendar.h"
#include "calendar/settime.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "schedule/mainlogic.h"
#include "store/recordtext.h"
#include "store/rulebook.h"
#include "store/save.h"
#include "ui/RuleUnt.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/placement.h"
#include "ui/radiogroup.h"
#include "ui/spinedit.h"

namespace {
// Called from free helpers outside the class, so it uses the "TAddFrm" translation context by name
// to share the dialog's translations.
QString CutHint() {
  return QCoreApplication::translate("TAddFrm", "超出长度的文字已略去");
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QRect place) {
  auto* label = NewControl<QLabel>(parent, name, place);
  label->setText(text);
  return label;
}

// Flat buttons that never take focus, so Tab skips them. The text may carry a mnemonic such as
// "保存(&S)", and the accessible name gives the plain word without it.
QToolButton* MakeSpeedButton(QWidget* parent, const char* name, const QString& text, const QString& accessibleName,
                             QRect place) {
  auto* button = NewControl<QToolButton>(parent, name, place);
  button->setText(text);
  button->setAccessibleName(accessibleName);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

// Copies the widget's palette first and changes one role, so the widget's other colours stay as
// they were.
void SetColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

// All five time fields share one row, 41×21 at y 14, and differ only in their left edge and
// bounds. Each bound is one step past the valid range: MonthEdit gets 0..13 and types 1..12. An
// arrow can still reach 0 or 13, and MonthEditChange then wraps it. The text "1" is only a start;
// FormShow overwrites it.
TCSpinEdit* MakeSpinEdit(QWidget* parent, const char* name, const QString& hint, int left, int minValue, int maxValue) {
  auto* edit = NewControl<TCSpinEdit>(parent, name, QRect(left, 14, 41, 21));
  edit->setToolTip(hint);
  edit->SetAccessibleName(hint);
  edit->SetEditorEnabled(true);
  edit->SetIncrement(1);
  edit->SetMinValue(minValue);
  edit->SetMaxValue(maxValue);
  // The bounds lie a step outside for the wraps; typed numbers stay inside.
  edit->SetTypedRange(minValue + 1, maxValue - 1);
  edit->SetText(QStringLiteral("1"));
  return edit;
}

// Sets the tooltip so hovering later repeats the hint, and shows it at once just under the field's
// lower-left corner.
void ShowHint(QWidget* field, const QString& hint) {
  field->setToolTip(hint);
  QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())), hint, field);
}
}  // namespace

// The fields are filled only when the dialog is first shown (showEvent → FormShow), so they use
// FOpenMode and FEditIndex as they stand then, not at construction.
TAddFrm::TAddFrm(QWidget* owner, TDataDir dir, const TClock& clock, TMessageBoxes& boxes)
    : QDialog(owner), FDir(std::move(dir)), FClock(clock), FBoxes(boxes) {
  setObjectName(QStringLiteral("AddFrm"));
  setWindowTitle(tr("添加提醒"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The same size as GroupBox1, which covers the whole dialog.
  setFixedSize(390, 275);
  setFont(SongFont(12));
  CreateControls();
  CentreOnScreen(this);
  FormCreate();
}

void TAddFrm::CreateControls() {
  GroupBox1 = new QGroupBox(tr("提醒设置"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(0, 0, 390, 275);

  Label1 = MakeLabel(GroupBox1, "Label1", tr("题　　目："), QRect(12, 24, 60, 12));
  Edit1 = new QLineEdit(GroupBox1);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->setGeometry(70, 17, 171, 20);
  Edit1->setAccessibleName(tr("题目"));
  Label1->setBuddy(Edit1);
  sbtnSave = MakeSpeedButton(GroupBox1, "sbtnSave", tr("保存(&S)"), tr("保存"), QRect(260, 16, 49, 22));
  sbtnCancel = MakeSpeedButton(GroupBox1, "sbtnCancel", tr("取消"), tr("取消"), QRect(323, 16, 49, 22));

  // The item index is the mode number. FormShow sets it from FRecord.Mode, DaysInSetMonth compares
  // it with rmOnce and rmYearly, and the save stores ItemIndex().
  ModeRedio = new TRadioGroup(
      QStringLiteral("ModeRedio"), tr("提醒方式"),
      {tr("仅此一次"), tr("每时提醒"), tr("每天提醒"), tr("每周提醒"), tr("每月提醒"), tr("每年提醒")}, 3, GroupBox1);
  ModeRedio->setGeometry(8, 52, 373, 47);
  ModeRedio->setAccessibleName(tr("提醒方式"));
  ModeRedio->SetItemIndex(0);
  // On the frame's top edge, right of its title.
  btnMoreRepeat = MakeSpeedButton(GroupBox1, "btnMoreRepeat", tr("更多…"), tr("更多重复方式"), QRect(325, 45, 52, 16));

  // On the time frame's top edge, right of its title: a notice is said in
  // time before the moment set below it.
  cbNotice = new QComboBox(GroupBox1);
  cbNotice->setObjectName(QStringLiteral("cbNotice"));
  cbNotice->setGeometry(247, 99, 130, 20);
  cbNotice->setAccessibleName(tr("提前提醒"));
  cbNotice->setToolTip(tr("到时间之前先提醒一次"));
  // Each item's data is its minutes, with 0 for no notice. ShowNotice finds an item by that data
  // and the save reads currentData().
  cbNotice->addItem(tr("不提前提醒"), 0);
  for (const int minutes : kNoticeChoices) cbNotice->addItem(NoticeChoiceText(minutes), minutes);

  GroupBox2 = new QGroupBox(tr("时间设定"), GroupBox1);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(8, 108, 373, 42);
  // DayEdit's 0..31 holds only until UpdateDayBound sets the bound for the month. The hour, minute
  // and second fields likewise reach one step below and above their valid values, so their change
  // handlers can wrap them.
  MonthEdit = MakeSpinEdit(GroupBox2, "MonthEdit", tr("月"), 10, 0, 13);
  Label5 = MakeLabel(GroupBox2, "Label5", tr("月", "one letter after the field"), QRect(54, 18, 12, 12));
  DayEdit = MakeSpinEdit(GroupBox2, "DayEdit", tr("日"), 69, 0, 31);
  Label6 = MakeLabel(GroupBox2, "Label6", tr("日", "one letter after the field"), QRect(113, 18, 12, 12));
  HourEdit = MakeSpinEdit(GroupBox2, "HourEdit", tr("小时"), 128, -1, 24);
  Label7 = MakeLabel(GroupBox2, "Label7", tr("时", "one letter after the field"), QRect(173, 18, 12, 12));
  MinEdit = MakeSpinEdit(GroupBox2, "MinEdit", tr("分钟"), 188, -1, 60);
  Label8 = MakeLabel(GroupBox2, "Label8", tr("分", "one letter after the field"), QRect(233, 18, 12, 12));
  SecEdit = MakeSpinEdit(GroupBox2, "SecEdit", tr("秒"), 248, -1, 60);
  Label3 = MakeLabel(GroupBox2, "Label3", tr("秒", "one letter after the field"), QRect(294, 18, 12, 12));
  // Each unit labels the field before it.
  Label5->setBuddy(MonthEdit);
  Label6->setBuddy(DayEdit);
  Label7->setBuddy(HourEdit);
  Label8->setBuddy(MinEdit);
  Label3->setBuddy(SecEdit);
  Bevel1 = new QFrame(GroupBox2);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::VLine);
  Bevel1->setFrameShadow(QFrame::Raised);
  Bevel1->setGeometry(315, 9, 2, 28);
  Label2 = MakeLabel(GroupBox2, "Label2", tr("星期五"), QRect(324, 18, 36, 12));

  Label4 = MakeLabel(GroupBox1, "Label4", tr("提醒内容："), QRect(12, 160, 60, 12));
  Memo1 = new QPlainTextEdit(GroupBox1);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 177, 373, 88);
  Memo1->setTabChangesFocus(true);
  Memo1->setAccessibleName(tr("提醒内容"));
  Label4->setBuddy(Memo1);
  // Counters of what is left: one under the title field, one right of the content caption. Both
  // start at the full allowance.
  lblTitleLeft = MakeLabel(GroupBox1, "lblTitleLeft", QString(), QRect(70, 39, 171, 12));
  lblTitleLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblContentLeft = MakeLabel(GroupBox1, "lblContentLeft", QString(), QRect(160, 160, 221, 12));
  lblContentLeft->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  ShowLeft(lblTitleLeft, kMaxTitleBytes);
  ShowLeft(lblContentLeft, kMaxContentBytes);
  ApplyColors();

  // The buttons take no focus, so the chain runs title, content, the six modes, the time fields
  // and then the notice.
  setTabOrder(Edit1, Memo1);
  setTabOrder(Memo1, ModeRedio->Item(0));
  for (int i = 1; i < ModeRedio->Count(); ++i) setTabOrder(ModeRedio->Item(i - 1), ModeRedio->Item(i));
  setTabOrder(ModeRedio->Item(ModeRedio->Count() - 1), MonthEdit);
  setTabOrder(MonthEdit, DayEdit);
  setTabOrder(DayEdit, HourEdit);
  setTabOrder(HourEdit, MinEdit);
  setTabOrder(MinEdit, SecEdit);
  // The notice says how long before the moment just set.
  setTabOrder(SecEdit, cbNotice);
  Edit1->setFocus();

  connect(Edit1, &QLineEdit::textChanged, this, &TAddFrm::Edit1Change);
  connect(Memo1, &QPlainTextEdit::textChanged, this, &TAddFrm::Memo1Change);
  connect(MonthEdit, &TCSpinEdit::changed, this, &TAddFrm::MonthEditChange);
  connect(DayEdit, &TCSpinEdit::changed, this, &TAddFrm::DayEditChange);
  connect(HourEdit, &TCSpinEdit::changed, this, &TAddFrm::HourEditChange);
  connect(MinEdit, &TCSpinEdit::changed, this, &TAddFrm::MinEditChange);
  connect(SecEdit, &TCSpinEdit::changed, this, &TAddFrm::SecEditChange);
  connect(ModeRedio, &TRadioGroup::clicked, this, &TAddFrm::ModeRedioClick);
  connect(sbtnSave, &QToolButton::clicked, this, &TAddFrm::sbtnSaveClick);
  connect(btnMoreRepeat, &QToolButton::clicked, this, &TAddFrm::btnMoreRepeatClick);
  connect(sbtnCancel, &QToolButton::clicked, this, &TAddFrm::sbtnCancelClick);
  // Enter in the title saves, as Alt+S does; in the content it starts a new line.
  connect(Edit1, &QLineEdit::returnPressed, this, &TAddFrm::sbtnSaveClick);
}

// Runs at creation and on each palette change. The counters are redrawn here too because ShowLeft
// takes the non-red colour from the current palette.
void TAddFrm::ApplyColors() {
  const QColor link = LinkColor(palette());
  for (QLabel* label : {Label5, Label6, Label7, Label8, Label3}) SetColor(label, QPalette::WindowText, link);
  for (QToolButton* button : {sbtnSave, sbtnCancel}) SetColor(button, QPalette::ButtonText, link);
  // The counters' colour was taken from the palette they were shown on.
  ShowLeft(lblTitleLeft, kMaxTitleBytes - TitleLength(FTitleText));
  ShowLeft(lblContentLeft, kMaxContentBytes - ContentLength(FContentText));
}

void TAddFrm::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // A desktop theme changed between light and dark.
  if (event->type() == QEvent::PaletteChange) ApplyColors();
}

void TAddFrm::FormCreate() {
  SetProgramDateFormats();
}

// FShown makes a later show event keep the values being edited instead of reading them in again.
void TAddFrm::showEvent(QShowEvent* event) {
  if (!FShown) {
    FShown = true;
    Edit1->setFocus();
    FormShow();
  }
  QDialog::showEvent(event);
}

// In add mode the fields show the present moment. Otherwise the record at FEditIndex is read, and
// its rule and notice come from the rule file. FRecord is kept and handed to SaveReminder.
// FRuleStart 0 means no rule, and ShowRule then falls back on now.
void TAddFrm::FormShow() {
  try {
    if (FOpenMode == omAdd) {
      int year, month, day, hour, minute, second, msec;
      const TDateTime now = FClock.Now();
      DecodeDate(now, year, month, day);
      DecodeTime(now, hour, minute, second, msec);
      MonthEdit->SetText(QString::number(month));
      DayEdit->SetText(QString::number(day));
      HourEdit->SetText(QString::number(hour));
      MinEdit->SetText(QString::number(minute));
      SecEdit->SetText(QString::number(second));
    } else {
      FRecord = ReadRecordFromFile(FDir.DataFilePath(), TFileMode::fmOpenReadWriteExclusive, uint32_t(FEditIndex));
      Edit1->setText(FromGbk(SlotText(FRecord.Title)));
      ModeRedio->SetItemIndex(FRecord.Mode);
      const TSetTimeFields setTime = SplitSetTime(SlotText(FRecord.SetTime));
      MonthEdit->SetText(setTime.Month);
      DayEdit->SetText(setTime.Day);
      HourEdit->SetText(setTime.Hour);
      MinEdit->SetText(setTime.Minute);
      SecEdit->SetText(setTime.Second);
      Memo1->setPlainText(ContentText(SlotView(FRecord.Content)));
      const TRuleBook rules = LoadRules(RuleFilePath(FDir.DataFilePath()));
      const TRepeatRule* rule = RuleOf(rules, FRecord);
      FRule = rule ? rule->Text : QByteArray();
      FRuleStart = rule ? rule->Start : 0;
      const TRuleEntry* entry = EntryOf(rules, FRecord);
      ShowNotice(entry ? entry->NoticeMinutes : 0);
    }
    // In both modes, and after the month and mode are filled, because the day bound and weekday
    // depend on them.
    ShowRule();
    UpdateDayBound();
    ShowWeekday();
  } catch (...) {
    // The dialog opens all the same, with what was filled so far.
    ShowCurrentException(FBoxes);
  }
}

// Example: 7 bytes left shows 3 characters. Negative counts show 0, in red.
void TAddFrm::ShowLeft(QLabel* label, int bytesLeft) {
  // Counted in Chinese characters, two bytes each.
  const int left = std::max(0, bytesLeft) / 2;
  label->setText(tr("还可输入 %1 个字").arg(left));
  SetColor(label, QPalette::WindowText, left == 0 ? QColor(Qt::red) : palette().color(QPalette::WindowText));
}

namespace {
// A paste, a drop or a composed phrase brought several characters at once;
// a refused keystroke needs no word beyond the red count.
bool SeveralCame(const QString& before, const QString& after) {
  // Example: "ab" becoming "abcd" gives 4 > 3, so true. One typed character gives 3 > 3, so false.
  return after.size() > before.size() + 1;
}
}  // namespace

// Names what was left out: "「⏰」无法保存：…" says more than "some characters".
QString TAddFrm::DroppedHint(const QString& typed) {
  return tr("%1无法保存：提醒只能存 GBK 编码里有的字，已略去").arg(LackingNamed(typed));
}

// FTitleText holds the last accepted text, and the count is updated even when nothing is refused.
// The hint is built from the unfitted text so it can name what was dropped. setText raises
// textChanged again, so this runs once more with the fitted text.
void TAddFrm::Edit1Change() {
  const QString text = Edit1->text();
  const TEditFit fit = FitTitleEdit(FTitleText, text, Edit1->cursorPosition());
  const QString before = std::exchange(FTitleText, fit.Text);
  ShowLeft(lblTitleLeft, kMaxTitleBytes - TitleLength(fit.Text));
  if (fit.Text == text) return;
  if (fit.Dropped)
    ShowHint(Edit1, DroppedHint(text));
  else if (fit.Cut && SeveralCame(before, text))
    ShowHint(Edit1, CutHint());
  Edit1->setText(fit.Text);
  Edit1->setCursorPosition(fit.Cursor);
}

// As Edit1Change does for the title. setPlainText moves the cursor, so it is put back at
// fit.Cursor.
void TAddFrm::Memo1Change() {
  const QString text = Memo1->toPlainText();
  const TEditFit fit = FitContentEdit(FContentText, text, Memo1->textCursor().position());
  const QString before = std::exchange(FContentText, fit.Text);
  ShowLeft(lblContentLeft, kMaxContentBytes - ContentLength(fit.Text));
  if (fit.Text == text) return;
  if (fit.Dropped)
    ShowHint(Memo1, DroppedHint(text));
  else if (fit.Cut && SeveralCame(before, text))
    ShowHint(Memo1, CutHint());
  Memo1->setPlainText(fit.Text);
  QTextCursor at = Memo1->textCursor();
  at.setPosition(fit.Cursor);
  Memo1->setTextCursor(at);
}

// Example: an arrow up from 12 reaches 13 and wraps to 1; an arrow down from 1 reaches 0 and wraps
// to 12.
void TAddFrm::MonthEditChange() {
  if (MonthEdit->Value() > 12) MonthEdit->SetValue(1);
  if (MonthEdit->Value() < 1) MonthEdit->SetValue(12);
  ShowWeekday();
}

// The bound is refreshed first, so the wrap uses the set month's length. Example: in April the
// bound is 31, so 31 wraps to 1 and 0 wraps to 30.
void TAddFrm::DayEditChange() {
  UpdateDayBound();
  if (DayEdit->Value() > DayEdit->MaxValue() - 1) DayEdit->SetValue(DayEdit->MinValue() + 1);
  if (DayEdit->Value() < 1) DayEdit->SetValue(DayEdit->MaxValue() - 1);
  ShowWeekday();
}

// The time of day decides too whether the moment is still ahead this year.
void TAddFrm::HourEditChange() {
  // Example: -1 wraps to 23 and 24 wraps to 0.
  if (HourEdit->Value() < 0) HourEdit->SetValue(23);
  if (HourEdit->Value() > 23) HourEdit->SetValue(0);
  ShowWeekday();
}

void TAddFrm::MinEditChange() {
  // Example: -1 wraps to 59 and 60 wraps to 0.
  if (MinEdit->Value() < 0) MinEdit->SetValue(59);
  if (MinEdit->Value() > 59) MinEdit->SetValue(0);
  ShowWeekday();
}

void TAddFrm::SecEditChange() {
  // Example: -1 wraps to 59 and 60 wraps to 0, as for minutes.
  if (SecEdit->Value() < 0) SecEdit->SetValue(59);
  if (SecEdit->Value() > 59) SecEdit->SetValue(0);
  ShowWeekday();
}

// A mode change clamps the day instead of wrapping it. Example: February 29 set as yearly, then
// daily, in a year where February has 28 days: the bound becomes 29, so the day is set to 28.
void TAddFrm::ModeRedioClick() {
  UpdateDayBound();
  if (DayEdit->Value() > DayEdit->MaxValue() - 1) DayEdit->SetValue(DayEdit->MaxValue() - 1);
  ShowWeekday();
}

void TAddFrm::sbtnSaveClick() {
  TReminderInput input;
  input.OpenMode = FOpenMode;
  input.EditIndex = FEditIndex;
  input.Title = TitleBytes(Edit1->text());
  input.Mode = ModeRedio->ItemIndex();
  input.SetTime = {MonthEdit->Text(), DayEdit->Text(), HourEdit->Text(), MinEdit->Text(), SecEdit->Text()};
  input.Content = ContentBytes(Memo1->toPlainText());
  input.Rule = FRule;
  input.NoticeMinutes = cbNotice->currentData().toInt();
  // A failed save raises past accept(): the dialog stays open with its values.
  if (!SaveReminder(FDir.DataFilePath(), input, FRecord, FHeader, FClock)) {
    // Another program changed the reminder, or moved it, while the editor was open.
    FBoxes.Show(ListChangedText(), tr("信息"), TMsgIcon::Information, TMsgButtons::Ok);
    // The dialog closes without saving after the message.
    reject();
    return;
  }
  accept();
}

void TAddFrm::sbtnCancelClick() {
  reject();
}

// The first four characters of today's date, as the save takes them too.
QString TAddFrm::CurrentYear() const {
  return DateToday(FClock).left(4);
}

int TAddFrm::DaysInSetMonth() {
  const int month = MonthEdit->Value();
  const int mode = ModeRedio->ItemIndex();
  // February in the once and yearly modes always allows the 29th, whatever this year is; other
  // months go by the current year.
  if (month == 2 && (mode == rmOnce || mode == rmYearly)) return 29;
  return DaysInMonth(month, CurrentYear().toInt());
}

// One more than the month's length: a step past the last day is let through
// by the field and wrapped by DayEditChange.
void TAddFrm::UpdateDayBound() {
  const int days = DaysInSetMonth();
  DayEdit->SetMaxValue(days + 1);
  DayEdit->SetTypedRange(1, days);
}

// The label's text picks its box: text starting with "星期" fits one line, and anything else gets a
// wrapped 50×30 box.
void TAddFrm::ShowWeekday() {
  const TSetTimeFields fields{MonthEdit->Text(), DayEdit->Text(), HourEdit->Text(), MinEdit->Text(), SecEdit->Text()};
  const TDateTime moment = FirstAlarmMoment(ModeRedio->ItemIndex(), fields, FClock);
  const bool twoLines = !WeekdayLabelText(moment, CurrentYear().toInt()).startsWith(tr("星期"));
  // A year beside the weekday takes a second line.
  Label2->setGeometry(twoLines ? QRect(319, 7, 50, 30) : QRect(324, 18, 36, 12));
  Label2->setWordWrap(twoLines);
  Label2->setText(WeekdayLabelText(moment, CurrentYear().toInt()));
}

void TAddFrm::btnMoreRepeatClick() {
  const TFormatSettings& own = ProgramFormatSettings();
  const QByteArray setTime =
      ComposeSetTime({MonthEdit->Text(), DayEdit->Text(), HourEdit->Text(), MinEdit->Text(), SecEdit->Text()});
  std::optional<TDateTime> entered;
  try {
    // The fields and the current year are read with the program's own date formats. A day the
    // month lacks, such as 2/30, raises, and the rule dialog then starts from now.
    entered = ComposeDateTime(StrToDate(SetTimeDateText(setTime, CurrentYear()), own),
                              StrToTime(SetTimeTimeText(setTime), own));
  } catch (const EPlatformError&) {
    // A day the month lacks: the words speak of now until it is put right.
  }
  const TDateTime start = entered.value_or(FClock.Now());
  TRuleFrm rules(this, start);
  const int result = rules.exec();
  // Accepted takes the new rule and kModesOnly drops it; any other result keeps FRule. FRuleStart
  // becomes start in every case.
  if (result == QDialog::Accepted) FRule = rules.Rule();
  if (result == TRuleFrm::kModesOnly) FRule.clear();
  FRuleStart = start;
  ShowRule();
}

// Whole days are tried first, then whole hours. Example: 1440 gives "提前 1 天", 120 gives "提前 2 小时",
// and 90 gives "提前 90 分钟".
QString TAddFrm::NoticeChoiceText(int minutes) {
  if (minutes % (24 * 60) == 0) return tr("提前 %1 天").arg(minutes / (24 * 60));
  if (minutes % 60 == 0) return tr("提前 %1 小时").arg(minutes / 60);
  return tr("提前 %1 分钟").arg(minutes);
}

void TAddFrm::ShowNotice(int minutes) {
  // A stored notice not among kNoticeChoices, such as 45, is added as an item of its own so it is
  // shown and saved back unchanged.
  int at = cbNotice->findData(minutes);
  if (at < 0) {
    cbNotice->addItem(NoticeChoiceText(minutes), minutes);
    at = cbNotice->count() - 1;
  }
  cbNotice->setCurrentIndex(at);
}

void TAddFrm::ShowRule() {
  // The modes stay for the six of them; a rule says itself in the frame's title.
  ModeRedio->setTitle(FRule.isEmpty()
                          ? tr("提醒方式")
                          : tr("提醒方式：") + RuleWords({FRule, FRuleStart != 0 ? FRuleStart : FClock.Now()}));
  ModeRedio->setEnabled(FRule.isEmpty());
}
