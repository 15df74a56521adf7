// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program says why it took a fallback: no timerfd, no session bus,
// a damaged settings or snooze file, no sound plugin. The lines are at debug
// level and off unless asked for, so a bug report can say why an alarm was
// silent or late:
//
//   QT_LOGGING_RULES="koravel.*.debug=true" koravel

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcStore)    // koravel.store: the data folder's files
Q_DECLARE_LOGGING_CATEGORY(lcAlarm)    // koravel.alarm: the wake timer, the snoozes
Q_DECLARE_LOGGING_CATEGORY(lcSound)    // koravel.sound: the sound plugin
Q_DECLARE_LOGGING_CATEGORY(lcDesktop)  // koravel.desktop: notifications, tray
