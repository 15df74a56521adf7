// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AddUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <cstring>
#include <memory>

#include "platform/gbk.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "testutil.h"
#include "ui/RuleUnt.h"
#include "ui/application.h"
#include "ui/radiogroup.h"
#include "ui/spinedit.h"
#include "uitest.h"

namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

class AddFrmTest : public ::testing::Test {
 protected:
  void TearDown() override { Form.reset(); }

  // The dialog as the main window opens it, shown without a nested loop.
  TAddFrm& Open(TOpenMode openMode = omAdd, int editIndex = 0) {
    Form = std::make_unique<TAddFrm>(nullptr, Temp.Dir(), Clock, Boxes);
    Form->FOpenMode = openMode;
    Form->FEditIndex = editIndex;
    if (openMode == omEdit) Form->setWindowTitle(Utf8("修改提醒"));
    Form->show();
    QApplication::setActiveWindow(Form.get());
    return *Form;
  }

  template <typename T>
  T* Find(const char* name) const {
    T* child = Form->findChild<T*>(QLatin1String(name));
    if (!child) ADD_FAILURE() << "no control " << name;
    return child;
  }
  TCSpinEdit* Spin(const char* name) const { return Find<TCSpinEdit>(name); }
  QString Weekday() const { return Find<QLabel>("Label2")->text(); }

  void PressKey(TCSpinEdit* field, Qt::Key key) { QTest::keyClick(field->focusProxy(), key); }
  // Types text a character at a time, as a keyboard or an input method gives it.
  void Type(QWidget* field, const QString& text) {
    for (const QChar c : text) {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &press);
    }
  }

  void Paste(QWidget* field, const QString& text) {
    QApplication::clipboard()->setText(text);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  }

  QStringList ShownTexts() const {
    QStringList texts;
    for (const auto& box : Boxes.Shown) texts << box.Text;
    return texts;
  }

  TTempDataDir Temp;
  TFixedClock Clock{Moment(QStringLiteral("2026-03-10 08:30:00"))};
  TFakeDesktop Fakes;
  TFakeBoxes& Boxes = Fakes.Boxes;
  std::unique_ptr<TAddFrm> Form;
};

TEST_F(AddFrmTest, TheFormLooksAsDesigned) {
  TAddFrm& form = Open();
  EXPECT_EQ(Utf8("添加提醒"), form.windowTitle());
  EXPECT_EQ(QSize(390, 275), form.size());
  EXPECT_EQ(QSize(390, 275), form.minimumSize());
  EXPECT_EQ(QSize(390, 275), form.maximumSize());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_EQ(Utf8("宋体"), form.font().family());
  EXPECT_EQ(12, form.font().pixelSize());

  // Each row: control, its parent, text, left, top, width, height.
  const struct {
    const char *name, *parent, *text;
    int left, top, width, height;
  } kControls[] = {
      {"GroupBox1", "AddFrm", "提醒设置", 0, 0, 390, 275},
      {"Label1", "GroupBox1", "题　　目：", 12, 24, 60, 12},
      {"Edit1", "GroupBox1", "", 70, 17, 171, 20},
      {"sbtnSave", "GroupBox1", "保存(&S)", 260, 16, 49, 22},
      {"sbtnCancel", "GroupBox1", "取消", 323, 16, 49, 22},
      {"ModeRedio", "GroupBox1", "提醒方式", 8, 52, 373, 47},
      {"GroupBox2", "GroupBox1", "时间设定", 8, 108, 373, 42},
      {"MonthEdit", "GroupBox2", "3", 10, 14, 41, 21},
      {"Label5", "GroupBox2", "月", 54, 18, 12, 12},
      {"DayEdit", "GroupBox2", "10", 69, 14, 41, 21},
      {"Label6", "GroupBox2", "日", 113, 18, 12, 12},
      {"HourEdit", "GroupBox2", "8", 128, 14, 41, 21},
      {"Label7", "GroupBox2", "时", 173, 18, 12, 12},
      {"MinEdit", "GroupBox2", "30", 188, 14, 41, 21},
      {"Label8", "GroupBox2", "分", 233, 18, 12, 12},
      {"SecEdit", "GroupBox2", "0", 248, 14, 41, 21},
      {"Label3", "GroupBox2", "秒", 294, 18, 12, 12},
      {"Bevel1", "GroupBox2", "", 315, 9, 2, 28},
      {"Label2", "GroupBox2", "星期二", 324, 18, 36, 12},
      {"Label4", "GroupBox1", "提醒内容：", 12, 160, 60, 12},
      {"Memo1", "GroupBox1", "", 8, 177, 373, 88},
      {"cbNotice", "GroupBox1", "不提前提醒", 247, 99, 130, 20},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.name);
    QWidget* w = Find<QWidget>(c.name);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(QLatin1String(c.parent), w->parentWidget()->objectName());
    EXPECT_EQ(QRect(c.left, c.top, c.width, c.height), w->geometry());
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w)) text = edit->text();
    if (auto* button = qobject_cast<QToolButton*>(w)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    if (auto* spin = qobject_cast<TCSpinEdit*>(w)) text = spin->Text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) text = memo->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(w)) text = combo->currentText();
    EXPECT_EQ(Utf8(c.text), text);
  }

  for (const char* name : {"Label5", "Label6", "Label7", "Label8", "Label3"})
    EXPECT_EQ(QColor(Qt::blue), Find<QLabel>(name)->palette().color(QPalette::WindowText)) << name;
  EXPECT_NE(QColor(Qt::blue), Find<QLabel>("Label2")->palette().color(QPalette::WindowText));
  for (const char* name : {"sbtnSave", "sbtnCancel"}) {
    auto* button = Find<QToolButton>(name);
    EXPECT_EQ(QColor(Qt::blue), button->palette().color(QPalette::ButtonText)) << name;
    EXPECT_TRUE(button->autoRaise()) << name;
    EXPECT_EQ(Qt::NoFocus, button->focusPolicy()) << name;
  }

  // Each row: spin field, hint, MinValue, MaxValue after FormShow (March).
  const struct {
    const char *name, *hint;
    int min, max;
  } kSpins[] = {
      {"MonthEdit", "月", 0, 13},  {"DayEdit", "日", 0, 32},  {"HourEdit", "小时", -1, 24},
      {"MinEdit", "分钟", -1, 60}, {"SecEdit", "秒", -1, 60},
  };
  for (const auto& c : kSpins) {
    SCOPED_TRACE(c.name);
    TCSpinEdit* spin = Spin(c.name);
    EXPECT_EQ(Utf8(c.hint), spin->toolTip());
    EXPECT_EQ(c.min, spin->MinValue());
    EXPECT_EQ(c.max, spin->MaxValue());
    EXPECT_EQ(1, spin->Increment());
    EXPECT_TRUE(spin->EditorEnabled()) << "digits may be typed";
  }
}

