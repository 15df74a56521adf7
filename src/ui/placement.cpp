// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window from its show until it has been centred with its frame,
// or until its first activation: by then the window manager has framed the
// window if it ever will, and from then on the window stays where the user
// puts it.
class TCentring : public QObject {
 public:
  explicit TCentring(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A minimised window is left alone until it is restored: a move would
    // map it normally (openbox does).
    if (watched != FWindow || !FWindow->isVisible() || FWindow->isMinimized()) return false;
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowStateChange:
        if (Centre()) Done();
        break;
      case QEvent::WindowActivate:
        Centre();
        Done();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  // Centres the frame when it is known, else the client area; true when known.
  bool Centre() {
    QWindow* handle = FWindow->windowHandle();
    if (!handle) return false;
    // The window's own frame margins, asked anew: QWidget::frameGeometry()
    // keeps the ones of the last move, which may be from before the frame
    // was complete.
    const QMargins frame = handle->frameMargins();
    const bool framed =
        !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    const QRect area = FWindow->screen()->availableGeometry();
    const QSize outer = handle->size().grownBy(framed ? frame : QMargins());
    const QPoint client(area.x() + (area.width() - outer.width()) / 2 + (framed ? frame.left() : 0),
                        area.y() + (area.height() - outer.height()) / 2 + (framed ? frame.top() : 0));
    if (handle->position() != client) handle->setPosition(client);
    return framed;
  }

  void Done() {
    FWindow->removeEventFilter(this);
    deleteLater();
  }

  QWidget* FWindow;
};

}  // namespace

void CentreOnScreen(QWidget* window) {
  new TCentring(window);
}
