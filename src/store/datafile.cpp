// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/datafile.h"

#include <sys/mman.h>

#include <QCoreApplication>
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/errors.h"

// The records are copied to and from the file as they lie in memory.
static_assert(std::endian::native == std::endian::little);

int64_t RecordStart(uint32_t index) {
  return int64_t(kHeaderSize) + int64_t(index) * kRecordSize;
}

QByteArrayView SlotView(const char* slot, size_t slotSize) {
  // An empty array may have no storage at all, which memchr must not see.
  if (slotSize == 0) return {};
  const void* zero = std::memchr(slot, 0, slotSize);
  const size_t length = zero ? size_t(static_cast<const char*>(zero) - slot) : slotSize;
  return QByteArrayView(slot, qsizetype(length));
}

void SetSlotText(char* slot, size_t slotSize, const QByteArray& text) {
  if (slotSize == 0) return;
  // A text that would fill the slot is cut so that its zero still fits.
  const size_t length = qMin(size_t(text.size()), slotSize - 1);
  std::memcpy(slot, text.constData(), length);
  slot[length] = 0;
}

bool CheckSignature(const TDataHeader& header) {
  return header.Signature[0] == 'V' && header.Signature[1] == 'Q' && header.Signature[2] == 0;
}

bool DataFileExists(const QString& path) {
  return FileExists(path);
}

TDataHeader CreateDataFile(const QString& path) {
  const TDataHeader header{0, {'V', 'Q', 0, 0}};
  try {
    SaveFileImage(path, QByteArray(reinterpret_cast<const char*>(&header), sizeof header));
  } catch (const EFOpenError&) {
    // Whatever stands there (a folder, a file held by another program) is in the way of a new file.
    throw EFCreateError(path);
  }
  return header;
}

TReminderRecord ReadRecord(TFileStream& file, uint32_t index) {
  TReminderRecord record;
  ReadRecord(file, index, record);
  return record;
}

void ReadRecord(TFileStream& file, uint32_t index, TReminderRecord& record) {
  file.Seek(RecordStart(index));
  file.ReadBuffer(&record, sizeof record);
}

namespace {

void ReadImage(const QByteArray& bytes, qsizetype offset, void* buffer, qsizetype count) {
  if (offset + count > bytes.size()) throw EReadError();
  std::memcpy(buffer, bytes.constData() + offset, size_t(count));
}

// A tail up to this long is carried in the image, so the atomic save keeps
// it; a longer one stays in the file and the file is written in place.
constexpr int64_t kCarriedTail = int64_t{1024} * 1024;

// A large image is read into memory nothing has touched yet; in pages of
// 2 MiB that costs a few faults instead of thousands, and the scans that
// follow miss the TLB far less.
void AdviseLargePages(char* data, int64_t size) {
  constexpr uintptr_t kHuge = uintptr_t{2} * 1024 * 1024;
  const uintptr_t start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (start + uintptr_t(size)) & ~(kHuge - 1);
  if (end > begin) ::madvise(data + (begin - start), end - begin, MADV_HUGEPAGE);
}

// The first read of a file; each further one reads as much again as all
// before it, so that a damaged file is found out after a little of it.
constexpr int64_t kFirstRead = int64_t{1024} * 1024;

// A record with neither title nor moment.
bool IsEmptyRecord(const char* record) {
  if (record[offsetof(TReminderRecord, Title)] != 0) return false;
  uint64_t moment;
  std::memcpy(&moment, record + offsetof(TReminderRecord, NextTime), sizeof moment);
  return moment == 0;
}

// Empty records come from damage (a file cut or extended with zeros), or by
// the few from older builds. From this many on, when they are more than half
// of the records, the file is no list a person made.
constexpr uint32_t kManyEmpty = 1024;

}  // namespace

TDataImage::TDataImage(QByteArray bytes) : FBytes(std::move(bytes)), FFileSize(FBytes.size()) {
  CountEmpty();
}

void TDataImage::CountEmpty() {
  const uint32_t present = RecordsPresent();
  for (; FCounted < present; ++FCounted)
    if (IsEmptyRecord(FBytes.constData() + RecordStart(FCounted))) ++FEmpty;
  FLooksDamaged = FEmpty >= kManyEmpty && uint64_t(FEmpty) * 2 > present;
}

EDamagedDataFile::EDamagedDataFile(const TDataImage& image)
    : EPlatformError(QCoreApplication::translate(
                         "datafile", "数据文件看起来已损坏（读到的 %1 条提醒中有 %2 条是空的），Koravel 不会改写它")
                         .arg(image.RecordsPresent())
                         .arg(image.EmptyRecords())) {}