TEST_F(AddFrmTest, ModeItemsFillThreeColumnsColumnByColumn) {
  Open();
  auto* group = Find<TRadioGroup>("ModeRedio");
  const char* const kItems[] = {"仅此一次", "每时提醒", "每天提醒", "每周提醒", "每月提醒", "每年提醒"};
  ASSERT_EQ(6, group->Count());
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    auto* item = Find<QRadioButton>(QStringLiteral("ModeRedio%1").arg(i).toLatin1().constData());
    EXPECT_EQ(Utf8(kItems[i]), item->text());
    const QRect first = group->Item(i - i % 2)->geometry();
    // Items 0, 2, 4 head the columns; 1, 3, 5 stand below them.
    EXPECT_EQ(first.left(), item->geometry().left());
    if (i % 2 == 1) {
      EXPECT_GT(item->geometry().top(), first.top());
    }
    if (i >= 2) {
      EXPECT_GT(item->geometry().left(), group->Item(i - 2)->geometry().left());
    }
    EXPECT_TRUE(group->contentsRect().contains(item->geometry())) << "the item is clipped by the group's frame";
  }
  EXPECT_EQ(0, group->ItemIndex());
  group->Item(4)->click();
  EXPECT_EQ(4, group->ItemIndex());
  group->SetItemIndex(2);
  EXPECT_TRUE(group->Item(2)->isChecked());
  EXPECT_EQ(2, group->ItemIndex());
}

TEST_F(AddFrmTest, TabVisitsTheFieldsInTheirOrderStartingAtTheTitle) {
  Open();
  EXPECT_EQ(Find<QLineEdit>("Edit1"), QApplication::focusWidget());
  const char* const kOrder[] = {"Memo1",   "ModeRedio0", "MonthEdit", "DayEdit", "HourEdit",
                                "MinEdit", "SecEdit",    "cbNotice",  "Edit1",   "Memo1"};
  for (const char* name : kOrder) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* want = Find<QWidget>(name);
    if (want->focusProxy()) want = want->focusProxy();
    EXPECT_EQ(want, QApplication::focusWidget()) << name;
  }
}

TEST_F(AddFrmTest, AltSPressesSave) {
  Open();
  auto* save = Find<QToolButton>("sbtnSave");
  ASSERT_FALSE(save->isDown());
  QTest::keyClick(Find<QLineEdit>("Edit1"), Qt::Key_S, Qt::AltModifier);
  // The shortcut presses the button at once and lets it go a moment later.
  EXPECT_TRUE(save->isDown());
}

