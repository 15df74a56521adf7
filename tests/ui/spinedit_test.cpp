// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/spinedit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <memory>
#include <vector>

namespace {

// A spin field in a window of its own, as the editor sets its fields up.
class SpinEditTest : public ::testing::Test {
 protected:
  // Bounds 0..13, text "1" and keyboard editing off are the state every test starts from; showing
  // the window and making it active lets key clicks and focus changes take effect.
  void SetUp() override {
    FWindow = std::make_unique<QWidget>();
    FWindow->resize(120, 60);
    Spin = new TCSpinEdit(FWindow.get());
    Spin->setGeometry(10, 10, 41, 21);
    Spin->SetEditorEnabled(false);
    Spin->SetMinValue(0);
    Spin->SetMaxValue(13);
    Spin->SetText(QStringLiteral("1"));
    FWindow->show();
    QApplication::setActiveWindow(FWindow.get());
  }

  // The helpers find the field's inner widgets by object name, so these tests rely on the names
  // "Editor", "UpButton", "DownButton" and "RepeatTimer".
  QLineEdit* Editor() const { return Spin->findChild<QLineEdit*>(QStringLiteral("Editor")); }
  QToolButton* Button(const char* name) const { return Spin->findChild<QToolButton*>(QLatin1String(name)); }
  QTimer* RepeatTimer() const { return Spin->findChild<QTimer*>(QStringLiteral("RepeatTimer")); }

  // FWindow owns the window, and Spin, parented to it, is deleted along with it.
  std::unique_ptr<QWidget> FWindow;
  TCSpinEdit* Spin = nullptr;
};

TEST_F(SpinEditTest, SetValueClampsToTheBoundsUnlessTheyAreEqual) {
  // Each row: bounds, value set, text shown.
  const struct {
    int min, max, value;
    const char* want;
  } kCases[] = {
      {0, 13, 5, "5"},    {0, 13, 13, "13"}, {0, 13, 14, "13"}, {0, 13, -3, "0"},
      {-1, 60, -2, "-1"}, {7, 7, 99, "99"},  {7, 7, -5, "-5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(QStringLiteral("%1..%2 set %3").arg(c.min).arg(c.max).arg(c.value).toStdString());
    Spin->SetMinValue(c.min);
    Spin->SetMaxValue(c.max);
    Spin->SetValue(c.value);
    EXPECT_EQ(QString::fromLatin1(c.want), Spin->Text());
    EXPECT_EQ(QString::fromLatin1(c.want), Editor()->text());
  }
}

TEST_F(SpinEditTest, SetTextShowsExactlyThatTextWithoutClamping) {
  Spin->SetText(QStringLiteral("05"));
  EXPECT_EQ(QStringLiteral("05"), Editor()->text());
  EXPECT_EQ(5, Spin->Value());
  // Value parses "05" as 5 but leaves the text unchanged, unlike SetValue, which would write "5".
  EXPECT_EQ(QStringLiteral("05"), Spin->Text()) << "reading the value keeps an integer text as it is";

  Spin->SetText(QStringLiteral("99"));
  EXPECT_EQ(QStringLiteral("99"), Spin->Text());
  EXPECT_EQ(99, Spin->Value());
}

TEST_F(SpinEditTest, ANonIntegerTextReadsAsMinValueAndIsReplaced) {
  Spin->SetMinValue(-1);
  Spin->SetMaxValue(24);
  for (const char* text : {"ab", "", "1.5", "0x1"}) {
    SCOPED_TRACE(text);
    Spin->SetText(QString::fromLatin1(text));
    // The spy starts after SetText, so the one change counted is the rewrite that reading Value
    // does: "ab", "", "1.5" and "0x1" all read as the minimum -1 and are replaced by "-1".
    QSignalSpy changes(Spin, &TCSpinEdit::changed);
    EXPECT_EQ(-1, Spin->Value());
    EXPECT_EQ(QStringLiteral("-1"), Spin->Text());
    EXPECT_EQ(1, changes.count());
  }
}

TEST_F(SpinEditTest, ArrowKeysAndButtonsStepByTheIncrement) {
  // With an increment of 2, 5 goes up to 7, down twice to 3, then the buttons take it to 5 and
  // back to 3.
  Spin->SetIncrement(2);
  Spin->SetText(QStringLiteral("5"));
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("7"), Spin->Text());
  QTest::keyClick(Editor(), Qt::Key_Down);
  QTest::keyClick(Editor(), Qt::Key_Down);
  EXPECT_EQ(QStringLiteral("3"), Spin->Text());
  QTest::mouseClick(Button("UpButton"), Qt::LeftButton);
  EXPECT_EQ(QStringLiteral("5"), Spin->Text());
  QTest::mouseClick(Button("DownButton"), Qt::LeftButton);
  EXPECT_EQ(QStringLiteral("3"), Spin->Text());

  // A step goes through SetValue: clamped at the bounds, leading zeros gone.
  Spin->SetText(QStringLiteral("12"));
  // 12 + 2 = 14 is clamped to 13; "05" reads as 5 and 5 + 2 is written as "7".
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("13"), Spin->Text());
  Spin->SetText(QStringLiteral("05"));
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("7"), Spin->Text());
}

