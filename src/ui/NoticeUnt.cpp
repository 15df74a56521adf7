// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/NoticeUnt.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QVBoxLayout>

#include "ui/application.h"

// A frameless window that stays on top and refuses focus; the flags and WA_ShowWithoutActivating
// together keep the keyboard where it was when the notice appears.
TNoticeFrm::TNoticeFrm()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("NoticeFrm"));
  // Any close() frees the window, so a pointer kept to it dangles after the click that closes it.
  setAttribute(Qt::WA_DeleteOnClose);
  // The person may be typing elsewhere: a notice must not take the keys.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setWindowTitle(tr("Koravel－提前提醒"));
  setToolTip(tr("单击关闭"));
  setFixedSize(240, 64);

  // The frame is outside the layout: it is sized once to the whole window, which works only
  // because the size is fixed just above.
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::Box);
  frame->setGeometry(rect());
  // The colours go on the window's palette and autoFillBackground paints them; the labels inherit
  // the text colour.
  QPalette face = palette();
  face.setColor(QPalette::Window, QColor(0xFF, 0xFB, 0xE6));
  face.setColor(QPalette::WindowText, QColor(Qt::black));
  setPalette(face);
  setAutoFillBackground(true);

  lblNotice = new QLabel(this);
  lblNotice->setObjectName(QStringLiteral("lblNotice"));
  lblNotice->setFont(SongFont(14, true));
  lblNotice->setWordWrap(true);
  lblDue = new QLabel(this);
  lblDue->setObjectName(QStringLiteral("lblDue"));
  lblDue->setFont(SongFont(12));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(10, 8, 10, 8);
  layout->addWidget(lblNotice);
  layout->addWidget(lblDue);
  // A click on a label closes it too.
  lblNotice->installEventFilter(this);
  lblDue->installEventFilter(this);
}

// Days are tried before hours, so 1440 gives "还有 1 天" and not 24 小时. 1500 is not whole days but is
// whole hours, giving 25 小时. 125 gives "2 小时 5 分钟". 45, 0 or a negative value falls to the minutes
// line.
QString TNoticeFrm::NoticeText(int minutesLeft, const QString& title) {
  constexpr int kDay = 24 * 60;
  if (minutesLeft >= kDay && minutesLeft % kDay == 0) return tr("还有 %1 天：%2").arg(minutesLeft / kDay).arg(title);
  if (minutesLeft >= 60 && minutesLeft % 60 == 0) return tr("还有 %1 小时：%2").arg(minutesLeft / 60).arg(title);
  // Reached only when minutesLeft is not a whole number of hours.
  if (minutesLeft > 60) return tr("还有 %1 小时 %2 分钟：%3").arg(minutesLeft / 60).arg(minutesLeft % 60).arg(title);
  return tr("还有 %1 分钟：%2").arg(minutesLeft).arg(title);
}

// The size stays 240×64 whatever the text; a long title wraps inside lblNotice.
void TNoticeFrm::SetTexts(const QString& title, int minutesLeft, const QString& due) {
  lblNotice->setText(NoticeText(minutesLeft, title));
  lblDue->setText(due);
}

// A click anywhere off the labels closes the notice.
void TNoticeFrm::mousePressEvent(QMouseEvent* event) {
  event->accept();
  close();
}

// Returning true keeps the press from the label once close() has run; all other events go on as
// usual.
bool TNoticeFrm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}
