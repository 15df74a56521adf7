#pragma once
// Saving a reminder from the editor's values: add appends a record and raises
// Count, edit rewrites the record at its index in place.
//
// SetTime keeps what the user entered ("MMDDhhnnss"); NextTime is that moment
// in the current year, moved on once by its mode when it lies before now.
// Everything that can fail is composed before the first write, and an add
// writes the record before it raises Count, so a failed or interrupted save
// never leaves Count pointing past the records.

#include <QByteArray>
#include <QString>

#include "platform/datetime.h"
#include "store/datafile.h"

struct TReminderInput {
  int OpenMode = 0;   // 0 add, 1 edit
  int EditIndex = 0;  // edit mode only
  QByteArray Title;   // GBK, at most 31 bytes
  int Mode = rmOnce;
  // The spin fields' texts, one or two digits, "05" kept as it is.
  QString Month, Day, Hour, Minute, Second;
  QByteArray Content;  // GBK, at most 255 bytes
};

constexpr int kMaxTitleBytes = 31;
constexpr int kMaxContentBytes = 255;

// record and header are the editor's own buffers: in edit mode record holds
// the stored record, whose bytes behind the new texts are kept.
void SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock);
