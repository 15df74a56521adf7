// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/placement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window from its show until it has been centred with its frame.
class TCentring : public QObject {
 public:
  explicit TCentring(QWidget* window) : QObject(window), FWindow(window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate:
        if (watched == FWindow && FWindow->isVisible()) Centre();
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Centre() {
    QWindow* handle = FWindow->windowHandle();
    if (!handle) return;
    // The window's own frame margins, asked anew: QWidget::frameGeometry()
    // keeps the first ones it saw, which may be from before the frame was
    // complete.
    const QMargins frame = handle->frameMargins();
    const bool framed =
        !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    const QRect area = FWindow->screen()->availableGeometry();
    const QSize outer = handle->size().grownBy(framed ? frame : QMargins());
    const QPoint client(area.x() + (area.width() - outer.width()) / 2 + (framed ? frame.left() : 0),
                        area.y() + (area.height() - outer.height()) / 2 + (framed ? frame.top() : 0));
    if (handle->position() != client) handle->setPosition(client);
    if (framed) deleteLater();
    if (framed) FWindow->removeEventFilter(this);
  }

  QWidget* FWindow;
};

}  // namespace

void CentreOnScreen(QWidget* window) {
  new TCentring(window);
}
