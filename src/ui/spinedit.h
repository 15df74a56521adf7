// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The numeric spin field: an integer shown as text, with up and down buttons.
//
// The bounds only clamp what a step or SetValue produces; a text set directly
// is shown as given ("05"). The editor sets each bound one step outside the
// valid range so that a step past an end reaches its change handler, which
// wraps it: month 12 up gives 13, and MonthEditChange turns that into 1.

#include <QWidget>

class QLineEdit;
class QTimer;
class QToolButton;

class TCSpinEdit : public QWidget {
  Q_OBJECT

 public:
  explicit TCSpinEdit(QWidget* parent = nullptr);

  QString Text() const;
  // Shows exactly this text; changed() follows unless it equals the present one.
  void SetText(const QString& text);
  // A text that is no integer reads as MinValue and is replaced by it.
  int Value();
  // Clamped to MinValue..MaxValue unless the two are equal, then shown
  // without leading zeros.
  void SetValue(int value);

  int MinValue() const { return FMinValue; }
  void SetMinValue(int value) { FMinValue = value; }
  int MaxValue() const { return FMaxValue; }
  void SetMaxValue(int value) { FMaxValue = value; }
  int Increment() const { return FIncrement; }
  void SetIncrement(int value) { FIncrement = value; }
  // When false only the buttons, the arrow keys, the wheel and the program
  // change the text.
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool enabled);
  // What a typed number is held to (the bounds above stay one step outside
  // it for the wraps of the steps): a number beyond it becomes its nearest
  // end, no more digits than its upper end has are taken, and signs are
  // refused. An emptied field, or a "0" before the second digit, reports
  // nothing and gets its last number back when it loses the focus.
  void SetTypedRange(int low, int high);
  // The name a screen reader gives the field and its text box, which holds
  // the focus.
  void SetAccessibleName(const QString& name);

  // One step, as the buttons and the Up and Down keys take it.
  void UpClick();
  void DownClick();
  // While a button is held: the step repeats 400 ms after the press, then
  // every 100 ms.
  void RepeatTimerTimer();

 signals:
  // After every change of the text, whatever made it; a handler may set the
  // field again from here, and that nested change is reported at once.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Each notch of the wheel is one step, as the arrow keys take it.
  void wheelEvent(QWheelEvent* event) override;

 private:
  void ButtonPressed(QToolButton* button);
  void ButtonReleased();
  void Step(QToolButton* button);
  void EditorEdited();

  QLineEdit* FEdit;
  QToolButton* FUpButton;
  QToolButton* FDownButton;
  QTimer* FRepeatTimer;
  QToolButton* FHeldButton = nullptr;
  QString FText;  // the text last set, restored after an edit the field refuses
  int FMinValue = 0;
  int FMaxValue = 0;
  int FIncrement = 1;
  int FWheelDelta = 0;  // the part of a notch turned so far (touchpads send parts)
  bool FEditorEnabled = true;
  bool FHasTypedRange = false;
  int FTypedLow = 0;
  int FTypedHigh = 0;
};
