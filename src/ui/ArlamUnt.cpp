// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArlamUnt.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "platform/gbk.h"
#include "ui/application.h"

namespace {

const char* const kPicture = ":/alarm/alarm.png";
// Line height is measured on Latin letters, so every line of a content is
// spaced alike whatever script it is written in.
const char* const kLineSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// A record's text field ends at its first zero.
QByteArray UpToZero(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf('\0');
  return end < 0 ? bytes : bytes.left(end);
}

}  // namespace

TAlarmImage::TAlarmImage(QWidget* parent) : QWidget(parent) {}

void TAlarmImage::SetPicture(const QImage& picture) {
  FPicture = picture;
  FShown = QPixmap::fromImage(FPicture);
  if (!FPicture.isNull())
    FShown.setMask(
        QBitmap::fromImage(FPicture.createMaskFromColor(TransparentColor().rgb(), Qt::MaskInColor), Qt::MonoOnly));
  update();
}

QColor TAlarmImage::TransparentColor() const {
  if (FPicture.isNull()) return QColor();
  return FPicture.pixelColor(0, FPicture.height() - 1);
}

QRegion TAlarmImage::Shape() const {
  if (FShown.isNull()) return QRegion(rect());
  return QRegion(FShown.mask());
}

void TAlarmImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(rect(), FShown);
}

TAralmFrm::TAralmFrm() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Koravel－提醒窗"));
  setFixedSize(203, 201);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  Image1 = new TAlarmImage(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 203, 201);
  Image1->setToolTip(QStringLiteral("双击关闭"));
  Image1->SetPicture(QImage(QString::fromLatin1(kPicture)).convertToFormat(QImage::Format_RGB32));
  Image1->installEventFilter(this);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(9, 30, 184, 160);
  Memo1->setFrameShape(QFrame::NoFrame);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo1->setFont(SongFont(14));
  QPalette blue = Memo1->palette();
  blue.setColor(QPalette::Text, Qt::blue);
  Memo1->setPalette(blue);
  Memo1->setVisible(false);

  Label1 = new QLabel(this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(8, 8, 185, 14);
  Label1->setTextFormat(Qt::PlainText);
  Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label1->setFont(SongFont(14, true));
  QPalette black = Label1->palette();
  black.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(black);
  Label1->installEventFilter(this);

  FAnimation = new QVariantAnimation(this);
  FAnimation->setObjectName(QStringLiteral("FAnimation"));
  FAnimation->setDuration(kAnimationMs);
  connect(FAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { AnimationStep(value.toDouble()); });
  connect(FAnimation, &QVariantAnimation::finished, this, &TAralmFrm::AnimationFinished);
}

TAralmFrm* TAralmFrm::Open(const QString& title, const QString& content) {
  auto* popup = new TAralmFrm;
  popup->Label1->setText(title);
  popup->Memo1->setPlainText(content);
  popup->show();
  return popup;
}

QStringList TAralmFrm::MemoLines() const {
  QStringList lines;
  const QTextDocument* document = Memo1->document();
  if (document->isEmpty()) return lines;
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    const QString text = block.text();
    QTextLayout layout(text, Memo1->font());
    layout.setTextOption(wrap);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(Memo1->width());
      lines << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
  }
  return lines;
}

int TAralmFrm::LineHeight() const {
  return QFontMetrics(Memo1->font()).size(Qt::TextSingleLine, QString::fromLatin1(kLineSample)).height();
}

bool TAralmFrm::Animating() const {
  return FAnimation->state() == QAbstractAnimation::Running;
}

void TAralmFrm::FinishAnimation() {
  if (Animating()) FAnimation->setCurrentTime(FAnimation->duration());
}

void TAralmFrm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window system restoring the window, not our show.
  if (!event->spontaneous()) FormShow();
}

void TAralmFrm::closeEvent(QCloseEvent* event) {
  FormClose(event);
}

bool TAralmFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Image1 && watched != Label1) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      FPressGlobal = mouse->globalPosition().toPoint();
      Image1MouseDown(mouse->button());
      return true;
    }
    case QEvent::MouseMove:
      if (FFollowMouse)
        move(FPressWindowPos + static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - FPressGlobal);
      return true;
    case QEvent::MouseButtonRelease:
      if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FFollowMouse = false;
      return true;
    case QEvent::MouseButtonDblClick:
      if (watched == Image1 && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) Image1DblClick();
      return true;
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TAralmFrm::FormShow() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  FPhase = phOpening;
  StartAnimation(0.0, 1.0);
}

void TAralmFrm::FormClose(QCloseEvent* event) {
  // Only our own close animates: a close from elsewhere (the application
  // quitting) must not be held up, or the quit would be refused.
  if (FAnimatedClose && FPhase != phClosed) {
    event->ignore();
    if (FPhase != phClosing) {
      const double from = FPhase == phOpening ? FAnimation->currentValue().toDouble() : 1.0;
      FPhase = phClosing;
      StartAnimation(from, 0.0);
    }
    return;
  }
  event->accept();
}

void TAralmFrm::Image1MouseDown(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;
  QWindow* window = windowHandle();
  FFollowMouse = !window || !window->startSystemMove();
  FPressWindowPos = pos();
}

void TAralmFrm::Image1DblClick() {
  FAnimatedClose = true;
  close();
}

void TAralmFrm::StartAnimation(double from, double to) {
  FAnimation->stop();
  FAnimation->setStartValue(from);
  FAnimation->setEndValue(to);
  AnimationStep(from);
  FAnimation->start();
}

void TAralmFrm::AnimationStep(double scale) {
  // The visible part is a rectangle around the centre, cut to the note's
  // shape; never empty, since an empty mask would show the whole window.
  const int w = std::max(1, int(std::lround(width() * scale)));
  const int h = std::max(1, int(std::lround(height() * scale)));
  const QRegion visible = QRegion((width() - w) / 2, (height() - h) / 2, w, h) & Image1->Shape();
  setMask(visible.isEmpty() ? QRegion(width() / 2, height() / 2, 1, 1) : visible);
}

void TAralmFrm::AnimationFinished() {
  if (FPhase == phOpening) {
    FPhase = phOpen;
    // The window keeps the note's shape: where the picture is transparent,
    // what lies behind the popup shows, not the window's own colour.
    setMask(Image1->Shape());
    DrawContent();
  } else if (FPhase == phClosing) {
    FPhase = phClosed;
    close();
  }
}

void TAralmFrm::DrawContent() {
  QImage picture = Image1->Picture();
  if (picture.isNull()) return;
  QPainter painter(&picture);
  // Crisp glyphs in the memo's own colour, as a text box would draw them.
  QFont font = Memo1->font();
  font.setStyleStrategy(QFont::NoAntialias);
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.setFont(font);
  painter.setPen(Memo1->palette().color(QPalette::Text));
  const int ascent = QFontMetrics(Memo1->font()).ascent();
  const int step = LineHeight();
  int y = Memo1->y();
  for (const QString& line : MemoLines()) {
    if (y >= picture.height()) break;
    painter.drawText(QPoint(Memo1->x(), y + ascent), line);
    y += step;
  }
  painter.end();
  Image1->SetPicture(picture);
}

void TPopupOpener::OpenAlarm(const QByteArray& title, const QByteArray& content) {
  TAralmFrm::Open(FromGbk(UpToZero(title)), FromGbk(UpToZero(content)));
}
