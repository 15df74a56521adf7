// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window's logic, written against the seams so that it runs without
// windows: start-up, the list refresh, the alarm tick, deleting and the
// content pane's read. The window gathers what its widgets hold, calls one of
// these and shows the result.
//
// The tick keeps the data file's image in memory and reads the file again
// only when the file system says it changed. It behaves exactly as a tick run
// once a second would: every second after the last one examined rings what
// falls due in it, a clock set back examines only the present second, a change
// of the file counts from the tick after it. It only needs to run when
// something can happen, so it says when that is (NextWake).

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "platform/filestream.h"
#include "schedule/refresh.h"
#include "schedule/seams.h"
#include "store/datafile.h"

class TMainLogic {
 public:
  TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir);
  // A ring whose save still waits is saved now, without the list.
  ~TMainLogic();
  TMainLogic(const TMainLogic&) = delete;
  TMainLogic& operator=(const TMainLogic&) = delete;

  // The first show: existence test, then the refresh with catch-up or a new
  // file. An error is shown in the error box; returns whether the tick may run.
  // A catch-up that cannot be saved does not stop the tick: the moves stay
  // in memory and are saved with the next change, and ShowFileNotes says why.
  // What the file holds that a person should know of (damaged moments, a
  // Count beyond the records) waits for ShowFileNotes, so that the tick can
  // run first.
  bool StartUp();
  // A notice in advance whose moment passed while the program was not
  // running is shown by the start-up while its reminder is still ahead,
  // saying the time truly left.
  //
  // The reminders the start-up catch-up moved on: they came due while the
  // program was not running.
  const std::vector<TCaughtUp>& MissedAtStartUp() const { return FMissedAtStartUp; }
  // Shows, once each, what the last refreshes found wrong in the file.
  void ShowFileNotes();
  // Rebuilds the list; with catchUp, past-due reminders are moved on first.
  void RefreshList(bool catchUp);
  // One tick of the alarm timer: rings every reminder due in a second not yet
  // examined. Errors are shown in the error box, one box at a time; returns
  // false when the timer must stop (a wrong signature, once its box is closed).
  bool Tick();
  // The moves of the last ring are saved once its popups are on the screen
  // (TAlarmOpener::WhenShown), so that the save and the list's refresh never
  // hold up their first paint. A crash before then leaves the file as it was
  // before the ring: the next start moves those reminders on and lists them
  // as missed. Every operation on the file saves a waiting ring first; this
  // does it now. A save that fails is said as the tick's.
  void SaveRing();
  bool RingSaveWaits() const { return FRingToSave.has_value(); }
  // Told after a ring's save that waited, once the list shows it: what rings
  // next may have moved.
  std::function<void()> OnRingSaved;
  // When the tick must run next: just after the turn of the second in which
  // the next reminder or notice in advance falls due, of the next second when the file may have
  // changed, a tick failed or the file's signature is wrong, or nothing while
  // nothing can fall due.
  std::optional<TDateTime> NextWake() const;
  // Just after the turn of the second in which the next reminder falls due;
  // nothing while none is known to.
  std::optional<TDateTime> NextDue() const;
  // The data file or its folder changed, or may have: the tick after the
  // next turn of a second looks at the file again.
  void FileMayHaveChanged();
  // The clock was set: the tick after the next turn of a second finds out
  // where it stands now.
  void ClockMayHaveChanged();
  // Asks, then deletes the selected reminder; errors are raised.
  void DeleteSelected(bool toArchive);
  // The last reminder deleted while the program runs, to be put back.
  bool CanUndoDelete() const { return FLastDeleted.has_value(); }
  // Puts the last deleted reminder back at its place (moved on as the
  // catch-up would when its moment passed meanwhile) and selects it.
  void UndoDelete();
  // Whether a one-time reminder that has rung is in the list.
  bool HasRungReminders() const;
  // How many one-time reminders have rung; they are removed, archived first
  // with toArchive. A failed archive is said and removes nothing.
  int RungCount() const;
  void ClearRung(bool toArchive);
  // The notification area's word on what rings next; empty when nothing does.
  QString NextReminderText() const;
  // Whether the file still holds row's record as the list shows it; when it
  // does not, the list is rebuilt and ListChangedText is said. An operation on
  // a row asks before it starts; it checks again under the file's lock.
  bool RowStillShown(int row);
  // The record of row as the list shows it.
  TReminderRecord ShownRecord(int row) const;
  // Rebuilds the list after another program changed the file under an
  // operation, and says so.
  void ListChanged();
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
  // Rings the reminders of the image due in the window: every popup first,
  // then all of them moved on from now, the rest caught up, one save under
  // the file's lock and one refresh of the list. Returns why the save failed
  // (the moves then stay in memory), or nothing.
  void Ring(const std::vector<uint32_t>& due, TDateTime now);
  // The moves of the ring that waits, under the file's lock; returns why the
  // save failed (the moves then stay in memory), or nothing.
  QString SaveRingMoves();
  // Takes an image the program has just read or written as the tick's own.
  void AdoptImage(const TDataImage& image, std::optional<TRuleBook> rules = std::nullopt);
  // The ticks up to second upTo looked at the image held so far.
  void NoteSecondsSeen(int64_t upTo);
  // Shows the image in the list, the selection staying on the same reminder
  // where the image still holds it.
  void ShowKeepingSelection(const TDataImage& image);
  // The first second after FLastSecond in which a reminder of the image
  // falls due, and likewise a notice in advance; and which reminders have a
  // damaged moment.
  void FindEarliestDue();
  // Shows the notices of the window whose reminders are still ahead.
  void OpenNotices(const TSecondWindow& window, int64_t nowSecond);
  // Notes what a person should know of the image just kept.
  void NoteFile();
  // Remembers a catch-up that could not be saved (empty: it was, or there
  // was nothing to save), to be said once and saved with the next change.
  void NoteSaveFailure(const QString& failure);

  TListRows& FRows;
  TAlarmOpener& FAlarms;
  TMessageBoxes& FBoxes;
  const TClock& FClock;
  TDataDir FDir;
  TListBuffers FBuffers;
  std::vector<TCaughtUp> FMissedAtStartUp;
  struct TDeleted {
    TReminderRecord Record;
    uint32_t Index = 0;
  };
  std::optional<TDeleted> FLastDeleted;

  // The tick's copy of the data file, and what the file system said of the
  // file when it was read or written.
  TDataImage FImage;
  TDataImage FShown;  // what the list shows
  TRuleBook FRules;   // the rules beside FImage
  std::optional<TFileStamp> FStamp;
  bool FHaveImage = false;
  bool FChangePending = false;             // a watcher saw a change: look at the next turn of a second
  bool FTickFailed = false;                // the last tick met an error: try again each second
  int64_t FLastSecond = 0;                 // the last second the tick examined
  std::optional<int64_t> FEarliestDue;     // after FLastSecond, in FImage
  std::vector<uint32_t> FEarliestRecords;  // the records due in that second
  std::optional<int64_t> FEarliestNotice;  // after FLastSecond, in FImage
  std::vector<uint32_t> FNoticeRecords;    // the records with a notice in advance
  std::vector<uint32_t> FDamaged;          // in FImage
  bool FSignatureWrong = false;            // FImage is no data file: the next tick says so

  // A ring whose moves are not saved yet: the records as they were due and
  // as they move on, from the tick's reading of the clock.
  struct TRingToSave {
    std::vector<uint32_t> Due;
    std::vector<TReminderRecord> Rung, After;
    TDateTime Now = 0;
  };
  std::optional<TRingToSave> FRingToSave;
  // Gone with this object, so a popup's late call to save finds nothing to do.
  std::shared_ptr<const bool> FAlive = std::make_shared<const bool>(true);

  bool FSavePending = false;  // the image holds catch-up moves the file does not
  QString FSaveFailure;       // why that save failed, not shown yet

  bool FTickBoxOpen = false;  // a box raised by a tick is open
  bool FDeferNotes = false;   // notes wait for ShowFileNotes
  QStringList FNotes;         // found, not shown yet
  std::set<QString> FShownNotes;
};

// When a tick for a second runs: kJustAfterTurnMs after its turn.
TDateTime JustAfterTurnOf(int64_t second);

// Said when the list was older than the file an operation on a row met.
QString ListChangedText();
