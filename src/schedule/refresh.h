// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rebuilding the reminder list from the data file, optionally catching up
// past-due reminders: each one whose moment lies before the reference moment
// is moved on once by NextOccurrence and written back, without an alarm.

#include <QByteArray>
#include <optional>
#include <vector>

#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"

// The main window's record and header buffers, which the refresh, the tick
// and the deletion all reuse.
struct TListBuffers {
  TDataHeader FHeader{};
  TReminderRecord FRecord{};
};

// A reminder the catch-up moved on: its moment came while nobody rang it.
struct TCaughtUp {
  uint32_t Index = 0;
  QByteArray Title;  // GBK
  int32_t Mode = rmOnce;
  TDateTime Due = 0;   // the moment it had
  TDateTime Next = 0;  // the moment it has now
};

// "仅此一次（" .. "每年提醒（" for modes 0 to 5, empty otherwise.
QString ModeText(int mode);

// With catchUp, past-due reminders are moved on. Without a reference the
// catch-up reads the clock once per record; the alarm tick hands in its own
// reading so that nothing due in a second it has not examined yet is moved on.
// Every reminder moved on is added to caughtUp when one is given.
void RefreshList(TListRows& rows, TListBuffers& buffers, const QString& dataPath, const TClock& clock, bool catchUp,
                 std::optional<TDateTime> reference = std::nullopt, std::vector<TCaughtUp>* caughtUp = nullptr);
