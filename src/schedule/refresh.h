// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rebuilding the reminder list from the data file, optionally catching up
// past-due reminders first: each one whose moment lies before the reference
// moment is moved on once by NextOccurrence, without an alarm, and the file is
// written once with all of them moved. A reminder whose moment is damaged (not
// a number, or outside years 1 to 9999) is never moved; its row says so.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"
#include "store/rulebook.h"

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
  TDateTime Due = 0;                // the moment it had
  TDateTime Next = 0;               // the moment it has now
  std::optional<TRepeatRule> Rule;  // the rule it repeats by, beyond its mode
};

// How many times a reminder the catch-up moved on came due from its moment
// up to end (not counted): by its rule when it has one.
int64_t TimesDue(const TCaughtUp& caught, TDateTime end);

// "仅此一次（" .. "每年提醒（" for modes 0 to 5, empty otherwise.
QString ModeText(int mode);
// A row's second column: the mode text, the moment as DateTimeToStr gives it,
// then "）"; "时间已损坏" in place of a damaged moment; nothing for a mode
// outside 0 to 5 whose moment is sound.
QString SecondColumnText(int32_t mode, TDateTime moment);

// A one-time reminder that has rung (HasRung): "已提醒（" and the moment it
// rang, then "）".
QString RungColumnText(TDateTime rangAt);

// The notification area's word on what rings next: "下一个提醒：交房租，明天
// 10:00:00" (今天, 明天, else the date); the earliest reminder due at or after
// now, a rung one-time reminder or a damaged moment never. Empty when nothing
// is due.
QString NextReminderText(const TDataImage& image, TDateTime now);

// How long until a reminder's moment comes, in milliseconds of real time:
// what a person waiting for it lives through. A reminder at 07:00, looked at
// at 23:00 on the night the clock is put forward, is 7 hours away, not the 8
// the clock's faces differ by. A moment the clock jumps over comes at the
// jump, when the tick rings it. Negative once the moment has passed; nothing
// for a damaged moment or a one-time reminder that has rung.
std::optional<int64_t> TimeLeftMs(int32_t mode, TDateTime next, TDateTime now);

// The list's column "还有" for that: whole units, cut down, never rounded
// up ("3 小时 20 分", "2 天 4 小时", "1 分"), "不到 1 分" in the last
// minute, "已到期" once past; empty when nothing is left to come.
QString TimeLeftText(std::optional<int64_t> msLeft);

// The second column of a row that repeats by a rule: the rule in words,
// then the moment in brackets ("工作日 07:30:00（2026-12-10 7:30:00）").
QString RuleColumnText(const TRepeatRule& rule, TDateTime moment);

// A moment can be formatted and moved when IsValidDateTime holds.
// The records of the image whose moment is damaged, by index.
std::vector<uint32_t> DamagedRecords(const TDataImage& image);

// The moment a reminder of the mode moves on to from the reference: its
// NextOccurrence, except that an hourly one passes over an hour the local
// clock jumps over in spring. A real hour after 01:59:50 the clock shows
// 03:59:50; 02:59:50 never comes, and would ring at the jump, seconds after.
TDateTime MoveOn(int32_t mode, TDateTime moment, TDateTime reference);

// Moves the record on from the reference: to its rule's first moment after
// the reference when it has a rule, else by MoveOn. A rule with no moment
// left leaves a once reminder that has rung (a hundred years on, as the
// once mode moves), whose entry no longer holds.
void MoveRecordOn(TReminderRecord& record, const TRuleBook& rules, TDateTime reference);

// Moves every past-due reminder of the image on from the reference moment,
// in the image only; damaged moments and modes outside 0 to 5 stay.
std::vector<TCaughtUp> CatchUp(TDataImage& image, TDateTime reference, const TRuleBook& rules = TRuleBook());

// A reminder with a rule whose moment is no moment of the rule was rung and
// moved on by its nearest mode by an older build. When that moment comes it
// does not ring: it moves on to the rule's first moment after the one that
// mode stepped from. True when the record was such a one (and is moved).
bool PutRuleRight(TReminderRecord& record, const TRuleBook& rules);

// Reads the data file (held exclusively) and the rules beside it, catches up
// when asked (the clock read once, or the reference handed in) and saves
// once if anything moved,
// then shows the records in the rows. A wrong signature shows no rows. Returns
// the image shown; every reminder moved is added to caughtUp when given.
//
// With saveFailure, a catch-up that cannot be saved (a full disk, a file we
// may read but not write) is no failure: the moves are only ahead of the
// next alarm's save. The caught-up image is shown and returned all the same,
// and saveFailure says why the file was not written.
//
// The rule file is read once; with rules, what was read is handed back too.
TDataImage RefreshList(TListRows& rows, TListBuffers& buffers, const QString& dataPath, const TClock& clock,
                       bool catchUp, std::optional<TDateTime> reference = std::nullopt,
                       std::vector<TCaughtUp>* caughtUp = nullptr, QString* saveFailure = nullptr,
                       TRuleBook* rules = nullptr);
