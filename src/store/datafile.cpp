// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/datafile.h"

#include <bit>
#include <cstring>

#include "platform/errors.h"

// The records are copied to and from the file as they lie in memory.
static_assert(std::endian::native == std::endian::little);

uint32_t RecordOffset(uint32_t index) {
  return kHeaderSize + index * kRecordSize;
}

QByteArrayView SlotView(const char* slot, size_t slotSize) {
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
  TFileStream file = TFileStream::Create(path);
  WriteHeader(file, header);
  return header;
}

TDataHeader ReadHeader(TFileStream& file) {
  TDataHeader header;
  file.Seek(0);
  file.ReadBuffer(&header, sizeof header);
  return header;
}

void WriteHeader(TFileStream& file, const TDataHeader& header) {
  file.Seek(0);
  file.WriteBuffer(&header, sizeof header);
}

TReminderRecord ReadRecord(TFileStream& file, uint32_t index) {
  TReminderRecord record;
  ReadRecord(file, index, record);
  return record;
}

void ReadRecord(TFileStream& file, uint32_t index, TReminderRecord& record) {
  file.Seek(RecordOffset(index));
  file.ReadBuffer(&record, sizeof record);
}

void WriteRecord(TFileStream& file, uint32_t index, const TReminderRecord& record) {
  file.Seek(RecordOffset(index));
  file.WriteBuffer(&record, sizeof record);
}

namespace {

void ReadImage(const QByteArray& bytes, qsizetype offset, void* buffer, qsizetype count) {
  if (offset + count > bytes.size()) throw EReadError();
  std::memcpy(buffer, bytes.constData() + offset, size_t(count));
}

}  // namespace

TDataImage LoadDataImage(const QString& path) {
  return TDataImage(LoadFileImage(path));
}

void SaveDataImage(const QString& path, const TDataImage& image) {
  SaveFileImage(path, image.Bytes());
}

TDataHeader ReadHeader(const TDataImage& image) {
  TDataHeader header;
  ReadImage(image.FBytes, 0, &header, sizeof header);
  return header;
}

TReminderRecord ReadRecord(const TDataImage& image, uint32_t index) {
  TReminderRecord record;
  ReadImage(image.FBytes, RecordOffset(index), &record, sizeof record);
  return record;
}

TDateTime ReadNextTime(const TDataImage& image, uint32_t index) {
  const qsizetype offset = RecordOffset(index);
  if (image.FBytes.size() < offset + qsizetype(sizeof(TReminderRecord))) throw EReadError();
  TDateTime value;
  std::memcpy(&value, image.FBytes.constData() + offset + offsetof(TReminderRecord, NextTime), sizeof value);
  return value;
}

void WriteRecord(TDataImage& image, uint32_t index, const TReminderRecord& record) {
  const qsizetype offset = RecordOffset(index);
  const qsizetype end = offset + qsizetype(sizeof record);
  // A gap between the old end and the record reads as zeros, as in a file.
  if (image.FBytes.size() < end) image.FBytes.resize(end, '\0');
  std::memcpy(image.FBytes.data() + offset, &record, sizeof record);
}

TReminderRecord ReadRecordFromFile(const QString& path, TFileMode mode, uint32_t index) {
  TFileStream file(path, mode);
  return ReadRecord(file, index);
}