TEST_F(SpinEditTest, AHeldButtonRepeatsAfter400MsThenEvery100Ms) {
  // Max is raised to 60 so no step here is clamped. The press steps at once, 1 to 2, and starts
  // the timer at 400 ms; calling RepeatTimerTimer stands in for a timer firing, stepping again and
  // dropping the interval to 100 ms.
  Spin->SetMaxValue(60);
  QToolButton* up = Button("UpButton");
  QTest::mousePress(up, Qt::LeftButton);
  EXPECT_EQ(QStringLiteral("2"), Spin->Text());
  ASSERT_TRUE(RepeatTimer()->isActive());
  EXPECT_EQ(400, RepeatTimer()->interval());

  Spin->RepeatTimerTimer();
  EXPECT_EQ(QStringLiteral("3"), Spin->Text());
  EXPECT_TRUE(RepeatTimer()->isActive());
  EXPECT_EQ(100, RepeatTimer()->interval());
  Spin->RepeatTimerTimer();
  EXPECT_EQ(QStringLiteral("4"), Spin->Text());

  QTest::mouseRelease(up, Qt::LeftButton);
  EXPECT_FALSE(RepeatTimer()->isActive());
  // A tick run after release must not step, so the text stays "4".
  Spin->RepeatTimerTimer();  // a tick already queued when the button came up
  EXPECT_EQ(QStringLiteral("4"), Spin->Text());

  QToolButton* down = Button("DownButton");
  // The press steps 4 to 3 and one tick takes it to 2.
  QTest::mousePress(down, Qt::LeftButton);
  Spin->RepeatTimerTimer();
  QTest::mouseRelease(down, Qt::LeftButton);
  EXPECT_EQ(QStringLiteral("2"), Spin->Text());
}

TEST_F(SpinEditTest, PressingAButtonGivesTheFieldTheFocus) {
  auto* other = new QLineEdit(FWindow.get());
  other->setGeometry(60, 10, 50, 21);
  other->show();
  other->setFocus();
  ASSERT_TRUE(other->hasFocus());
  // The buttons never take focus themselves, yet a click on one must move focus from the other
  // field to the text box.
  EXPECT_EQ(Qt::NoFocus, Button("UpButton")->focusPolicy());

  QTest::mouseClick(Button("DownButton"), Qt::LeftButton);
  EXPECT_TRUE(Editor()->hasFocus());
  EXPECT_EQ(Editor(), QApplication::focusWidget());
}

