// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line: --help, --version, --minimized and --data-dir DIR, and
// the actions that change or read the data folder without a window (--add,
// --list, --delete, --export, --import, --sync). Read before anything else happens,
// so that a wrong option changes nothing, not even a running copy's window,
// and needs no display. Qt's own options (-platform, -style, ...) are let
// through for the application object to take.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>

// What the program is to do without a window; None starts the window.
enum class TCommandAction { None, Add, List, Delete, Export, Import, Sync };

struct TCommandLine {
  // False: the program ends at once with ExitCode, after printing Out and Err.
  bool Run = true;
  QString Program;  // the name its messages start with
  int ExitCode = 0;
  QByteArray Out;  // for standard output, in UTF-8
  QString Err;  // for standard error
  bool Minimized = false;
  QString DataDir;  // as given; empty when not given
  TCommandAction Action = TCommandAction::None;
  QString Title, At, Repeat, Text;  // --add
  int NoticeMinutes = 0;            // --add --notice: minutes before each moment
  bool Json = false;                // --list
  QString Uid;                      // --delete
  QString File;                     // --export, --import
};

// Status for a command line Koravel does not understand.
constexpr int kUsageExitCode = 2;

// arguments[0] is the program, as in QCoreApplication::arguments().
TCommandLine ParseCommandLine(const QStringList& arguments);

// Runs an action that needs no window on the data folder the command line
// names (or the usual one), with the system's clock and zone, waiting up to
// kActionLockWait for a data file the running program holds. Needs a
// QCoreApplication. Prints nothing: Out and Err say what to print, an
// error's lines starting with the program's name as the usage errors do.
constexpr std::chrono::milliseconds kActionLockWait{2000};
TCommandLine RunCommandAction(const TCommandLine& commandLine);

// The one line a window start without any display says, and its status;
// empty when there is a display, a Wayland socket or a platform named with
// QT_QPA_PLATFORM or -platform, for Qt to try.
QString NoDisplayMessage(const QStringList& arguments, const QString& display, const QString& waylandDisplay,
                         const QString& qpaPlatform);
constexpr int kNoDisplayExitCode = 1;
