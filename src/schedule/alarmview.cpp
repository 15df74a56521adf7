// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/alarmview.h"

#include <QCoreApplication>
#include <algorithm>

QString DueMomentText(TDateTime due, TDateTime now) {
  int dueYear, dueMonth, dueDay, year, month, day;
  DecodeDate(due, dueYear, dueMonth, dueDay);
  DecodeDate(now, year, month, day);
  const bool today = dueYear == year && dueMonth == month && dueDay == day;
  return FormatDateTime(today ? QStringLiteral("hh:nn:ss") : QStringLiteral("yyyy-mm-dd hh:nn:ss"), due);
}

QString DueText(TDateTime due, TDateTime now) {
  return QCoreApplication::translate("alarmview", "到期：") + DueMomentText(due, now);
}

QString SnoozeSpanText(int minutes) {
  return minutes % 60 == 0 ? QCoreApplication::translate("alarmview", "%1 小时").arg(minutes / 60)
                           : QCoreApplication::translate("alarmview", "%1 分钟").arg(minutes);
}

QPoint CascadePlace(const std::optional<QPoint>& last, const QRect& area, const QSize& size) {
  // The room the top-left corner has; none when the popup is larger than the area.
  const int right = std::max(area.left(), area.left() + area.width() - size.width());
  const int bottom = std::max(area.top(), area.top() + area.height() - size.height());
  if (!last) return QPoint(area.left() + (right - area.left()) / 2, area.top() + (bottom - area.top()) / 2);
  QPoint next = *last + QPoint(kCascadeStep, kCascadeStep);
  if (next.x() > right || next.x() < area.left()) next.setX(area.left());
  if (next.y() > bottom || next.y() < area.top()) next.setY(area.top());
  return next;
}
