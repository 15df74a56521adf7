// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MoreUnt.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "ui/application.h"
#include "ui/workspaces.h"

TMoreFrm::TMoreFrm()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint |
                           Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("MoreFrm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFont(SongFont(12));
  setFixedSize(300, 262);

  lblHeading = new QLabel(this);
  lblHeading->setObjectName(QStringLiteral("lblHeading"));
  lblHeading->setGeometry(8, 8, 284, 16);
  lblHeading->setFont(SongFont(12, true));

  lbAlarms = new QListWidget(this);
  lbAlarms->setObjectName(QStringLiteral("lbAlarms"));
  lbAlarms->setGeometry(8, 30, 284, 192);
  lbAlarms->setUniformItemSizes(true);
  lbAlarms->setSelectionMode(QAbstractItemView::NoSelection);
  lbAlarms->setFocusPolicy(Qt::NoFocus);
  lbAlarms->viewport()->installEventFilter(this);

  // Buttons that never hold the keyboard: a key meant for another window
  // must not put the alarms off or away.
  btnSnoozeAll = new QPushButton(tr("全部稍后提醒"), this);
  btnSnoozeAll->setObjectName(QStringLiteral("btnSnoozeAll"));
  btnSnoozeAll->setGeometry(104, 230, 104, 24);
  btnSnoozeAll->setFocusPolicy(Qt::NoFocus);
  btnDismiss = new QPushButton(tr("知道了"), this);
  btnDismiss->setObjectName(QStringLiteral("btnDismiss"));
  btnDismiss->setGeometry(216, 230, 76, 24);
  btnDismiss->setFocusPolicy(Qt::NoFocus);
  btnSnoozeAll->installEventFilter(this);
  btnDismiss->installEventFilter(this);
  connect(btnSnoozeAll, &QPushButton::clicked, this, &TMoreFrm::btnSnoozeAllClick);
  connect(btnDismiss, &QPushButton::clicked, this, &TMoreFrm::btnDismissClick);

  lblHeading->setText(Heading());
  setWindowTitle(Heading());
}

QString TMoreFrm::Heading() const {
  return tr("另有 %1 个提醒同时到期").arg(Count());
}

void TMoreFrm::Add(const QString& due, const QString& title, const QString& content) {
  auto* item = new QListWidgetItem(due + QStringLiteral("  ") + title, lbAlarms);
  if (!content.isEmpty()) item->setToolTip(content);
  lblHeading->setText(Heading());
  setWindowTitle(Heading());
}

int TMoreFrm::Count() const {
  return lbAlarms->count();
}

void TMoreFrm::ShowOnTop() {
  if (!isVisible()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->availableGeometry();
      // A window is placed by its frame, which the window manager adds only
      // once it is shown: room is left for a title bar and borders.
      move(area.left(), area.bottom() + 1 - height() - kFrameRoom);
    }
    ShowOnEveryWorkspace(this);
    show();
  }
  raise();
}

void TMoreFrm::btnSnoozeAllClick() {
  if (FClosingTold) return;
  // The list goes even when the snoozes cannot be written: the error is
  // shown, and a second click would only add them twice.
  try {
    emit SnoozedAll();
  } catch (...) {
    close();
    throw;
  }
  close();
}

void TMoreFrm::btnDismissClick() {
  close();
}

void TMoreFrm::closeEvent(QCloseEvent* event) {
  if (!FClosingTold) {
    FClosingTold = true;
    emit Closing();
  }
  event->accept();
}

void TMoreFrm::mousePressEvent(QMouseEvent* event) {
  TakeFocus();
  QWidget::mousePressEvent(event);
}

bool TMoreFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) TakeFocus();
  return QWidget::eventFilter(watched, event);
}

void TMoreFrm::TakeFocus() {
  QWindow* window = windowHandle();
  if (!window || !window->flags().testFlag(Qt::WindowDoesNotAcceptFocus)) return;
  window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
  activateWindow();
}