TEST_F(AddFrmTest, StepsWrapAtBothEndsThroughTheArrowKeys) {
  // Each row: current date, field, month and day set first, field's text,
  // key, text after, weekday after (empty: left alone by the change).
  const struct {
    const char* today;
    const char *field, *month, *day, *from;
    Qt::Key key;
    const char *want, *weekday;
  } kCases[] = {
      // The weekday is that of the moment a save would store: a one-time
      // reminder whose moment has passed this year rings next year.
      {"2026-03-10", "MonthEdit", "12", "1", "12", Qt::Key_Up, "1", "2027年 星期五"},
      {"2026-03-10", "MonthEdit", "1", "1", "1", Qt::Key_Down, "12", "星期二"},
      {"2026-03-10", "MonthEdit", "4", "1", "4", Qt::Key_Up, "5", "星期五"},
      {"2026-03-10", "DayEdit", "1", "31", "31", Qt::Key_Up, "1", "2027年 星期五"},
      {"2026-03-10", "DayEdit", "1", "1", "1", Qt::Key_Down, "31", "2027年 星期天"},
      {"2026-03-10", "DayEdit", "4", "30", "30", Qt::Key_Up, "1", "星期三"},
      {"2026-03-10", "DayEdit", "4", "1", "1", Qt::Key_Down, "30", "星期四"},
      {"2024-03-10", "DayEdit", "2", "29", "29", Qt::Key_Up, "1", "2025年 星期六"},
      {"2024-03-10", "DayEdit", "2", "1", "1", Qt::Key_Down, "29", "2028年 星期二"},
      // A one-time reminder may be set on 29 February in any year: the next one.
      {"2026-03-10", "DayEdit", "2", "28", "28", Qt::Key_Up, "29", "2028年 星期二"},
      {"2026-03-10", "DayEdit", "2", "1", "1", Qt::Key_Down, "29", "2028年 星期二"},
      {"2026-03-10", "DayEdit", "3", "30", "30", Qt::Key_Up, "31", "星期二"},
      // The time of day decides too whether it is still ahead this year.
      {"2026-03-10", "HourEdit", "3", "10", "23", Qt::Key_Up, "0", "2027年 星期三"},
      {"2026-03-10", "HourEdit", "3", "10", "0", Qt::Key_Down, "23", "星期二"},
      {"2026-03-10", "HourEdit", "3", "10", "9", Qt::Key_Up, "10", "星期二"},
      {"2026-03-10", "MinEdit", "3", "10", "59", Qt::Key_Up, "0", "2027年 星期三"},
      {"2026-03-10", "MinEdit", "3", "10", "0", Qt::Key_Down, "59", "星期二"},
      {"2026-03-10", "SecEdit", "3", "10", "59", Qt::Key_Up, "0", "星期二"},
      {"2026-03-10", "SecEdit", "3", "10", "0", Qt::Key_Down, "59", "星期二"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3-%4 from %5 %6")
                     .arg(c.today, c.field, c.month, c.day, c.from, c.key == Qt::Key_Up ? "up" : "down")
                     .toStdString());
    Clock.Set(Moment(QLatin1String(c.today) + QStringLiteral(" 08:30:00")));
    Open();
    Spin("MonthEdit")->SetText(QLatin1String(c.month));
    Spin("DayEdit")->SetText(QLatin1String(c.day));
    TCSpinEdit* field = Spin(c.field);
    field->SetText(QLatin1String(c.from));
    Find<QLabel>("Label2")->setText(QStringLiteral("-"));

    PressKey(field, c.key);

    EXPECT_EQ(QLatin1String(c.want), field->Text());
    EXPECT_EQ(Utf8(c.weekday), Weekday());
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

TEST_F(AddFrmTest, AddingShowsTheCurrentMomentWithoutLeadingZerosAndItsWeekday) {
  // Each row: the clock, the spin fields' texts, the weekday, the day field's bound.
  const struct {
    const char* now;
    QStringList fields;
    const char* weekday;
    int dayBound;
  } kCases[] = {
      {"2026-01-01 00:00:00", {"1", "1", "0", "0", "0"}, "星期四", 32},
      // The second has begun: a one-time reminder saved now rings next year.
      {"2026-05-07 09:00:03.750", {"5", "7", "9", "0", "3"}, "2027年 星期五", 32},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.now);
    Clock.Set(Moment(QString::fromLatin1(c.now)));
    Open();
    EXPECT_EQ(c.fields, QStringList({Spin("MonthEdit")->Text(), Spin("DayEdit")->Text(), Spin("HourEdit")->Text(),
                                     Spin("MinEdit")->Text(), Spin("SecEdit")->Text()}));
    // Neither text changed while filling: the closing ShowWeekday set the label.
    EXPECT_EQ(Utf8(c.weekday), Weekday());
    EXPECT_EQ(c.dayBound, Spin("DayEdit")->MaxValue());
    EXPECT_TRUE(Find<QLineEdit>("Edit1")->text().isEmpty());
    EXPECT_EQ(0, Find<TRadioGroup>("ModeRedio")->ItemIndex());
  }
}

// A reminder another program changed or moved while the editor was open used
// to be overwritten at its old place.
TEST_F(AddFrmTest, AReminderChangedWhileEditingIsNotOverwritten) {
  const TReminderRecord stored = MakeRecord("stored", rmDaily, "0507090003", "2026-05-07 09:00:03");
  const TReminderRecord other = MakeRecord("other", rmDaily, "0101000000", "2026-03-11 00:00:00");
  const struct {
    const char* change;
    std::vector<TReminderRecord> file;
  } kCases[] = {
      {"moved", {stored, other}},
      {"removed", {other}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.change);
    Boxes.Shown.clear();
    WriteAll(Temp.DataFile(), MakeDataFile({other, stored}));
    TAddFrm& form = Open(omEdit, 1);
    Find<QLineEdit>("Edit1")->setText(Utf8("新标题"));
    const QByteArray changed = MakeDataFile(c.file);
    WriteAll(Temp.DataFile(), changed);
    QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
    ASSERT_EQ(1u, Boxes.Shown.size());
    EXPECT_EQ(Utf8("提醒列表已被其他程序修改，请重新选择"), Boxes.Shown[0].Text);
    EXPECT_EQ(QDialog::Rejected, form.result());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(changed, ReadAll(Temp.DataFile()));
  }
}

TEST_F(AddFrmTest, EditingShowsTheStoredTextsAndSavesThemUnchanged) {
  const TReminderRecord stored = MakeRecord(ToGbk(Utf8("交电费")), rmMonthly, "0507090003", "2026-05-07 09:00:03",
                                            ToGbk(Utf8("去银行\r\n带上卡")));
  const TReminderRecord other = MakeRecord("other", rmDaily, "0101000000", "2026-03-11 00:00:00");
  WriteAll(Temp.DataFile(), MakeDataFile({other, stored}));

  TAddFrm& form = Open(omEdit, 1);

  EXPECT_EQ(Utf8("修改提醒"), form.windowTitle());
  EXPECT_EQ(Utf8("交电费"), Find<QLineEdit>("Edit1")->text());
  EXPECT_EQ(int(rmMonthly), Find<TRadioGroup>("ModeRedio")->ItemIndex());
  EXPECT_EQ(QStringList({"05", "07", "09", "00", "03"}),
            QStringList({Spin("MonthEdit")->Text(), Spin("DayEdit")->Text(), Spin("HourEdit")->Text(),
                         Spin("MinEdit")->Text(), Spin("SecEdit")->Text()}));
  EXPECT_EQ(Utf8("去银行\n带上卡"), Find<QPlainTextEdit>("Memo1")->toPlainText());
  EXPECT_EQ(Utf8("星期四"), Weekday());
  EXPECT_EQ(32, Spin("DayEdit")->MaxValue());

  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);

  EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(QDialog::Accepted, form.result());
  const QByteArray file = ReadAll(Temp.DataFile());
  const TReminderRecord saved = RecordAt(file, 1);
  EXPECT_EQ(QByteArray("0507090003"), SlotText(saved.SetTime));
  EXPECT_EQ(0, std::memcmp(stored.SetTime, saved.SetTime, sizeof stored.SetTime));
  EXPECT_EQ(ToGbk(Utf8("交电费")), SlotText(saved.Title));
  EXPECT_EQ(ToGbk(Utf8("去银行\r\n带上卡")), SlotText(saved.Content));
  EXPECT_EQ(int(rmMonthly), saved.Mode);
  EXPECT_EQ(MakeDataFile({other}).mid(8), file.mid(8, 320)) << "the other record is left alone";
}

TEST_F(AddFrmTest, EditingTheTwentyNinthOfFebruaryInACommonYearKeepsIt) {
  WriteAll(Temp.DataFile(), MakeDataFile({MakeRecord("leap", rmYearly, "0229101500", "2028-02-29 10:15:00")}));
  Open(omEdit, 0);
  EXPECT_EQ(QStringLiteral("02"), Spin("MonthEdit")->Text());
  // It used to wrap to the 1st: a yearly reminder keeps its 29 February.
  EXPECT_EQ(QStringLiteral("29"), Spin("DayEdit")->Text());
  EXPECT_EQ(30, Spin("DayEdit")->MaxValue());
  EXPECT_EQ(Utf8("2028年 星期二"), Weekday());
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(AddFrmTest, AnEditWhoseRecordCannotBeReadShowsTheErrorAndOpensAllTheSame) {
  // Each row: file written first (empty: none), index, error text shown.
  const QString missing = Temp.DataFile();
  const struct {
    bool writeFile;
    int index;
    QString shown;
  } kCases[] = {
      {false, 0, QStringLiteral("Cannot open file ") + missing + QLatin1Char('.')},
      {true, 3, QStringLiteral("Stream read error.")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown.toStdString());
    QFile::remove(Temp.DataFile());
    if (c.writeFile) WriteAll(Temp.DataFile(), MakeDataFile({MakeRecord("one", rmOnce, "0101000000", "")}));
    Boxes.Shown.clear();

    TAddFrm& form = Open(omEdit, c.index);

    EXPECT_EQ(QStringList({c.shown}), ShownTexts());
    ASSERT_EQ(1u, Boxes.Shown.size());
    EXPECT_EQ(QStringLiteral("Koravel"), Boxes.Shown[0].Caption);
    EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
    EXPECT_TRUE(form.isVisible());
    // Nothing was filled and the closing steps did not run.
    EXPECT_EQ(QStringLiteral("1"), Spin("MonthEdit")->Text());
    EXPECT_EQ(QStringLiteral("1"), Spin("DayEdit")->Text());
    EXPECT_EQ(31, Spin("DayEdit")->MaxValue());
    EXPECT_EQ(Utf8("星期五"), Weekday());
    EXPECT_TRUE(Find<QLineEdit>("Edit1")->text().isEmpty());
  }
}

TEST_F(AddFrmTest, PastedTitleAndContentAreCutAtTheLastWholeCharacter) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  auto* title = Find<QLineEdit>("Edit1");
  auto* memo = Find<QPlainTextEdit>("Memo1");
  const QString twenty = QString(20, QChar(0x63D0));  // 提, 40 bytes

  Paste(title, twenty);
  // Byte 31 would be the first half of the sixteenth character.
  EXPECT_EQ(twenty.left(15), title->text());
  EXPECT_EQ(30, GbkLength(title->text()));
  EXPECT_EQ(15, title->cursorPosition());

  title->clear();
  Paste(title, QStringLiteral("A") + twenty.left(19) + QStringLiteral("B"));
  EXPECT_EQ(QStringLiteral("A") + twenty.left(15), title->text()) << "exactly 31 bytes stay";

  // Each row: content pasted (300 or more bytes), content kept.
  const QString chars = QString(150, QChar(0x9192));  // 醒
  const struct {
    QString pasted, kept;
  } kContents[] = {
      // The line break counts two bytes: 2 + 126 * 2 = 254, the 127th character would cross 255.
      {QStringLiteral("\n") + chars.left(149), QStringLiteral("\n") + chars.left(126)},
      {QStringLiteral("a\n") + chars.left(148) + QStringLiteral("b"), QStringLiteral("a\n") + chars.left(126)},
      // CR would be byte 255: the line break goes as a whole.
      {chars.left(127) + QStringLiteral("\nxyz") + chars.left(20), chars.left(127)},
  };
  for (const auto& c : kContents) {
    SCOPED_TRACE(c.kept.size());
    memo->clear();
    Paste(memo, c.pasted);
    EXPECT_EQ(c.kept, memo->toPlainText());
    EXPECT_EQ(int(c.kept.size()), memo->textCursor().position());
  }

  // What fits is saved as it stands.
  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  ASSERT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  const TReminderRecord saved = RecordAt(ReadAll(Temp.DataFile()), 0);
  EXPECT_EQ(ToGbk(QStringLiteral("A") + twenty.left(15)), SlotText(saved.Title));
  EXPECT_EQ(ToGbk(chars.left(127)), SlotText(saved.Content));
}

