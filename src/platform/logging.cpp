// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/logging.h"

// Warnings and worse show by default; debug and info lines only by rule.
Q_LOGGING_CATEGORY(lcStore, "koravel.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAlarm, "koravel.alarm", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSound, "koravel.sound", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDesktop, "koravel.desktop", QtWarningMsg)
