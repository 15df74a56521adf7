// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The data file "Vesk.Dat": an 8-byte header and fixed 320-byte records,
// little-endian, in the order of the list's rows.
//
//   header  0..3 Count (uint32)   4..7 Signature "V" "Q" 0 reserved
//   record  0 Title[32]  32 Active  33 reserved[3]  36 Mode (int32)
//           40 SetTime[16] ("MMDDhhnnss" and a zero)  56 NextTime (double)
//           64 Content[256]
// Record i starts at 8 + i * 320. Text slots are zero-terminated GBK; a slot
// without a zero is taken whole and never read past.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "calendar/calendar.h"
#include "platform/datetime.h"
#include "platform/errors.h"
#include "platform/filestream.h"

#pragma pack(push, 1)
struct TDataHeader {
  uint32_t Count;
  uint8_t Signature[4];
};

struct TReminderRecord {
  char Title[32];
  uint8_t Active;
  uint8_t Reserved[3];
  int32_t Mode;
  char SetTime[16];
  double NextTime;
  char Content[256];
};
#pragma pack(pop)

static_assert(sizeof(TDataHeader) == 8);
static_assert(offsetof(TDataHeader, Count) == 0);
static_assert(offsetof(TDataHeader, Signature) == 4);
static_assert(sizeof(TReminderRecord) == 320);
static_assert(offsetof(TReminderRecord, Title) == 0);
static_assert(offsetof(TReminderRecord, Active) == 32);
static_assert(offsetof(TReminderRecord, Reserved) == 33);
static_assert(offsetof(TReminderRecord, Mode) == 36);
static_assert(offsetof(TReminderRecord, SetTime) == 40);
static_assert(offsetof(TReminderRecord, NextTime) == 56);
static_assert(offsetof(TReminderRecord, Content) == 64);
static_assert(sizeof(double) == 8);

constexpr uint32_t kHeaderSize = sizeof(TDataHeader);
constexpr uint32_t kRecordSize = sizeof(TReminderRecord);

// Where record index starts, 8 + index * 320, in 64 bits so that a damaged
// Count cannot wrap around; where Count records end is RecordStart(Count).
int64_t RecordStart(uint32_t index);

// The text of a slot up to its first zero byte, or the whole slot.
QByteArrayView SlotView(const char* slot, size_t slotSize);
template <size_t N>
QByteArrayView SlotView(const char (&slot)[N]) {
  return SlotView(slot, N);
}
// The same for a slot's bytes already copied out.
inline QByteArrayView SlotView(QByteArrayView slot) {
  return SlotView(slot.data(), size_t(slot.size()));
}
// The same, copied.
template <size_t N>
QByteArray SlotText(const char (&slot)[N]) {
  return SlotView(slot, N).toByteArray();
}
// Copies the text and its terminating zero into the slot, leaving the bytes
// after the zero as they were. The text must be shorter than the slot.
void SetSlotText(char* slot, size_t slotSize, const QByteArray& text);
template <size_t N>
void SetSlotText(char (&slot)[N], const QByteArray& text) {
  SetSlotText(slot, N, text);
}

// "V", "Q", zero; the fourth byte is never looked at.
bool CheckSignature(const TDataHeader& header);

// True when a file (not a directory) exists at the path.
bool DataFileExists(const QString& path);
// Creates the file anew holding the header alone: Count 0, "VQ", 0, 0. It is
// written whole beside the path and renamed into place, so a failed creation
// leaves no file rather than an empty one.
TDataHeader CreateDataFile(const QString& path);

TReminderRecord ReadRecord(TFileStream& file, uint32_t index);
// The same into a buffer the caller keeps.
void ReadRecord(TFileStream& file, uint32_t index, TReminderRecord& record);