uint32_t TDataImage::RecordsPresent() const {
  if (FBytes.size() < qsizetype(kHeaderSize)) return 0;
  const uint32_t count = ReadHeader(*this).Count;
  const int64_t whole = (int64_t(FBytes.size()) - kHeaderSize) / kRecordSize;
  return uint32_t(std::min<int64_t>(count, whole));
}

TDataImage ReadDataImage(TFileStream& file) {
  const int64_t size = file.Size();
  TDataHeader header;
  file.Seek(0);
  file.ReadBuffer(&header, sizeof header);
  int64_t wanted = std::min(size, RecordStart(header.Count));
  if (size - wanted <= kCarriedTail) wanted = size;
  TDataImage image;
  image.FFileSize = size;
  int64_t have = 0;
  while (have < wanted && !image.FLooksDamaged) {
    const int64_t next = std::min(wanted, std::max(have * 2, kFirstRead));
    image.FBytes.resize(qsizetype(next));
    AdviseLargePages(image.FBytes.data(), next);
    file.Seek(have);
    file.ReadBuffer(image.FBytes.data() + have, next - have);
    have = next;
    image.CountEmpty();
  }
  return image;
}

TDataImage LoadDataImage(const QString& path) {
  TFileStream file(path, TFileMode::fmOpenReadShareRead);
  return ReadDataImage(file);
}

void SaveDataImage(const QString& path, const TDataImage& image) {
  if (image.LooksDamaged()) throw EDamagedDataFile(image);
  if (!image.HasLongTail()) return SaveFileImage(path, image.Bytes());
  TFileStream file(path, TFileMode::fmOpenReadWriteExclusive);
  WriteFileInPlace(file, image.Bytes(), image.FileSize());
}

void SaveDataImage(TFileStream& held, const TDataImage& image, TFileStamp* written) {
  if (image.LooksDamaged()) throw EDamagedDataFile(image);
  if (image.HasLongTail())
    WriteFileInPlace(held, image.Bytes(), image.FileSize(), written);
  else
    SaveFileImage(held, image.Bytes(), written);
}

TDataHeader ReadHeader(const TDataImage& image) {
  TDataHeader header;
  ReadImage(image.FBytes, 0, &header, sizeof header);
  return header;
}

void WriteHeader(TDataImage& image, const TDataHeader& header) {
  if (image.FBytes.size() < qsizetype(sizeof header)) image.FBytes.resize(sizeof header, '\0');
  std::memcpy(image.FBytes.data(), &header, sizeof header);
  image.FFileSize = std::max<int64_t>(image.FFileSize, image.FBytes.size());
}

TReminderRecord ReadRecord(const TDataImage& image, uint32_t index) {
  TReminderRecord record;
  ReadImage(image.FBytes, qsizetype(RecordStart(index)), &record, sizeof record);
  return record;
}

TDateTime ReadNextTime(const TDataImage& image, uint32_t index) {
  const int64_t offset = RecordStart(index);
  if (image.FBytes.size() < offset + qsizetype(sizeof(TReminderRecord))) throw EReadError();
  TDateTime value;
  std::memcpy(&value, image.FBytes.constData() + offset + offsetof(TReminderRecord, NextTime), sizeof value);
  return value;
}

void WriteRecord(TDataImage& image, uint32_t index, const TReminderRecord& record) {
  const int64_t offset = RecordStart(index);
  const int64_t end = offset + qsizetype(sizeof record);
  // A gap between the old end and the record reads as zeros, as in a file.
  if (image.FBytes.size() < end) image.FBytes.resize(qsizetype(end), '\0');
  std::memcpy(image.FBytes.data() + offset, &record, sizeof record);
  image.FFileSize = std::max(image.FFileSize, end);
}

void CutFile(TDataImage& image, int64_t count) {
  image.FFileSize = std::max<int64_t>(image.FFileSize - count, 0);
  if (image.FBytes.size() > image.FFileSize) image.FBytes.truncate(qsizetype(image.FFileSize));
}

TReminderRecord ReadRecordFromFile(const QString& path, TFileMode mode, uint32_t index) {
  TFileStream file(path, mode);
  return ReadRecord(file, index);
}

bool HoldsRecord(const TDataImage& image, uint32_t index, const TReminderRecord& record) {
  if (index >= image.RecordsPresent()) return false;
  // Bytes, not values: a NaN moment is the same record as itself.
  const int64_t offset = RecordStart(index);
  return QByteArrayView(image.Bytes().constData() + offset, qsizetype(sizeof record)) ==
         QByteArrayView(reinterpret_cast<const char*>(&record), qsizetype(sizeof record));
}

QString SaveFailureText(const QString& path, const EPlatformError& error) {
  const QString why = error.SystemError() != 0 ? SystemErrorText(error.SystemError()) : error.Message();
  return QCoreApplication::translate("datafile", "无法保存 %1：%2").arg(path, why);
}
