// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting at login: the entry in the desktop's autostart folder follows the
// setting "开机时启动" of the settings dialog.

#include <QString>
#include <QStringList>

#include "platform/autostart.h"

class TSettingsStore;

// "开机时启动" (the setting Desktop/Autostart): on writes the entry that
// starts this program at login, minimised and with the data folder it was
// given (givenDataDir, absolute; empty when none was given, so that the
// usual choice is made at login too); off removes the entry. Raises the
// platform error when the entry cannot be written or removed.
void SetStartAtLogin(TAutostart& autostart, bool enabled, const QString& givenDataDir);
// The arguments of that entry.
QStringList AutostartArguments(const QString& givenDataDir);

// The settings dialog's "开机时启动" follows the entry that is really there
// (the desktop's own settings may have removed it), and from now on a change
// of the setting writes or removes the entry. When that fails, the setting
// goes back to what it was and the error is raised to the one who saved.
void FollowAutostartSetting(TSettingsStore& settings, TAutostart& autostart, const QString& givenDataDir);