// The hint said "表情符号等字符" whatever was left out, a Korean letter too,
// and never which character it was.
TEST_F(AddFrmTest, CharactersThatGbkCannotHoldAreDroppedWithAHintNamingThem) {
  // Each row: what is pasted, what the field keeps, how the hint names what went.
  const struct {
    const char* pasted;
    const char* kept;
    const char* named;
  } kCases[] = {
      {"提醒😀一下", "提醒一下", "「😀」"},
      {"⏰起床", "起床", "「⏰」"},
      {"𝄞乐谱𝄞", "乐谱", "「𝄞」"},
      {"x한국어", "x", "「한」「국」「어」"},
      // GBK holds these: kept, nothing said.
      {"·α①…", "·α①…", nullptr},
  };
  const char* const kFields[] = {"Edit1", "Memo1"};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pasted);
    WriteAll(Temp.DataFile(), MakeDataFile({}));
    Open();
    for (const char* name : kFields) {
      SCOPED_TRACE(name);
      QWidget* field = Find<QWidget>(name);
      EXPECT_TRUE(field->toolTip().isEmpty());
      Paste(field, Utf8(c.pasted));
      const QString text = qobject_cast<QLineEdit*>(field) ? static_cast<QLineEdit*>(field)->text()
                                                           : static_cast<QPlainTextEdit*>(field)->toPlainText();
      EXPECT_EQ(Utf8(c.kept), text);
      if (c.named)
        EXPECT_EQ(Utf8(c.named) + Utf8("无法保存：提醒只能存 GBK 编码里有的字，已略去"), field->toolTip());
      else
        EXPECT_TRUE(field->toolTip().isEmpty()) << field->toolTip().toStdString();
    }
    // The same committed by an input method, in one event.
    auto* title = Find<QLineEdit>("Edit1");
    title->clear();
    title->setToolTip(QString());
    title->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Utf8(c.pasted));
    QApplication::sendEvent(title, &typed);
    EXPECT_EQ(Utf8(c.kept), title->text());
    EXPECT_EQ(c.named != nullptr, title->toolTip().startsWith(Utf8(c.named ? c.named : "「")))
        << title->toolTip().toStdString();

    // What is saved is what the fields show; nothing became "?".
    QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
    ASSERT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    const TReminderRecord saved = RecordAt(ReadAll(Temp.DataFile()), 0);
    EXPECT_EQ(ToGbk(Utf8(c.kept)), SlotText(saved.Title));
    EXPECT_EQ(ToGbk(Utf8(c.kept)), SlotText(saved.Content));
    EXPECT_FALSE(SlotText(saved.Title).contains('?'));
    Form.reset();
  }
}

TEST_F(AddFrmTest, CancelAndTheCloseBoxWriteNothing) {
  const QByteArray before = MakeDataFile({MakeRecord("keep", rmDaily, "0310083000", "2026-03-11 08:30:00")});
  // Each row: open mode, how the dialog is closed.
  const struct {
    TOpenMode mode;
    bool closeBox;
  } kCases[] = {{omAdd, false}, {omAdd, true}, {omEdit, false}, {omEdit, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(QStringLiteral("mode %1 %2").arg(c.mode).arg(c.closeBox ? "close box" : "cancel").toStdString());
    WriteAll(Temp.DataFile(), before);
    TAddFrm& form = Open(c.mode, 0);
    Find<QLineEdit>("Edit1")->setText(QStringLiteral("changed"));
    PressKey(Spin("HourEdit"), Qt::Key_Up);

    if (c.closeBox)
      form.close();
    else
      QTest::mouseClick(Find<QToolButton>("sbtnCancel"), Qt::LeftButton);

    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QDialog::Rejected, form.result());
    EXPECT_EQ(before, ReadAll(Temp.DataFile()));
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

TEST_F(AddFrmTest, ADayBeyondTheMonthShowsTheDateErrorAndSaveFailsUntilItIsFixed) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  const QByteArray before = ReadAll(Temp.DataFile());
  TAddFrm& form = Open();
  Spin("MonthEdit")->SetText(QStringLiteral("3"));
  Spin("DayEdit")->SetText(QStringLiteral("31"));
  ASSERT_EQ(Utf8("星期二"), Weekday());

  PressKey(Spin("MonthEdit"), Qt::Key_Up);

  EXPECT_EQ(QStringList({"'2026-04-31' is not a valid date."}), ShownTexts());
  EXPECT_EQ(QStringLiteral("4"), Spin("MonthEdit")->Text());
  EXPECT_EQ(QStringLiteral("31"), Spin("DayEdit")->Text());
  EXPECT_EQ(32, Spin("DayEdit")->MaxValue()) << "the month's change leaves the day's bound";
  EXPECT_EQ(Utf8("星期二"), Weekday());

  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);

  EXPECT_EQ(QStringList({"'2026-04-31' is not a valid date.", "'2026-04-31' is not a valid date."}), ShownTexts());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(QStringLiteral("4"), Spin("MonthEdit")->Text());
  EXPECT_EQ(QStringLiteral("31"), Spin("DayEdit")->Text());
  EXPECT_EQ(before, ReadAll(Temp.DataFile()));

  // The next step of the day applies April's bound and leaves it on the 1st.
  PressKey(Spin("DayEdit"), Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("1"), Spin("DayEdit")->Text());
  EXPECT_EQ(Utf8("星期三"), Weekday());
  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  EXPECT_EQ(2u, Boxes.Shown.size());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(QDialog::Accepted, form.result());
  const QByteArray after = ReadAll(Temp.DataFile());
  EXPECT_EQ(1u, *reinterpret_cast<const uint32_t*>(after.constData()));
  EXPECT_EQ(QByteArray("0401083000"), SlotText(RecordAt(after, 0).SetTime));
}

