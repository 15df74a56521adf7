// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordid.h"

#include <QRandomGenerator>
#include <unordered_set>

namespace {

// Behind "MMDDhhnnss" and its zero.
constexpr size_t kHighOffset = 11;
constexpr size_t kLowBytes = sizeof(TReminderRecord::Reserved);
constexpr size_t kHighBytes = sizeof(TReminderRecord::SetTime) - kHighOffset;
static_assert(kLowBytes + kHighBytes == sizeof(uint64_t));
static_assert(offsetof(TReminderRecord, SetTime) + kHighOffset == 51);

}  // namespace

// The id is read little-endian: Reserved[0..2] give bits 0..23 and SetTime[11..15] bits 24..63.
// The cast to uint8_t before widening keeps a negative char from spreading ones into the higher
// bits.
uint64_t RecordId(const TReminderRecord& record) {
  uint64_t id = 0;
  for (size_t i = 0; i < kLowBytes; ++i) id |= uint64_t(record.Reserved[i]) << (8 * i);
  for (size_t i = 0; i < kHighBytes; ++i)
    id |= uint64_t(uint8_t(record.SetTime[kHighOffset + i])) << (8 * (kLowBytes + i));
  return id;
}

// Writes the same bytes in the same order as RecordId reads them, so reading back gives id; no
// other byte of the record changes.
void SetRecordId(TReminderRecord& record, uint64_t id) {
  for (size_t i = 0; i < kLowBytes; ++i) record.Reserved[i] = uint8_t(id >> (8 * i));
  for (size_t i = 0; i < kHighBytes; ++i) record.SetTime[kHighOffset + i] = char(uint8_t(id >> (8 * (kLowBytes + i))));
}

uint64_t RandomId() {
  return QRandomGenerator::system()->generate64();
}

namespace {

std::unordered_set<uint64_t> IdsOf(const TDataImage& image) {
  std::unordered_set<uint64_t> ids;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) ids.insert(RecordId(ReadRecord(image, i)));
  return ids;
}

// Loops until the source gives a nonzero id not in taken, so a source that only repeats taken ids
// or zero never returns.
uint64_t Fresh(const std::unordered_set<uint64_t>& taken, const TIdSource& source) {
  for (;;) {
    const uint64_t id = source();
    if (id != 0 && !taken.count(id)) return id;
  }
}

}  // namespace

uint64_t NewId(const TDataImage& image, const TIdSource& source) {
  return Fresh(IdsOf(image), source);
}

// Each new id joins taken at once, so two records given ids in one pass never share one; records
// that already have an id keep it.
bool GiveIds(TDataImage& image, const TIdSource& source) {
  std::unordered_set<uint64_t> taken = IdsOf(image);
  bool given = false;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) {
    TReminderRecord record = ReadRecord(image, i);
    if (RecordId(record) != 0) continue;
    const uint64_t id = Fresh(taken, source);
    taken.insert(id);
    SetRecordId(record, id);
    WriteRecord(image, i, record);
    given = true;
  }
  return given;
}

int64_t FindRecordById(const TDataImage& image, uint64_t id) {
  // Records without an id all read as zero, so zero names no single record.
  if (id == 0) return -1;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i)
    if (RecordId(ReadRecord(image, i)) == id) return i;
  return -1;
}

QString IdText(uint64_t id) {
  // Digit by digit: an export of ten thousand reminders writes as many.
  QString text(16, Qt::Uninitialized);
  // Fills from the last digit with the lowest nibble, padding with zeros: 0x1f gives
  // "000000000000001f".
  for (qsizetype i = 15; i >= 0; --i, id >>= 4) text[i] = QLatin1Char("0123456789abcdef"[id & 0xF]);
  return text;
}

// Only exactly sixteen lower-case hex digits pass, the one form IdText writes; "0000000000000000"
// parses to zero, the same as a refused text.
uint64_t ParseIdText(const QString& text) {
  if (text.size() != 16) return 0;
  for (const QChar c : text)
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return 0;
  bool ok = false;
  const uint64_t id = text.toULongLong(&ok, 16);
  return ok ? id : 0;
}
