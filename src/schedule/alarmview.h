// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What an alarm popup shows beyond the reminder itself, and where it opens.
//
// The due line: "到期：10:00:00" when the alarm was due today, with the date
// ("到期：2003-05-31 23:59:59") when it was due on another day, as a snooze
// from yesterday is.
//
// Places: a single popup opens at the centre of the screen's free area. When
// more open while it is still there, each opens one step down and to the
// right of the one before, so that every title stays in sight; one that
// would leave the area starts again at the area's top or left edge. Once the
// last popup is closed the next one is centred again.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

#include "platform/datetime.h"

QString DueText(TDateTime due, TDateTime now);
// The same without "到期：", as the list of further alarms shows it.
QString DueMomentText(TDateTime due, TDateTime now);

// A snooze span as the popup's menu and the settings dialog name it:
// "5 分钟", "1 小时".
QString SnoozeSpanText(int minutes);

// How far each popup of a cascade lies from the one before: enough to show
// the title line of the one beneath.
constexpr int kCascadeStep = 28;

// Where a popup of the given size opens inside area, after the last one
// opened at last (none: no popup is open).
QPoint CascadePlace(const std::optional<QPoint>& last, const QRect& area, const QSize& size);
