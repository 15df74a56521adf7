// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/spinedit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

namespace {
constexpr int kButtonWidth = 15;
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatIntervalMs = 100;

QToolButton* MakeButton(QWidget* parent, Qt::ArrowType arrow, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setArrowType(arrow);
  button->setFocusPolicy(Qt::NoFocus);
  button->setCursor(Qt::ArrowCursor);
  return button;
}

bool IsNumberKey(const QString& text) {
  for (const QChar c : text)
    if (!c.isDigit() && c != QLatin1Char('-') && c != QLatin1Char('+')) return false;
  return true;
}
}  // namespace

TCSpinEdit::TCSpinEdit(QWidget* parent) : QWidget(parent) {
  FEdit = new QLineEdit(this);
  FEdit->setObjectName(QStringLiteral("Editor"));
  FEdit->setTextMargins(0, 0, kButtonWidth, 0);
  FEdit->installEventFilter(this);
  // The buttons sit inside the field's frame, as one control.
  FUpButton = MakeButton(FEdit, Qt::UpArrow, QStringLiteral("UpButton"));
  FDownButton = MakeButton(FEdit, Qt::DownArrow, QStringLiteral("DownButton"));
  FRepeatTimer = new QTimer(this);
  FRepeatTimer->setObjectName(QStringLiteral("RepeatTimer"));
  FRepeatTimer->setSingleShot(true);

  setFocusProxy(FEdit);
  setFocusPolicy(Qt::StrongFocus);

  connect(FUpButton, &QToolButton::pressed, this, [this] { ButtonPressed(FUpButton); });
  connect(FDownButton, &QToolButton::pressed, this, [this] { ButtonPressed(FDownButton); });
  connect(FUpButton, &QToolButton::released, this, &TCSpinEdit::ButtonReleased);
  connect(FDownButton, &QToolButton::released, this, &TCSpinEdit::ButtonReleased);
  connect(FRepeatTimer, &QTimer::timeout, this, &TCSpinEdit::RepeatTimerTimer);
  // Only edits by the user reach textEdited; SetText reports by itself.
  connect(FEdit, &QLineEdit::textEdited, this, &TCSpinEdit::EditorEdited);
}

QString TCSpinEdit::Text() const {
  return FEdit->text();
}

void TCSpinEdit::SetText(const QString& text) {
  if (text == FEdit->text()) return;
  FText = text;
  FEdit->setText(text);
  emit changed();
}

int TCSpinEdit::Value() {
  bool ok = false;
  const int value = FEdit->text().toInt(&ok);
  if (ok) return value;
  SetText(QString::number(FMinValue));
  return FMinValue;
}

void TCSpinEdit::SetValue(int value) {
  if (FMinValue != FMaxValue) value = qBound(FMinValue, value, FMaxValue);
  SetText(QString::number(value));
}

void TCSpinEdit::EditorEdited() {
  // Read-only still lets the editor's paste and cut slots through; undo them.
  if (!FEditorEnabled) {
    FEdit->setText(FText);
    return;
  }
  if (FHasTypedRange) {
    const QString typed = FEdit->text();
    // Being retyped: nothing to report until a digit comes.
    if (typed.isEmpty()) return;
    const int value = typed.toInt();
    // A "0" on its way to "05".
    if (value < FTypedLow && typed.size() < FEdit->maxLength()) return;
    if (value < FTypedLow || value > FTypedHigh) FEdit->setText(QString::number(qBound(FTypedLow, value, FTypedHigh)));
  }
  FText = FEdit->text();
  emit changed();
}

void TCSpinEdit::SetTypedRange(int low, int high) {
  FHasTypedRange = true;
  FTypedLow = low;
  FTypedHigh = high;
  FEdit->setMaxLength(int(QString::number(high).size()));
}

void TCSpinEdit::SetEditorEnabled(bool enabled) {
  FEditorEnabled = enabled;
  FEdit->setReadOnly(!enabled);
}

void TCSpinEdit::SetAccessibleName(const QString& name) {
  setAccessibleName(name);
  FEdit->setAccessibleName(name);
}

void TCSpinEdit::UpClick() {
  SetValue(Value() + FIncrement);
}

void TCSpinEdit::DownClick() {
  SetValue(Value() - FIncrement);
}

void TCSpinEdit::RepeatTimerTimer() {
  // A release that never arrived (a box opened meanwhile) must not step on forever.
  if (!FHeldButton || !FHeldButton->isDown()) {
    FHeldButton = nullptr;
    return;
  }
  Step(FHeldButton);
  FRepeatTimer->start(kRepeatIntervalMs);
}

void TCSpinEdit::ButtonPressed(QToolButton* button) {
  FEdit->setFocus(Qt::MouseFocusReason);
  FRepeatTimer->stop();
  FHeldButton = nullptr;
  // A step whose change handler raised starts no repeat.
  Step(button);
  FHeldButton = button;
  FRepeatTimer->start(kRepeatDelayMs);
}

void TCSpinEdit::ButtonReleased() {
  FRepeatTimer->stop();
  FHeldButton = nullptr;
}

void TCSpinEdit::Step(QToolButton* button) {
  if (button == FUpButton)
    UpClick();
  else
    DownClick();
}

bool TCSpinEdit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::Wheel) {
    // The wheel over the text box or its buttons.
    wheelEvent(static_cast<QWheelEvent*>(event));
    return true;
  }
  if (watched == FEdit && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Up) {
      UpClick();
      return true;
    }
    if (key->key() == Qt::Key_Down) {
      DownClick();
      return true;
    }
    if (FEditorEnabled && !key->text().isEmpty() && key->text().at(0).isPrint() &&
        (!IsNumberKey(key->text()) || (FHasTypedRange && !key->text().at(0).isDigit())))
      return true;
  }
  // What was left half typed goes back to the last whole number.
  if (watched == FEdit && event->type() == QEvent::FocusOut && FHasTypedRange && FEdit->text() != FText)
    FEdit->setText(FText);
  return QWidget::eventFilter(watched, event);
}

void TCSpinEdit::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FEdit->setGeometry(rect());
  const int frame = 2;
  const int inner = height() - 2 * frame;
  const int upHeight = inner / 2;
  const int left = width() - frame - kButtonWidth;
  FUpButton->setGeometry(left, frame, kButtonWidth, upHeight);
  FDownButton->setGeometry(left, frame + upHeight, kButtonWidth, inner - upHeight);
}

void TCSpinEdit::wheelEvent(QWheelEvent* event) {
  constexpr int kNotch = 120;
  FWheelDelta += event->angleDelta().y();
  while (FWheelDelta >= kNotch) {
    FWheelDelta -= kNotch;
    UpClick();
  }
  while (FWheelDelta <= -kNotch) {
    FWheelDelta += kNotch;
    DownClick();
  }
  event->accept();
}