TEST_F(AddFrmTest, AButtonStepThatRaisesShowsTheErrorOnceAndDoesNotRepeat) {
  Open();
  Spin("MonthEdit")->SetText(QStringLiteral("3"));
  Spin("DayEdit")->SetText(QStringLiteral("31"));
  auto* up = Spin("MonthEdit")->findChild<QToolButton*>(QStringLiteral("UpButton"));
  auto* repeat = Spin("MonthEdit")->findChild<QTimer*>(QStringLiteral("RepeatTimer"));

  QTest::mousePress(up, Qt::LeftButton);

  EXPECT_EQ(QStringList({"'2026-04-31' is not a valid date."}), ShownTexts());
  EXPECT_EQ(QStringLiteral("4"), Spin("MonthEdit")->Text());
  EXPECT_FALSE(repeat->isActive()) << "a held button would raise the error every 100 ms";
  Spin("MonthEdit")->RepeatTimerTimer();
  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QStringLiteral("4"), Spin("MonthEdit")->Text());
}

TEST_F(AddFrmTest, ShownModallyItSavesAndClosesTheNestedLoop) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  TAddFrm form(nullptr, Temp.Dir(), Clock, Boxes);
  form.FOpenMode = omAdd;
  QTimer::singleShot(0, &form, [&] {
    form.findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(Utf8("开会"));
    QTest::mouseClick(form.findChild<QToolButton*>(QStringLiteral("sbtnSave")), Qt::LeftButton);
  });

  EXPECT_EQ(QDialog::Accepted, form.exec());

  EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  const QByteArray file = ReadAll(Temp.DataFile());
  ASSERT_EQ(8 + 320, file.size());
  const TReminderRecord saved = RecordAt(file, 0);
  EXPECT_EQ(ToGbk(Utf8("开会")), SlotText(saved.Title));
  EXPECT_EQ(QByteArray("0310083000"), SlotText(saved.SetTime));
  EXPECT_EQ(QStringLiteral("2026-03-10 08:30:00"), Text(saved.NextTime));
}

TEST_F(AddFrmTest, FieldsHaveNamesAndTheirLabelsAreTheirBuddies) {
  Open();
  // Each row: control, the name a screen reader gives it.
  const struct {
    const char *name, *accessible;
  } kNames[] = {
      {"Edit1", "题目"},    {"Memo1", "提醒内容"},  {"ModeRedio", "提醒方式"}, {"MonthEdit", "月"},
      {"DayEdit", "日"},    {"HourEdit", "小时"},   {"MinEdit", "分钟"},       {"SecEdit", "秒"},
      {"sbtnSave", "保存"}, {"sbtnCancel", "取消"},
  };
  for (const auto& c : kNames) {
    QWidget* control = Find<QWidget>(c.name);
    EXPECT_EQ(Utf8(c.accessible), control->accessibleName()) << c.name;
    // The spin fields' text box, which holds the focus, says the same.
    if (control->focusProxy()) {
      EXPECT_EQ(Utf8(c.accessible), control->focusProxy()->accessibleName()) << c.name;
    }
  }
  // Each row: label, the field it names.
  const struct {
    const char *label, *field;
  } kBuddies[] = {{"Label1", "Edit1"},    {"Label4", "Memo1"},   {"Label5", "MonthEdit"}, {"Label6", "DayEdit"},
                  {"Label7", "HourEdit"}, {"Label8", "MinEdit"}, {"Label3", "SecEdit"}};
  for (const auto& c : kBuddies) EXPECT_EQ(Find<QWidget>(c.field), Find<QLabel>(c.label)->buddy()) << c.label;
}

TEST_F(AddFrmTest, EnterInTheTitleSavesAndInTheContentStartsALine) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    SCOPED_TRACE(key);
    WriteAll(Temp.DataFile(), MakeDataFile({}));
    TAddFrm& form = Open();
    Find<QLineEdit>("Edit1")->setText(Utf8("开会"));
    auto* memo = Find<QPlainTextEdit>("Memo1");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("a"));
    QTest::keyClick(memo, key);
    QTest::keyClicks(memo, QStringLiteral("b"));
    EXPECT_EQ(QStringLiteral("a\nb"), memo->toPlainText());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(8, ReadAll(Temp.DataFile()).size());

    QTest::keyClick(Find<QLineEdit>("Edit1"), key);

    EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QDialog::Accepted, form.result());
    const QByteArray file = ReadAll(Temp.DataFile());
    ASSERT_EQ(8 + 320, file.size());
    EXPECT_EQ(ToGbk(Utf8("开会")), SlotText(RecordAt(file, 0).Title));
    EXPECT_EQ(QByteArray("a\r\nb"), SlotText(RecordAt(file, 0).Content));
  }
}

TEST_F(AddFrmTest, EnterInTheTitleShowsAFailedSaveAndStaysOpen) {
  // No data file to save into.
  TAddFrm& form = Open();
  Find<QLineEdit>("Edit1")->setText(Utf8("开会"));
  QTest::keyClick(Find<QLineEdit>("Edit1"), Qt::Key_Return);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("Cannot open file %1.").arg(Temp.DataFile()), Boxes.Shown[0].Text);
  EXPECT_TRUE(form.isVisible());
}

TEST_F(AddFrmTest, TheWheelStepsTheTimeFieldsThroughTheirWraps) {
  Open();
  auto wheel = [](TCSpinEdit* field, int delta) {
    QWheelEvent event(QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field->focusProxy(), &event);
  };
  Spin("MonthEdit")->SetText(QStringLiteral("12"));
  Spin("DayEdit")->SetText(QStringLiteral("1"));
  wheel(Spin("MonthEdit"), 120);
  EXPECT_EQ(QStringLiteral("1"), Spin("MonthEdit")->Text());
  EXPECT_EQ(Utf8("2027年 星期五"), Weekday());  // 2026-01-01 has passed
  wheel(Spin("SecEdit"), -120);
  wheel(Spin("SecEdit"), -120);
  EXPECT_EQ(QStringLiteral("58"), Spin("SecEdit")->Text());
}

