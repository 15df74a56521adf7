// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What scripts and the main window's 导出…/导入… do to the data folder without
// a window: add, list, delete, export and import. Each changes the data file
// only through ChangeDataFile (its lock and the atomic save), so it may run
// while the program runs; the program's file watch sees the change.
//
// The UIDs reminders were imported with live in Koravel-uids.json beside the
// data file ({"<id>": "<UID>"}), saved whole like the snoozes. It is written
// before the data file and only ever gains entries for ids the data file
// holds or is about to hold; entries of ids the file no longer holds are
// dropped at the next write.

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

#include "exchange/ical.h"
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "store/recordid.h"

struct TExchangeContext {
  TDataDir Dir;
  const TClock& Clock;
  TExchangeZone Zone;
  TIdSource Ids;
  // Called when the data file is held by the running program for a moment
  // (its save): waits a little and says whether to try again. None: fail at
  // once with the open error.
  std::function<bool()> WaitForLock = nullptr;
};

// Waits in steps of 50 ms until limit has passed in all.
std::function<bool()> LockWaitFor(std::chrono::milliseconds limit);

// The file of imported UIDs.
QString UidFilePath(const TDataDir& dir);
TUidMap LoadUids(const QString& path);
void SaveUids(const QString& path, const TUidMap& uids);

// Exports every reminder, giving ids (in one save) to those without. Returns
// how many went out. Raises the platform errors of the files.
int ExportFile(const TExchangeContext& context, const QString& icsPath);
// Imports the file into the data file in one save, or changes nothing when
// the report has an Error. Raises the platform errors of the files.
TImportReport ImportFile(const TExchangeContext& context, const QString& icsPath);

// A command's outcome: the exit status and what goes to standard output (as
// UTF-8 bytes, composed that way: a list of many reminders is printed
// without a second pass) and standard error.
struct TActionResult {
  int ExitCode = 0;
  QByteArray Out;
  QString Err;
};

// "once" .. "yearly"; empty for a mode outside 0 to 5.
QString RepeatName(int mode);

TActionResult AddAction(const TExchangeContext& context, const QString& title, const QString& at, const QString& repeat,
                        const QString& text, int noticeMinutes = 0);
TActionResult ListAction(const TExchangeContext& context, bool json);
TActionResult DeleteAction(const TExchangeContext& context, const QString& uid);
TActionResult ExportAction(const TExchangeContext& context, const QString& icsPath);
TActionResult ImportAction(const TExchangeContext& context, const QString& icsPath);
