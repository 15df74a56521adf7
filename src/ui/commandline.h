// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: --help, --version, --minimized and --data-dir DIR. Read
// before anything else happens, so that a wrong option changes nothing, not
// even a running copy's window.

#include <QString>
#include <QStringList>

#include "platform/autostart.h"

class TSettingsStore;

struct TCommandLine {
  // False: the program ends at once with ExitCode, after printing Out and Err.
  bool Run = true;
  int ExitCode = 0;
  QString Out;  // for standard output
  QString Err;  // for standard error
  bool Minimized = false;
  QString DataDir;  // as given; empty when not given
};

// Status for a command line Koravel does not understand.
constexpr int kUsageExitCode = 2;

// arguments[0] is the program, as in QCoreApplication::arguments().
TCommandLine ParseCommandLine(const QStringList& arguments);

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