// The data file in memory: the header, the records Count names as far as
// the file holds them, and a short tail after them. The same reads and writes
// work on it; writing past its end lengthens it, reading past it raises the
// read error. A file far longer than its Count needs is read only as far as
// Count says: its long tail stays in the file, neither read nor rewritten.
class TDataImage {
 public:
  TDataImage() = default;
  // A whole file's bytes.
  explicit TDataImage(QByteArray bytes);
  const QByteArray& Bytes() const { return FBytes; }
  // The size the file has, or is to have when the image is saved.
  int64_t FileSize() const { return FFileSize; }
  // The file goes on beyond Bytes(): it can only be written in place.
  bool HasLongTail() const { return FFileSize > FBytes.size(); }
  // How many of the records Count names are wholly here.
  uint32_t RecordsPresent() const;
  // Most of the records read are empty (no title, no moment: zero bytes, as
  // a hole in a file reads), and too many of them to be a few left by an
  // older build: the file is damaged. Its reading stopped early, and it is
  // never written (EDamagedDataFile), so that nothing of it is lost.
  bool LooksDamaged() const { return FLooksDamaged; }
  // How many of the records read are empty.
  uint32_t EmptyRecords() const { return FEmpty; }

 private:
  // Counts the empty records among those read since the last count.
  void CountEmpty();
  friend TDataImage ReadDataImage(TFileStream&);
  friend TDataHeader ReadHeader(const TDataImage&);
  friend void WriteHeader(TDataImage&, const TDataHeader&);
  friend TReminderRecord ReadRecord(const TDataImage&, uint32_t);
  friend TDateTime ReadNextTime(const TDataImage&, uint32_t);
  friend void WriteRecord(TDataImage&, uint32_t, const TReminderRecord&);
  friend void CutFile(TDataImage&, int64_t);
  QByteArray FBytes;
  int64_t FFileSize = 0;
  uint32_t FCounted = 0, FEmpty = 0;
  bool FLooksDamaged = false;
};

// Raised instead of writing an image that LooksDamaged; says what was found.
class EDamagedDataFile : public EPlatformError {
 public:
  explicit EDamagedDataFile(const TDataImage& image);
};

// Reads the image from an open stream: the header, then only as far as Count
// says, and no further once what was read LooksDamaged.
TDataImage ReadDataImage(TFileStream& file);
// The same, the file opened readers-only and closed before return.
TDataImage LoadDataImage(const QString& path);
// The one way the data file is written: the whole image through the atomic
// save (SaveFileImage), or in place when the file has a long tail.
void SaveDataImage(const QString& path, const TDataImage& image);
// The same for a file held through a read-write, exclusive stream; with
// written, the stamp of the file as saved (see SaveFileImage).
void SaveDataImage(TFileStream& held, const TDataImage& image, TFileStamp* written = nullptr);
TDataHeader ReadHeader(const TDataImage& image);
void WriteHeader(TDataImage& image, const TDataHeader& header);
TReminderRecord ReadRecord(const TDataImage& image, uint32_t index);
// NextTime of record index alone, failing as ReadRecord does when the record
// is not all there; the tick looks at nothing else of a reminder that is not due.
TDateTime ReadNextTime(const TDataImage& image, uint32_t index);
void WriteRecord(TDataImage& image, uint32_t index, const TReminderRecord& record);
// Cuts count bytes off the end of the file (as a deletion does).
void CutFile(TDataImage& image, int64_t count);

// Opens the data file read-write and exclusive, reads its image and hands it
// to change; when change returns true the changed image is saved while the
// file is still held. Nothing is written otherwise. Returns the file's stamp
// as it was left, taken under the lock: what a later look at the file tells
// apart from another program's change.
template <typename TChange>
TFileStamp ChangeDataFile(const QString& path, TChange&& change) {
  TFileStream file(path, TFileMode::fmOpenReadWriteExclusive);
  TDataImage image = ReadDataImage(file);
  TFileStamp stamp;
  if (change(image))
    SaveDataImage(file, image, &stamp);
  else
    stamp = file.Stamp();
  return stamp;
}

// True when record index of the image is all there and is byte for byte the
// given one: what an operation on a row checks before it writes.
bool HoldsRecord(const TDataImage& image, uint32_t index, const TReminderRecord& record);

// "无法保存 <path>：<why>" for a save of the data file that failed: the
// system's reason where it gave one, else the error's own text.
QString SaveFailureText(const QString& path, const EPlatformError& error);

// Opens the file in the given mode, reads record index and closes it again.
TReminderRecord ReadRecordFromFile(const QString& path, TFileMode mode, uint32_t index);
