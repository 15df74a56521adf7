// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One reminder as one calendar object on the server, both ways.
//
// What a sync compares is the series a reminder stands for, not its next
// moment: the catch-up and an alarm move a repeating reminder's NextTime on
// without changing what it is, so they must not look like an edit. A
// reminder's key is its title, text, mode and the part of its moment the mode
// repeats (a daily one: the time of day; a monthly one: the day and time...);
// a once reminder that has rung is just "rung". A notice in advance and a
// repeat rule (the entry in Koravel-rules.json) are part of what it stands
// for; a rule stands with its text and start, whatever moment of it comes
// next, and a rule that has run out is a once reminder that has rung, as the
// catch-up leaves it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "calendar/repeatrule.h"
#include "exchange/ical.h"
#include "platform/datetime.h"
#include "store/datafile.h"

// The hash (32 hex digits) of a reminder's key, seen from now; notice: its
// notice in advance in minutes, 0 for none, and rule its repeat rule, an
// empty text for none (neither changes the hash of a reminder without them,
// so no such reminder goes up again for them).
QByteArray ReminderHash(const TReminderRecord& record, TDateTime now, int32_t notice = 0,
                        const TRepeatRule& rule = TRepeatRule());
bool HasRungOnce(const TReminderRecord& record, TDateTime now);
// Up to which moment ReminderHash of a reminder whose next moment is next
// keeps the value it has at now, whatever its mode, notice and rule: only the
// test for "rung" and a rule's end look at the time, and neither can turn
// while the moment is ahead. One overdue (no alarm here moved it on) gives
// now itself: it is left to a full sync. No end for a damaged moment.
TDateTime HashSteadyUntil(TDateTime next, TDateTime now);
// The same rule: text and start (to the second) alike.
bool SameRule(const TRepeatRule& a, const TRepeatRule& b);
// Whether the reminder's rule has no moment left from now on: its last moment
// is behind it, where the catch-up leaves it a once reminder that has rung.
bool RuleRunOut(const TReminderRecord& record, const TRepeatRule& rule, TDateTime now);

enum class TServerKind {
  Held,     // a reminder Koravel can hold: Record
  Rung,     // no longer rings: a one-time reminder rung elsewhere or acknowledged, a series ended
  Foreign,  // no alarm, or a rule the import cannot keep: left to the server
};

struct TServerItem {
  TServerKind Kind = TServerKind::Foreign;
  QString Uid;
  TReminderRecord Record{};   // Held: the reminder, with the id of its UID
  int32_t NoticeMinutes = 0;  // Held: its notice in advance, 0 none
  TRepeatRule Rule;           // Held: its rule beyond the modes, an empty text for none
  QString Reason;             // Foreign: why
};

// Reads one calendar object as the import reads it, rules and notices
// included. local: the reminder of the same UID here, whose bytes outside
// the texts and times are kept.
TServerItem ReadServerItem(const QByteArray& text, const TReminderRecord* local, TDateTime now,
                           const TExchangeZone& zone);

// The UID of the first event or to-do in the text; empty when there is none.
QString UidOfText(const QByteArray& text);

// A once reminder marked as rung: where the alarm moves it. With a rule, the
// reminder is one whose series ended (see RuleRunOut): a once reminder that
// has rung, as the catch-up leaves it.
TReminderRecord MarkedRung(const TReminderRecord& record, TDateTime now, const TRepeatRule& rule = TRepeatRule());

// The calendar object to PUT for a reminder with its notice in advance
// (minutes, 0 none) and its rule (an empty text for none), made by the
// export: server, its last copy on the server (empty for a new one), changed
// only in what Koravel holds (title, text, the times with DTSTART and RRULE,
// the alarm that leads and the one that is the notice), so that everything
// else on it survives. A once reminder that has rung, or one whose rule ran
// out, keeps its times and alarms, the alarms marked ACKNOWLEDGED.
QByteArray ItemForServer(const TReminderRecord& record, int32_t notice, const TRepeatRule& rule, const QString& uid,
                         const QByteArray& server, TDateTime now, const TExchangeZone& zone);
