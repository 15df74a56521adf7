// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reminders as iCalendar (RFC 5545) text, both ways, through libical.
//
// Export: one VEVENT per reminder, its DTSTART the reminder's next moment in
// floating time (the wall-clock time the file keeps, in no zone: Koravel
// rings at 07:00 wherever the computer is), an RRULE that says what our
// calendar does, and one DISPLAY alarm at the start. A once reminder that has
// rung (moved a hundred years on) goes out at the moment it rang, without an
// alarm, so no calendar rings it again.
//
// Import: each VEVENT or VTODO with a DISPLAY or AUDIO alarm becomes the
// reminder that rings when that alarm would next ring. Its rule becomes one of
// our modes only when our calendar, stepped from that moment, rings at exactly
// the moments libical's own iterator gives; anything else is skipped with the
// reason. The same UID always lands on the same reminder: our own UIDs carry
// the id, any other UID's id is derived from it.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/datetime.h"
#include "store/datafile.h"
#include "store/rulebook.h"

// The UIDs reminders were imported with, by id; kept beside the data file.
using TUidMap = std::map<uint64_t, QString>;

// The UID a reminder goes out with: the one it came with, or "<id>@koravel".
QString ReminderUid(uint64_t id, const TUidMap& uids);
// The id a UID lands on: our own form gives its id back; any other UID the
// first eight bytes of its SHA-256 (never zero).
uint64_t IdForUid(const QString& uid);

// Where a reminder rings next, seen from now: its moment, or for one past
// due, where the catch-up would move it. A damaged moment or an unknown mode
// stays as it is.
TDateTime UpcomingMoment(const TReminderRecord& record, TDateTime now, const TRuleBook& rules = TRuleBook());
TDateTime UpcomingMoment(int32_t mode, TDateTime next, TDateTime now);
// The same for a reminder of the rule whose moment is next: the rule's first
// moment after now, or, the rule run out, a once reminder that has rung.
TDateTime UpcomingMoment(const TRepeatRule& rule, TDateTime next, TDateTime now);

// The wall-clock time of the computer: the zone's IANA name (the system's in
// the program, a fixed one in tests); UTC when empty or unknown.
struct TExchangeZone {
  QByteArray LocalZone;
};

// The calendar text (UTF-8, CR LF, folded) for every record present; records
// without an id are left out (give ids first). exported counts the VEVENTs.
// A reminder with a rule goes out with its RRULE and DTSTART as the rule
// has them.
QByteArray ExportCalendar(const TDataImage& image, const TUidMap& uids, TDateTime now, const TExchangeZone& zone,
                          int* exported = nullptr, const TRuleBook& rules = TRuleBook());

struct TImportSkip {
  QString Title;
  QString Reason;
};

struct TImportReport {
  int Added = 0;
  int Updated = 0;
  int Unchanged = 0;
  // Characters of titles and texts that GBK cannot hold, saved as "?".
  int Replaced = 0;
  std::vector<TImportSkip> Skipped;
  // Not iCalendar at all; nothing was imported.
  QString Error;
  int Imported() const { return Added + Updated + Unchanged; }
};

// Adds or updates the image's records from the calendar text and notes the
// UIDs of our own form's strangers in uids. The image is changed only when
// Error stays empty.
// With rules, a rule that none of our modes expresses becomes the
// reminder's rule (its entry put there) when our rule engine rings at the
// moments libical's iterator gives for the alarm; without, it is skipped.
TImportReport ImportCalendar(const QByteArray& text, TDataImage& image, TUidMap& uids, TDateTime now,
                             const TExchangeZone& zone, TRuleBook* rules = nullptr);
// The same; byIterator steps every rule by libical's iterator, also the
// plain ones that ImportCalendar counts out itself: the two must agree.
TImportReport ImportCalendarStepwise(const QByteArray& text, TDataImage& image, TUidMap& uids, TDateTime now,
                                     const TExchangeZone& zone, TRuleBook* rules, bool byIterator);

// "已导入 N 条提醒", then one line per skipped component (title: reason).
QString ImportSummary(const TImportReport& report);
