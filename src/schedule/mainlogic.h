#pragma once
// The main window's logic, written against the seams so that it runs without
// windows: start-up, the list refresh, the alarm tick, deleting and the
// content pane's read.

#include <cstdint>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/refresh.h"
#include "schedule/seams.h"

class TMainLogic : public TListBuffers {
 public:
  TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir);

  const TDataDir& Dir() const { return FDir; }

  // The first show: existence test, then the refresh with catch-up or a new
  // file. An error is shown in the error box; returns whether Timer1 may run.
  bool StartUp();
  // With FAdvanceOnLoad as it stands.
  void RefreshList();
  // One tick of Timer1. Errors are shown in the error box; returns false when
  // the timer must stop (a wrong signature, once its box is closed).
  bool Timer1Timer();
  // Asks, then deletes the selected reminder; errors are raised.
  void DeleteSelected(bool toArchive);
  // The content of record row, read with the file opened read only; raises.
  QByteArray ReadContent(int row);

 private:
  TListRows& FRows;
  TAlarmOpener& FAlarms;
  TMessageBoxes& FBoxes;
  const TClock& FClock;
  TDataDir FDir;
  int64_t FLastSecond = 0;    // the last second the tick examined
  bool FTickBoxOpen = false;  // a box raised by a tick is open
};
