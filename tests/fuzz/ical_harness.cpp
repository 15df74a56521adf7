// SPDX-License-Identifier: GPL-3.0-or-later
#include "ical_harness.h"

#include <QByteArray>
#include <unordered_set>

#include "calendar/calendar.h"
#include "exchange/ical.h"
#include "store/recordid.h"
#include "testutil.h"

namespace {

// Builds the data file every import starts from: three daily reminders with the ids 0x100, 0x101
// and 0x102. The checks below rely on this, since records 0 to 2 are the stored ones and any
// record from index 3 on came from the import.
TDataImage Stored() {
  std::vector<TReminderRecord> records;
  for (int i = 0; i < 3; ++i) {
    records.push_back(MakeRecord("kept " + QByteArray::number(i), rmDaily, "0616080000",
                                 QStringLiteral("2026-06-16 08:00:00"), "text"));
    SetRecordId(records.back(), 0x100 + uint64_t(i));
  }
  return TDataImage(MakeDataFile(records));
}

// Returns true only when a zero byte lies within the first size bytes, so the text ends inside its
// slot; an 11-byte SetTime slot with no zero in it gives false.
bool Fits(const char* slot, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (slot[i] == 0) return true;
  return false;
}

}  // namespace

// Imports the bytes into a copy of the stored file at a fixed moment and zone, then checks the
// rules one after another and returns the description of the first that fails.
const char* ImportOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const TExchangeZone zone{QByteArrayLiteral("Europe/Berlin")};
  const TDataImage before = Stored();
  TDataImage image = before;
  TUidMap uids;
  const TImportReport report = ImportCalendar(text, image, uids, now, zone);
  // A refused import counts as kept rules only when the bytes equal those from before the call.
  if (!report.Error.isEmpty()) return image.Bytes() == before.Bytes() ? nullptr : "a refused import changed the file";
  const TDataHeader header = ReadHeader(image);
  if (!CheckSignature(header)) return "the signature is gone";
  // Each record takes 320 bytes after an 8-byte header, so with the 3 stored reminders and 2
  // added, Count is 5 and the file holds 8 + 1600 = 1608 bytes.
  if (image.RecordsPresent() != header.Count || image.Bytes().size() != 8 + 320 * qsizetype(header.Count))
    return "Count and the records disagree";
  if (header.Count != 3 + uint32_t(report.Added)) return "Count is not what was added";
  std::unordered_set<uint64_t> ids;
  for (uint32_t i = 0; i < header.Count; ++i) {
    const TReminderRecord r = ReadRecord(image, i);
    if (RecordId(r) == 0 || !ids.insert(RecordId(r)).second) return "a record without an id of its own";
    if (!Fits(r.Title, sizeof r.Title) || !Fits(r.Content, sizeof r.Content) || !Fits(r.SetTime, 11))
      return "a text that does not fit its slot";
    if (!IsKnownMode(r.Mode)) return "a mode outside 0 to 5";
    // Only the imported records must lie at or after now; the stored ones carry their own moment.
    if (i >= 3 && r.NextTime < now) return "an imported moment in the past";
  }
  for (uint32_t i = 0; i < 3; ++i)
    if (RecordId(ReadRecord(image, i)) != 0x100 + i) return "a stored reminder lost its place or id";
  // The second import reuses the image and the uid map the first one filled, so every reminder it
  // added must be recognized there.
  const TImportReport again = ImportCalendar(text, image, uids, now, zone);
  if (again.Added != 0) return "the same file added reminders a second time";
  return nullptr;
}
