// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Saving a reminder from the editor's values: add appends a record and raises
// Count, edit rewrites the record at its index in place.
//
// SetTime keeps what the user entered ("MMDDhhnnss"); NextTime is that moment
// in the current year, or its FirstOccurrence after now when it lies before
// (a one-time reminder: the same moment next year).
// The record and the header are composed in the file's image and the image is
// saved whole, so a failed or interrupted save leaves the file as it was.

#include <QByteArray>
#include <QString>

#include "calendar/repeatrule.h"
#include "calendar/settime.h"
#include "platform/datetime.h"
#include "store/datafile.h"
#include "store/recordid.h"
#include "store/recordtext.h"

// What the editor was opened for; the values are those the old forms stored.
enum TOpenMode : int32_t { omAdd = 0, omEdit = 1 };

struct TReminderInput {
  TOpenMode OpenMode = omAdd;
  int EditIndex = 0;  // omEdit only
  QByteArray Title;   // GBK, at most 31 bytes
  int Mode = rmOnce;
  // The spin fields' texts, one or two digits, "05" kept as it is.
  TSetTimeFields SetTime;
  QByteArray Content;  // GBK, at most 255 bytes, line breaks CR LF
  // A repeat rule beyond the modes (Mode is then ignored: the record gets the
  // rule's nearest); it starts at the entered moment of this year.
  QByteArray Rule;
  // A notice this many minutes before each moment; 0 none.
  int32_t NoticeMinutes = 0;
};

// The NextTime a save at the clock's now gives a reminder of the mode set to
// these fields: the editor names its weekday before the save. Raises the
// date error for a day the month lacks.
TDateTime FirstAlarmMoment(int mode, const TSetTimeFields& fields, const TClock& clock);

// Said when a rule has no moment left from now (its COUNT or UNTIL is past).
QString RuleEndedText();

// record and header are the editor's own buffers: in edit mode record holds
// the stored record, whose bytes behind the new texts are kept. When the file
// no longer holds that record at EditIndex (another program changed the file
// since it was read), nothing is written and the result is false.
//
// A reminder with a rule or a notice gets an id from ids when it has none,
// and its entry in the rule file beside the data file (saved first); a
// reminder saved without either loses the entry it had. Without rules and
// notices the rule file is neither read into the record nor written.
bool SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock, const TIdSource& ids = RandomId);

// Puts a record back at index (behind the last record when the file holds
// fewer), later records moving up one place and Count rising by one, in one
// save. Returns the index it went to.
uint32_t InsertRecord(const QString& dataPath, uint32_t index, const TReminderRecord& record);