TEST_F(AddFrmTest, OnADarkPaletteTheBlueTextsTakeItsLinkColour) {
  // Each row: the palette's link colour, and whether it is taken as it is.
  const struct {
    QColor link;
    bool asItIs;
  } kCases[] = {
      {QColor(0x2a, 0x82, 0xda), true},
      // The default deep blue would not show on the dark ground: made light.
      {QColor(0, 0, 255), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.link.name().toStdString());
    const QPalette palette = DarkPalette(c.link);
    const TAppPalette dark(palette);
    Open();
    const QColor shown = Find<QLabel>("Label5")->palette().color(QPalette::WindowText);
    if (c.asItIs) {
      EXPECT_EQ(c.link, shown);
    } else {
      EXPECT_EQ(c.link.hslHue(), shown.hslHue());
      EXPECT_GE(ContrastRatio(shown, palette.color(QPalette::Base)), 4.5);
      EXPECT_GE(ContrastRatio(shown, palette.color(QPalette::Window)), 4.5);
    }
    for (const char* name : {"Label5", "Label6", "Label7", "Label8", "Label3"})
      EXPECT_EQ(shown, Find<QLabel>(name)->palette().color(QPalette::WindowText)) << name;
    for (const char* name : {"sbtnSave", "sbtnCancel"})
      EXPECT_EQ(shown, Find<QToolButton>(name)->palette().color(QPalette::ButtonText)) << name;
    Form.reset();
  }
  // Back on a light palette, as designed.
  Open();
  EXPECT_EQ(QColor(Qt::blue), Find<QLabel>("Label5")->palette().color(QPalette::WindowText));
  EXPECT_EQ(QColor(Qt::blue), Find<QToolButton>("sbtnSave")->palette().color(QPalette::ButtonText));
}

// The counters kept the colours of the palette they were made on: light grey
// on a dark theme switched to while the editor was open read as black.
TEST_F(AddFrmTest, TheCountersTakeAPaletteThatChangesWhileTheEditorIsOpen) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  auto* title = Find<QLineEdit>("Edit1");
  title->setFocus();
  Type(title, Utf8("一二三四五六七八九十一二三四末"));
  auto* titleLeft = Find<QLabel>("lblTitleLeft");
  auto* contentLeft = Find<QLabel>("lblContentLeft");
  ASSERT_EQ(Utf8("还可输入 0 个字"), titleLeft->text());
  const QColor light = contentLeft->palette().color(QPalette::WindowText);
  {
    // The desktop's theme turns dark: the dialog's palette changes under it.
    const QPalette palette = DarkPalette();
    Form->setPalette(palette);
    EXPECT_NE(light, palette.color(QPalette::WindowText));
    EXPECT_EQ(palette.color(QPalette::WindowText), contentLeft->palette().color(QPalette::WindowText));
    EXPECT_EQ(QColor(Qt::red), titleLeft->palette().color(QPalette::WindowText));
    // Room again on the dark ground: the dark palette's text colour, not the light one's.
    title->backspace();
    EXPECT_EQ(palette.color(QPalette::WindowText), titleLeft->palette().color(QPalette::WindowText));
    Type(title, Utf8("末"));
    EXPECT_EQ(QColor(Qt::red), titleLeft->palette().color(QPalette::WindowText));
  }
  // And light again.
  Form->setPalette(QPalette());
  EXPECT_EQ(light, contentLeft->palette().color(QPalette::WindowText));
  EXPECT_EQ(QColor(Qt::red), titleLeft->palette().color(QPalette::WindowText));
  title->backspace();
  EXPECT_EQ(light, titleLeft->palette().color(QPalette::WindowText));
}

// A desktop theme switched to dark sets the application's palette, not the
// editor's: the counters used to keep the light theme's black there.
TEST_F(AddFrmTest, TheCountersTakeTheApplicationsPaletteWhenTheThemeChanges) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  auto* title = Find<QLineEdit>("Edit1");
  title->setFocus();
  Type(title, Utf8("一二三四五六七八九十一二三四末"));
  auto* titleLeft = Find<QLabel>("lblTitleLeft");
  auto* contentLeft = Find<QLabel>("lblContentLeft");
  ASSERT_EQ(Utf8("还可输入 0 个字"), titleLeft->text());
  const QColor light = contentLeft->palette().color(QPalette::WindowText);
  {
    const QPalette palette = DarkPalette();
    const TAppPalette dark(palette);
    ASSERT_NE(light, palette.color(QPalette::WindowText));
    EXPECT_EQ(palette.color(QPalette::WindowText), contentLeft->palette().color(QPalette::WindowText));
    EXPECT_EQ(QColor(Qt::red), titleLeft->palette().color(QPalette::WindowText));
    title->backspace();
    EXPECT_EQ(palette.color(QPalette::WindowText), titleLeft->palette().color(QPalette::WindowText));
    // The labels beside them follow too.
    EXPECT_EQ(palette.color(QPalette::WindowText), Find<QLabel>("Label4")->palette().color(QPalette::WindowText));
  }
  // Light again once the theme is.
  EXPECT_EQ(light, contentLeft->palette().color(QPalette::WindowText));
  EXPECT_EQ(light, titleLeft->palette().color(QPalette::WindowText));
}

// Under da_DK every save used to end in "'08:30:00' is not a valid time".
TEST_F(AddFrmTest, SavesWhereTheLocaleWritesTimesWithDots) {
  const TFormatSettingsGuard guard;
  LoadTimeSettings(QLocale(QStringLiteral("da_DK")));
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  TAddFrm& form = Open();
  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(QDialog::Accepted, form.result());
  const QByteArray file = ReadAll(Temp.DataFile());
  ASSERT_EQ(8 + 320, file.size());
  EXPECT_EQ(QStringLiteral("2026-03-10 08:30:00"), Text(RecordAt(file, 0).NextTime));
}

TEST_F(AddFrmTest, TypedDigitsAreTakenAndHeldToTheFieldsRange) {
  // Each row: field, keys typed over its selected text, text after, weekday after.
  const struct {
    const char* field;
    const char* keys;
    const char *want, *weekday;
  } kCases[] = {
      {"HourEdit", "23", "23", "星期二"},        {"HourEdit", "99", "23", "星期二"},
      {"HourEdit", "7", "7", "2027年 星期三"},   {"MinEdit", "75", "59", "星期二"},
      {"MonthEdit", "05", "05", "星期天"},       {"MonthEdit", "13", "12", "星期四"},
      {"MonthEdit", "1-", "1", "2027年 星期天"}, {"DayEdit", "31", "31", "星期二"},
      {"DayEdit", "45", "31", "星期二"},         {"SecEdit", "x5", "5", "星期二"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.keys);
    Open();  // 2026-03-10 08:30:00
    TCSpinEdit* field = Spin(c.field);
    auto* editor = qobject_cast<QLineEdit*>(field->focusProxy());
    ASSERT_NE(nullptr, editor);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, QLatin1String(c.keys));
    EXPECT_EQ(QLatin1String(c.want), field->Text());
    EXPECT_EQ(Utf8(c.weekday), Weekday());
    EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  }
}