TEST_F(SpinEditTest, WithoutEditorEnabledNoKeyboardEditChangesTheText) {
  Spin->SetText(QStringLiteral("12"));
  // With "7" on the clipboard, any paste that got through would show in the text.
  QApplication::clipboard()->setText(QStringLiteral("7"));
  Editor()->setFocus();
  QSignalSpy changes(Spin, &TCSpinEdit::changed);

  QTest::keyClicks(Editor(), QStringLiteral("5"));
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  QTest::keyClick(Editor(), Qt::Key_Home);
  QTest::keyClick(Editor(), Qt::Key_Delete);
  QTest::keyClick(Editor(), Qt::Key_V, Qt::ControlModifier);
  Editor()->selectAll();
  QTest::keyClick(Editor(), Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(Editor(), Qt::Key_V, Qt::ShiftModifier);
  Editor()->paste();
  Editor()->cut();
  Editor()->del();

  // Typing, deleting, cutting and pasting, by keys or by direct QLineEdit calls, all leave "12"
  // with no change signal.
  EXPECT_EQ(QStringLiteral("12"), Spin->Text());
  EXPECT_EQ(0, changes.count());

  // The same keys edit the text once the editor is enabled.
  Spin->SetEditorEnabled(true);
  // End then Backspace turns "12" into "1" and typing "5" gives "15": two edits, two change
  // signals.
  Editor()->end(false);
  QTest::keyClick(Editor(), Qt::Key_Backspace);
  QTest::keyClicks(Editor(), QStringLiteral("5"));
  EXPECT_EQ(QStringLiteral("15"), Spin->Text());
  EXPECT_EQ(2, changes.count());
}

TEST_F(SpinEditTest, EveryChangeOfTheTextRaisesOneChangeEventAndAnEqualTextNone) {
  QSignalSpy changes(Spin, &TCSpinEdit::changed);
  // "1" is already the text, so neither call signals.
  Spin->SetText(QStringLiteral("1"));
  Spin->SetValue(1);
  EXPECT_EQ(0, changes.count()) << "the text was already \"1\"";

  // "01" differs from "1" (1); SetValue rewrites it to "1" (2); Up gives "2" (3); Down gives "1"
  // (4). With max 1, Up computes 2, clamps to 1, matches the text and signals nothing.
  Spin->SetText(QStringLiteral("01"));
  EXPECT_EQ(1, changes.count()) << "\"01\" is another text for the same value";
  Spin->SetValue(1);
  EXPECT_EQ(2, changes.count());
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(3, changes.count());
  QTest::mouseClick(Button("DownButton"), Qt::LeftButton);
  EXPECT_EQ(4, changes.count());
  Spin->SetMaxValue(1);
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(4, changes.count()) << "a step clamped back onto the present text changes nothing";
}

TEST_F(SpinEditTest, AHandlerThatSetsItsOwnFieldSeesTheNestedEventAtOnce) {
  // A wrap like the month's: 13 becomes 1 from within the change event.
  QStringList log;
  // The change signal is delivered synchronously: the handler sees "13", sets 1, which runs the
  // handler again ("in 1", "out 1") before the outer call logs "out 1".
  QObject::connect(Spin, &TCSpinEdit::changed, Spin, [&] {
    log << QStringLiteral("in ") + Spin->Text();
    if (Spin->Value() > 12) Spin->SetValue(1);
    log << QStringLiteral("out ") + Spin->Text();
  });
  Spin->SetText(QStringLiteral("12"));
  // Setting "12" raised a change of its own, so the log is cleared before the step under test.
  log.clear();

  QTest::keyClick(Editor(), Qt::Key_Up);

  EXPECT_EQ(QStringList({"in 13", "in 1", "out 1", "out 1"}), log);
  EXPECT_EQ(QStringLiteral("1"), Spin->Text());
}

TEST_F(SpinEditTest, ChangingTheBoundsLeavesTheText) {
  Spin->SetText(QStringLiteral("31"));
  QSignalSpy changes(Spin, &TCSpinEdit::changed);
  // New bounds leave "31" alone even though it lies outside 5..29, with no signal; the next Up
  // computes 32 and clamps it to 29.
  Spin->SetMaxValue(29);
  Spin->SetMinValue(5);
  EXPECT_EQ(QStringLiteral("31"), Spin->Text());
  EXPECT_EQ(0, changes.count());
  // The new bounds hold for the next step.
  QTest::keyClick(Editor(), Qt::Key_Up);
  EXPECT_EQ(QStringLiteral("29"), Spin->Text());
}

}  // namespace

namespace {

// Sends one vertical wheel event of delta eighths of a degree straight to target, at (5, 5) in its
// own coordinates.
void Wheel(QWidget* target, int delta) {
  QWheelEvent wheel(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(target, &wheel);
}

TEST_F(SpinEditTest, TheWheelStepsAsTheArrowKeysDo) {
  // Each row: the wheel turns, in eighths of a degree (a notch is 120), and
  // the text after them, from "5"; a part of a notch waits for the rest.
  const struct {
    std::vector<int> turns;
    const char* want;
    int changes;
  } kCases[] = {
      {{120}, "6", 1},    {{-120}, "4", 1},          {{120, 120, -120}, "6", 3}, {{240}, "7", 2},      {{60}, "5", 0},
      {{60, 60}, "6", 1}, {{-40, -40, -40}, "4", 1}, {{120 * 9}, "13", 8},       {{-120 * 9}, "0", 5},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    // A field of its own: no part of a notch left from another row.
    TCSpinEdit field(FWindow.get());
    field.SetEditorEnabled(false);
    field.SetMinValue(0);
    field.SetMaxValue(13);
    field.SetText(QStringLiteral("5"));
    QSignalSpy changed(&field, &TCSpinEdit::changed);
    // Over the text box, as the pointer is.
    for (const int turn : c.turns) Wheel(field.focusProxy(), turn);
    EXPECT_EQ(QString::fromLatin1(c.want), field.Text());
    EXPECT_EQ(c.changes, changed.count());
  }
}

}  // namespace
