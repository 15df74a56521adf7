// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's logic, written against the seams so that it runs without
// windows: start-up, the list refresh, the alarm tick, deleting and the
// content pane's read. The window gathers what its widgets hold, calls one of
// these and shows the result.

#include <QByteArray>
#include <cstdint>
#include <vector>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/refresh.h"
#include "schedule/seams.h"
#include "store/datafile.h"

class TMainLogic {
 public:
  TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir);

  // The first show: existence test, then the refresh with catch-up or a new
  // file. An error is shown in the error box; returns whether the tick may run.
  bool StartUp();
  // The reminders the start-up catch-up moved on: they came due while the
  // program was not running.
  const std::vector<TCaughtUp>& MissedAtStartUp() const { return FMissedAtStartUp; }
  // Rebuilds the list; with catchUp, past-due reminders are moved on first.
  void RefreshList(bool catchUp);
  // One tick of the alarm timer: rings every reminder due in a second not yet
  // examined. Errors are shown in the error box; returns false when the timer
  // must stop (a wrong signature, once its box is closed).
  bool Tick();
  // Asks, then deletes the selected reminder; errors are raised.
  void DeleteSelected(bool toArchive);
  // The content of record row, read with the file opened read only; raises.
  QByteArray ReadContent(int row);
  // The header and the record the last operation read or wrote.
  const TListBuffers& Buffers() const { return FBuffers; }

 private:
  // The seconds a tick examines: after < second <= upTo.
  struct TSecondWindow {
    int64_t After;
    int64_t UpTo;
    bool Contains(int64_t second) const { return second > After && second <= UpTo; }
  };
  // Everything after the last examined second, so a late tick or a busy
  // machine never drops an alarm; after the clock was set back, only now.
  TSecondWindow ExaminedWindow(int64_t nowSecond);
  // Opens the popup of record index, moves it on from now in the image,
  // saves the image and refreshes the list with catch-up.
  void Ring(TDataImage& image, uint32_t index, TDateTime now);

  TListRows& FRows;
  TAlarmOpener& FAlarms;
  TMessageBoxes& FBoxes;
  const TClock& FClock;
  TDataDir FDir;
  TListBuffers FBuffers;
  std::vector<TCaughtUp> FMissedAtStartUp;
  int64_t FLastSecond = 0;    // the last second the tick examined
  bool FTickBoxOpen = false;  // a box raised by a tick is open
};
