// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One reminder as one calendar object on the server, both ways.
//
// What a sync compares is the series a reminder stands for, not its next
// moment: the catch-up and an alarm move a repeating reminder's NextTime on
// without changing what it is, so they must not look like an edit. A
// reminder's key is its title, text, mode and the part of its moment the mode
// repeats (a daily one: the time of day; a monthly one: the day and time...);
// a once reminder that has rung is just "rung". A notice in advance (the
// entry's minutes in Koravel-rules.json) is part of what it stands for.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "exchange/ical.h"
#include "platform/datetime.h"
#include "store/datafile.h"

// The hash (32 hex digits) of a reminder's key, seen from now; notice: its
// notice in advance in minutes, 0 for none (which leaves the hash as it was
// before notices were synced, so no reminder goes up again for them).
QByteArray ReminderHash(const TReminderRecord& record, TDateTime now, int32_t notice = 0);
bool HasRungOnce(const TReminderRecord& record, TDateTime now);

enum class TServerKind {
  Held,     // a reminder Koravel can hold: Record
  Rung,     // a one-time reminder that no longer rings (rung elsewhere, or acknowledged)
  Foreign,  // no alarm, or a rule our modes cannot keep: left to the server
};

struct TServerItem {
  TServerKind Kind = TServerKind::Foreign;
  QString Uid;
  TReminderRecord Record{};   // Held: the reminder, with the id of its UID
  int32_t NoticeMinutes = 0;  // Held: its notice in advance, 0 none
  QString Reason;             // Foreign: why
};

// Reads one calendar object. local: the reminder of the same UID here, whose
// bytes outside the texts and times are kept.
TServerItem ReadServerItem(const QByteArray& text, const TReminderRecord* local, TDateTime now,
                           const TExchangeZone& zone);

// The UID of the first event or to-do in the text; empty when there is none.
QString UidOfText(const QByteArray& text);

// A once reminder marked as rung: where the alarm moves it.
TReminderRecord MarkedRung(const TReminderRecord& record, TDateTime now);

// The calendar object to PUT for a reminder with its notice in advance
// (minutes, 0 none): server, its last copy on the server (empty for a new
// one), changed only in what Koravel holds (title, text, times, the alarm
// that leads and the one that is the notice), so that everything else on it
// survives. A once reminder that has rung keeps its alarms, marked
// ACKNOWLEDGED.
QByteArray ItemForServer(const TReminderRecord& record, int32_t notice, const QString& uid, const QByteArray& server,
                         TDateTime now, const TExchangeZone& zone);
