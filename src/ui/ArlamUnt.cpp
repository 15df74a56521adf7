// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArlamUnt.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "schedule/alarmview.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/workspaces.h"

namespace {

const char* const kPicture = ":/alarm/alarm.png";
// Line height is measured on Latin letters, so every line of a content is
// spaced alike whatever script it is written in.
const char* const kLineSample = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Every popup starts from the same picture; decoded once, shared until a
// popup draws on its copy.
const QImage& Picture() {
  static const QImage picture = QImage(QString::fromLatin1(kPicture)).convertToFormat(QImage::Format_RGB32);
  return picture;
}

// Where no menu seam is handed in, menus are real.
TMenuPopper& RealMenus() {
  static TQtMenuPopper menus;
  return menus;
}

QString SnoozeChoiceText(int minutes) {
  return QCoreApplication::translate("TAralmFrm", "%1后").arg(SnoozeSpanText(minutes));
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

TAralmFrm::TAralmFrm() : TAralmFrm(RealMenus()) {}

TAralmFrm::TAralmFrm(TMenuPopper& menus)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FMenus(menus) {
  setAttribute(Qt::WA_DeleteOnClose);
  // The person may be typing elsewhere when the alarm rings: the popup must
  // not take the keys. It takes the focus once clicked (TakeFocus).
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(tr("Koravel－提醒窗"));
  setFixedSize(203, 201);
  QPalette face = palette();
  face.setColor(QPalette::Window, face.color(QPalette::Button));
  setPalette(face);
  setAutoFillBackground(true);

  Image1 = new TAlarmImage(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 203, 201);
  Image1->setToolTip(tr("双击关闭"));
  Image1->SetPicture(Picture());
  Image1->installEventFilter(this);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(9, 30, 184, kContentBottom - 30);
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
  // The popup is never the active window; the title's tooltip shows all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);

  lblDue = new QLabel(this);
  lblDue->setObjectName(QStringLiteral("lblDue"));
  lblDue->setGeometry(9, 158, 184, 14);
  lblDue->setTextFormat(Qt::PlainText);
  lblDue->setFont(SongFont(12));
  lblDue->setPalette(black);
  lblDue->setAttribute(Qt::WA_TransparentForMouseEvents);

  lnkSnooze = MakeLink("lnkSnooze", tr("稍后提醒"), QRect(9, 180, 49, 14), 12);
  lnkSnoozeMenu = MakeLink("lnkSnoozeMenu", QStringLiteral("▼"), QRect(59, 180, 12, 14), 9);
  lnkSnoozeMenu->setToolTip(tr("选择稍后提醒的时间"));
  lnkDismiss = MakeLink("lnkDismiss", tr("知道了"), QRect(84, 180, 37, 14), 12);
  lnkDismiss->setToolTip(tr("关闭提醒"));
  SetDefaultSnooze(FDefaultSnooze);

  SnoozeMenu = new QMenu(this);
  SnoozeMenu->setObjectName(QStringLiteral("SnoozeMenu"));
  for (const int minutes : kSnoozeChoices) {
    QAction* choice = SnoozeMenu->addAction(SnoozeChoiceText(minutes));
    choice->setObjectName(QStringLiteral("mnuSnooze%1").arg(minutes));
    choice->setData(minutes);
  }

  FAnimation = new QVariantAnimation(this);
  FAnimation->setObjectName(QStringLiteral("FAnimation"));
  FAnimation->setDuration(kAnimationMs);
  connect(FAnimation, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { AnimationStep(value.toDouble()); });
  connect(FAnimation, &QVariantAnimation::finished, this, &TAralmFrm::AnimationFinished);
}

TAralmFrm* TAralmFrm::Open(const QString& title, const QString& content) {
  auto* popup = new TAralmFrm;
  popup->SetTexts(title, content, QString());
  popup->show();
  return popup;
}

void TAralmFrm::SetTexts(const QString& title, const QString& content, const QString& due) {
  // A title too long for the line shows from its start, cut at the end; the
  // whole of it is in the tooltip.
  const QString shown = QFontMetrics(Label1->font()).elidedText(title, Qt::ElideRight, Label1->width());
  Label1->setText(shown);
  Label1->setToolTip(shown == title ? QString() : title);
  Memo1->setPlainText(content);
  FTopLine = 0;
  lblDue->setText(due);
}

void TAralmFrm::SetDefaultSnooze(int minutes) {
  FDefaultSnooze = minutes;
  lnkSnooze->setToolTip(tr("%1再提醒（右击可选时间）").arg(SnoozeChoiceText(minutes)));
}

void TAralmFrm::SetPlace(const QPoint& place) {
  FPlace = place;
}

QLabel* TAralmFrm::MakeLink(const char* name, const QString& text, const QRect& place, int pixelSize) {
  auto* link = NewControl<QLabel>(this, name, place);
  link->setText(text);
  link->setTextFormat(Qt::PlainText);
  QFont font = SongFont(pixelSize);
  font.setUnderline(pixelSize >= 12);
  link->setFont(font);
  QPalette blue = link->palette();
  blue.setColor(QPalette::WindowText, Qt::blue);
  link->setPalette(blue);
  link->setCursor(Qt::PointingHandCursor);
  // Links answer the mouse only: a key meant for another window must never
  // put an alarm off or away.
  link->setFocusPolicy(Qt::NoFocus);
  link->installEventFilter(this);
  return link;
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

int TAralmFrm::VisibleLines() const {
  return std::max(1, (kContentBottom - Memo1->y()) / LineHeight());
}

QStringList TAralmFrm::ShownLines() const {
  const QStringList lines = MemoLines();
  const int visible = VisibleLines();
  QStringList shown = lines.mid(FTopLine, visible);
  if (FTopLine + visible < lines.size()) shown.last() = QStringLiteral("…");
  return shown;
}

void TAralmFrm::ScrollContent(int lines) {
  const int top = std::clamp(FTopLine + lines, 0, std::max(0, int(MemoLines().size()) - VisibleLines()));
  if (top == FTopLine) return;
  FTopLine = top;
  if (FPhase == phOpen) DrawContent();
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
  if (event->spontaneous()) return;
  // Sent before the window is mapped: asked now, the window manager puts it on every workspace.
  ShowOnEveryWorkspace(this);
  FormShow();
}

void TAralmFrm::closeEvent(QCloseEvent* event) {
  FormClose(event);
}

void TAralmFrm::mousePressEvent(QMouseEvent* event) {
  TakeFocus();
  QWidget::mousePressEvent(event);
}

namespace {

// The benchmark of the alarm's latency asks for the moment of the first
// paint, which no window property tells from outside.
bool PaintMarkWanted() {
  static const bool wanted = std::getenv("KORAVEL_PAINT_MARK") != nullptr;
  return wanted;
}

}  // namespace

void TAralmFrm::NotePaint() {
  if (FPhase == phOpen && !FDrawnTold) {
    FDrawnTold = true;
    // Queued, like the mark below: told once the paint is on its way.
    QMetaObject::invokeMethod(
        this, [this] { emit Drawn(); }, Qt::QueuedConnection);
  }
  if (FPhase == phNone || FPaintedOnce) return;
  FPaintedOnce = true;
  if (!PaintMarkWanted()) return;
  // Queued: the paint is handed to the window system before this runs.
  QMetaObject::invokeMethod(
      this,
      [] {
        std::fprintf(stderr, "koravel: popup painted %.3f\n", double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        std::fflush(stderr);
      },
      Qt::QueuedConnection);
}

bool TAralmFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Image1 && event->type() == QEvent::Paint) NotePaint();
  if (watched == lnkSnooze || watched == lnkSnoozeMenu || watched == lnkDismiss) {
    auto* link = static_cast<QLabel*>(watched);
    if (event->type() == QEvent::MouseButtonPress) {
      TakeFocus();
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      // Like a link: it acts when the button comes up over it.
      if (link->rect().contains(mouse->position().toPoint())) LinkClicked(link, mouse->button());
      return true;
    }
    return QWidget::eventFilter(watched, event);
  }
  if (watched != Image1 && watched != Label1) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      const auto* mouse = static_cast<QMouseEvent*>(event);
      FPressGlobal = mouse->globalPosition().toPoint();
      TakeFocus();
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
    case QEvent::Wheel: {
      constexpr int kNotch = 120;
      FWheelDelta += static_cast<QWheelEvent*>(event)->angleDelta().y();
      const int notches = FWheelDelta / kNotch;
      FWheelDelta -= notches * kNotch;
      // Turning the wheel away from oneself goes back up the text.
      ScrollContent(-notches);
      return true;
    }
    default:
      return QWidget::eventFilter(watched, event);
  }
}

void TAralmFrm::LinkClicked(QLabel* link, Qt::MouseButton button) {
  if (link == lnkSnooze && button == Qt::LeftButton)
    lnkSnoozeClick();
  else if ((link == lnkSnooze && button == Qt::RightButton) || (link == lnkSnoozeMenu && button == Qt::LeftButton))
    lnkSnoozeMenuClick();
  else if (link == lnkDismiss && button == Qt::LeftButton)
    lnkDismissClick();
}

void TAralmFrm::lnkSnoozeClick() {
  const int minutes = FDefaultSnooze;
  CloseBy([this, minutes] { emit Snoozed(minutes); });
}

void TAralmFrm::lnkSnoozeMenuClick() {
  const QList<QAction*> choices = SnoozeMenu->actions();
  for (QAction* choice : choices) {
    QFont font = choice->font();
    font.setBold(choice->data().toInt() == FDefaultSnooze);
    choice->setFont(font);
  }
  // The menu runs an event loop of its own, in which the popup may go.
  const QPointer<TAralmFrm> self(this);
  QAction* chosen = FMenus.Popup(SnoozeMenu, lnkSnooze->mapToGlobal(QPoint(0, lnkSnooze->height())));
  if (!self || !chosen || FClosingTold) return;
  const int minutes = chosen->data().toInt();
  CloseBy([this, minutes] { emit Snoozed(minutes); });
}

void TAralmFrm::lnkDismissClick() {
  CloseBy([this] { emit Dismissed(); });
}

void TAralmFrm::CloseBy(const std::function<void()>& tell) {
  if (FClosingTold) return;
  FAnimatedClose = true;
  // The popup goes even when its listener fails (a snooze file that cannot
  // be written): the error is shown, and a second click would only add a
  // second snooze.
  try {
    tell();
  } catch (...) {
    close();
    throw;
  }
  close();
}

void TAralmFrm::TakeFocus() {
  QWindow* window = windowHandle();
  if (!window || !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) return;
  // On the window only: changing the widget's flags would hide and re-create it.
  window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
  activateWindow();
}

void TAralmFrm::FormShow() {
  if (FPlace) {
    move(*FPlace);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.left() + (area.width() - width()) / 2, area.top() + (area.height() - height()) / 2);
  }
  FPhase = phOpening;
  StartAnimation(0.0, 1.0);
}

void TAralmFrm::FormClose(QCloseEvent* event) {
  if (!FClosingTold) {
    FClosingTold = true;
    emit Closing();
  }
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
  // Drawn afresh on the plain picture: a scroll draws other lines.
  QImage picture = Picture();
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
  // Lines that do not fit end at the content's lower edge: the due line and
  // the links keep their room below it.
  painter.setClipRect(QRect(0, Memo1->y(), picture.width(), kContentBottom - Memo1->y()));
  int y = Memo1->y();
  for (const QString& line : ShownLines()) {
    if (y >= kContentBottom) break;
    painter.drawText(QPoint(Memo1->x(), y + ascent), line);
    y += step;
  }
  painter.end();
  Image1->SetPicture(picture);
}