TEST_F(AddFrmTest, AFieldLeftHalfTypedGetsItsNumberBack) {
  Open();
  TCSpinEdit* month = Spin("MonthEdit");
  auto* editor = qobject_cast<QLineEdit*>(month->focusProxy());
  editor->setFocus();
  editor->selectAll();
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClick(editor, Qt::Key_0);
  EXPECT_EQ(Utf8("星期二"), Weekday()) << "a lone 0 on its way to 05 changes nothing yet";
  Find<QLineEdit>("Edit1")->setFocus();
  EXPECT_EQ(QStringLiteral("3"), month->Text());
  // The arrows still step the typed field.
  PressKey(month, Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("4"), month->Text());
}

// The label named this year's weekday while the save stored next year's
// moment; it now names the weekday of the moment saved, checked here against
// the file.
TEST_F(AddFrmTest, TheWeekdayIsThatOfTheMomentTheSaveStores) {
  // Each row: clock, mode, month, day, the label.
  const struct {
    const char* now;
    int mode;
    const char *month, *day, *label;
  } kCases[] = {
      {"2026-12-15 20:00:00", rmOnce, "1", "1", "2027年 星期五"},
      {"2026-12-15 20:00:00", rmYearly, "1", "1", "2027年 星期五"},
      {"2026-12-15 20:00:00", rmDaily, "1", "1", "星期三"},
      {"2026-12-15 20:00:00", rmOnce, "12", "24", "星期四"},
      {"2026-03-10 08:30:00", rmOnce, "2", "29", "2028年 星期二"},
      {"2026-03-10 08:30:00", rmYearly, "2", "29", "2028年 星期二"},
      {"2028-01-10 08:30:00", rmYearly, "2", "29", "星期二"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(QStringLiteral("%1 mode %2 %3-%4").arg(c.now).arg(c.mode).arg(c.month, c.day).toStdString());
    Clock.Set(Moment(QLatin1String(c.now)));
    WriteAll(Temp.DataFile(), MakeDataFile({}));
    Open();
    Find<TRadioGroup>("ModeRedio")->Item(c.mode)->click();
    Spin("MonthEdit")->SetText(QLatin1String(c.month));
    Spin("DayEdit")->SetText(QLatin1String(c.day));
    Spin("HourEdit")->SetText(QStringLiteral("8"));
    EXPECT_EQ(Utf8(c.label), Weekday());
    QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
    ASSERT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    // The oracle: Qt's calendar on the moment in the file.
    const QDateTime saved = QDateTime::fromString(Text(RecordAt(ReadAll(Temp.DataFile()), 0).NextTime),
                                                  QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    static const char* const kNames[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期天"};
    const QString weekday = Utf8(kNames[saved.date().dayOfWeek() - 1]);
    const int year = QString::fromLatin1(c.now).left(4).toInt();
    EXPECT_EQ(saved.date().year() == year ? weekday : QStringLiteral("%1年 ").arg(saved.date().year()) + weekday,
              Weekday());
  }
}

TEST_F(AddFrmTest, TheTwentyNinthOfFebruaryIsOfferedToOneTimeAndYearlyRemindersOnly) {
  Open();  // 2026, no 29 February
  Spin("MonthEdit")->SetText(QStringLiteral("2"));
  Spin("DayEdit")->SetText(QStringLiteral("28"));
  // Each row: mode, the day after a step up from the 28th.
  const struct {
    int mode;
    const char* day;
  } kCases[] = {{rmOnce, "29"}, {rmYearly, "29"}, {rmDaily, "1"}, {rmMonthly, "1"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    Find<TRadioGroup>("ModeRedio")->Item(c.mode)->click();
    Spin("DayEdit")->SetText(QStringLiteral("28"));
    PressKey(Spin("DayEdit"), Qt::Key_Up);
    EXPECT_EQ(QLatin1String(c.day), Spin("DayEdit")->Text());
  }
  // A 29th left standing when the mode changes to one without it becomes the 28th.
  Find<TRadioGroup>("ModeRedio")->Item(rmYearly)->click();
  ASSERT_EQ(QStringLiteral("1"), Spin("DayEdit")->Text());
  PressKey(Spin("DayEdit"), Qt::Key_Down);
  ASSERT_EQ(QStringLiteral("29"), Spin("DayEdit")->Text());
  Find<TRadioGroup>("ModeRedio")->Item(rmWeekly)->click();
  EXPECT_EQ(QStringLiteral("28"), Spin("DayEdit")->Text());
  EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(AddFrmTest, WhatIsLeftIsShownAndInputBeyondItIsRefusedAtTheCursor) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  auto* title = Find<QLineEdit>("Edit1");
  auto* left = Find<QLabel>("lblTitleLeft");
  auto* contentLeft = Find<QLabel>("lblContentLeft");
  EXPECT_EQ(Utf8("还可输入 15 个字"), left->text());
  EXPECT_EQ(Utf8("还可输入 127 个字"), contentLeft->text());
  const QColor normal = left->palette().color(QPalette::WindowText);
  EXPECT_NE(QColor(Qt::red), normal);
  // Beside their fields, inside the form, over nothing else.
  EXPECT_TRUE(left->geometry().top() >= title->geometry().bottom());
  EXPECT_TRUE(left->geometry().bottom() < Find<QWidget>("ModeRedio")->geometry().top());
  EXPECT_TRUE(contentLeft->geometry().bottom() < Find<QWidget>("Memo1")->geometry().top());
  EXPECT_FALSE(contentLeft->geometry().intersects(Find<QLabel>("Label4")->geometry()));

  title->setFocus();
  Type(title, Utf8("一二三四五六七八九十一二三四"));
  EXPECT_EQ(Utf8("还可输入 1 个字"), left->text());
  Type(title, Utf8("末"));
  EXPECT_EQ(Utf8("还可输入 0 个字"), left->text());
  EXPECT_EQ(QColor(Qt::red), left->palette().color(QPalette::WindowText));
  const QString full = title->text();
  ASSERT_EQ(15, full.size());

  // A character typed in the middle of a full title is refused there; the end stays.
  title->setCursorPosition(3);
  Type(title, Utf8("插"));
  EXPECT_EQ(full, title->text());
  EXPECT_EQ(3, title->cursorPosition());
  EXPECT_TRUE(title->toolTip().isEmpty()) << "a refused key needs no word";

  // A paste that does not fit is cut, and said once.
  title->setText(Utf8("一二三四五六七八九十"));
  title->setCursorPosition(2);
  QApplication::clipboard()->setText(Utf8("甲乙丙丁戊己庚"));
  QTest::keyClick(title, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Utf8("一二甲乙丙丁戊三四五六七八九十"), title->text());
  EXPECT_EQ(7, title->cursorPosition());
  EXPECT_EQ(Utf8("超出长度的文字已略去"), title->toolTip());
  EXPECT_EQ(Utf8("还可输入 0 个字"), left->text());

  // Deleting gives the room back, and the colour.
  title->clear();
  EXPECT_EQ(Utf8("还可输入 15 个字"), left->text());
  EXPECT_EQ(normal, left->palette().color(QPalette::WindowText));

  // The content counts its line breaks as two bytes.
  auto* memo = Find<QPlainTextEdit>("Memo1");
  memo->setFocus();
  QTest::keyClicks(memo, QStringLiteral("ab"));
  QTest::keyClick(memo, Qt::Key_Return);
  EXPECT_EQ(Utf8("还可输入 125 个字"), contentLeft->text());
}

// 更多… opens the richer choices; what they make is saved beside the record.
TEST_F(AddFrmTest, MoreOpensTheRuleChoicesAndTheRuleIsSavedWithTheReminder) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  Find<QLineEdit>("Edit1")->setText(Utf8("起床"));
  QString words;
  QTimer::singleShot(0, [&words] {
    auto* rules = qobject_cast<TRuleFrm*>(QApplication::activeModalWidget());
    if (!rules) return;
    QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btnWorkdays")), Qt::LeftButton);
    words = rules->WordsLabel->text();
    rules->accept();
  });
  QTest::mouseClick(Find<QToolButton>("btnMoreRepeat"), Qt::LeftButton);
  EXPECT_EQ(Utf8("重复：工作日 08:30:00"), words);
  auto* modes = Find<TRadioGroup>("ModeRedio");
  EXPECT_EQ(Utf8("提醒方式：工作日 08:30:00"), modes->title());
  EXPECT_FALSE(modes->isEnabled());

  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
  const TReminderRecord saved = RecordAt(ReadAll(Temp.DataFile()), 0);
  EXPECT_EQ(int(rmDaily), saved.Mode);
  EXPECT_EQ(QStringLiteral("2026-03-10 08:30:00"), Text(saved.NextTime));
  const TRuleBook book = LoadRules(RuleFilePath(Temp.DataFile()));
  const TRepeatRule* rule = RuleOf(book, saved);
  ASSERT_NE(nullptr, rule);
  EXPECT_EQ(QByteArray("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"), rule->Text);

  // Opened again, it says the rule; 只用提醒方式 takes it away.
  Open(omEdit, 0);
  EXPECT_EQ(Utf8("提醒方式：工作日 08:30:00"), Find<TRadioGroup>("ModeRedio")->title());
  QTimer::singleShot(0, [] {
    if (auto* rules = qobject_cast<TRuleFrm*>(QApplication::activeModalWidget()))
      QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btnModesOnly")), Qt::LeftButton);
  });
  QTest::mouseClick(Find<QToolButton>("btnMoreRepeat"), Qt::LeftButton);
  EXPECT_EQ(Utf8("提醒方式"), Find<TRadioGroup>("ModeRedio")->title());
  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  EXPECT_FALSE(QFile::exists(RuleFilePath(Temp.DataFile())));
}

// The notice in advance is chosen beside the time: none by default, the six
// offered spans, saved into the rule file with an id, shown again when the
// reminder is edited, and taken away with 不提前提醒.
TEST_F(AddFrmTest, TheNoticeChoiceIsSavedWithTheReminderAndShownWhenEdited) {
  WriteAll(Temp.DataFile(), MakeDataFile({}));
  Open();
  auto* notice = Find<QComboBox>("cbNotice");
  QStringList items;
  for (int i = 0; i < notice->count(); ++i) items << notice->itemText(i);
  EXPECT_EQ(QStringList({Utf8("不提前提醒"), Utf8("提前 5 分钟"), Utf8("提前 10 分钟"), Utf8("提前 15 分钟"),
                         Utf8("提前 30 分钟"), Utf8("提前 1 小时"), Utf8("提前 1 天")}),
            items);
  EXPECT_EQ(0, notice->currentIndex());

  const struct {
    int Index;
    int Minutes;
  } kChoices[] = {{2, 10}, {5, 60}, {6, 24 * 60}, {0, 0}};
  for (const auto& c : kChoices) {
    SCOPED_TRACE(c.Minutes);
    if (Form->FOpenMode == omAdd) Find<QLineEdit>("Edit1")->setText(Utf8("交房租"));
    Find<QComboBox>("cbNotice")->setCurrentIndex(c.Index);
    QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
    EXPECT_TRUE(Boxes.Shown.empty()) << ShownTexts().join(QLatin1Char('|')).toStdString();
    const TReminderRecord saved = RecordAt(ReadAll(Temp.DataFile()), 0);
    const TRuleBook book = LoadRules(RuleFilePath(Temp.DataFile()));
    const TRuleEntry* entry = EntryOf(book, saved);
    EXPECT_EQ(c.Minutes, entry ? entry->NoticeMinutes : 0);
    // A reminder without rule or notice leaves no rule file.
    EXPECT_EQ(c.Minutes > 0, QFile::exists(RuleFilePath(Temp.DataFile())));
    if (c.Minutes > 0) {
      EXPECT_NE(0u, RecordId(saved));
      EXPECT_EQ(nullptr, RuleOf(book, saved));
      EXPECT_EQ(int(rmOnce), saved.Mode);
    }
    Open(omEdit, 0);
    EXPECT_EQ(c.Index, Find<QComboBox>("cbNotice")->currentIndex());
  }
}

// A notice no item offers (an imported reminder's 45 minutes) is shown as it
// is and saved unchanged.
TEST_F(AddFrmTest, ANoticeNoItemOffersIsShownAsItIsAndKept) {
  TReminderRecord record = MakeRecord("t", rmDaily, "0311090000", QStringLiteral("2026-03-11 09:00:00"));
  SetRecordId(record, 42);
  WriteAll(Temp.DataFile(), MakeDataFile({record}));
  SaveRules(RuleFilePath(Temp.DataFile()), {{42, EntryFor(TRepeatRule{}, record, 45)}});
  Open(omEdit, 0);
  EXPECT_EQ(Utf8("提前 45 分钟"), Find<QComboBox>("cbNotice")->currentText());
  QTest::mouseClick(Find<QToolButton>("sbtnSave"), Qt::LeftButton);
  const TRuleBook book = LoadRules(RuleFilePath(Temp.DataFile()));
  const TRuleEntry* entry = EntryOf(book, RecordAt(ReadAll(Temp.DataFile()), 0));
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(45, entry->NoticeMinutes);
}

}  // namespace
