// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/remove.h"

#include "platform/filestream.h"
#include "platform/gbk.h"

namespace {

// Puts c before the 1-based position; a position past the end appends it.
QByteArray InsertAt(const QByteArray& text, char c, qsizetype position) {
  return text.left(position - 1) + c + text.mid(position - 1);
}

struct TArchiveLabels {
  QByteArray SetTime, Deleted, Title, Content;
};

const TArchiveLabels& ArchiveLabels() {
  static const TArchiveLabels labels{ToGbk(QStringLiteral("建立时间 : ")), ToGbk(QStringLiteral("删除时间 : ")),
                                     ToGbk(QStringLiteral("标题 : ")), ToGbk(QStringLiteral("内容 : "))};
  return labels;
}

}  // namespace

QByteArray ArchiveTimeText(const QByteArray& setTime) {
  QByteArray text = InsertAt(setTime, '-', 3);
  text = InsertAt(text, ' ', 6);
  text = InsertAt(text, ':', 9);
  return InsertAt(text, ':', 12);
}

QByteArray ArchiveEntry(const TReminderRecord& record, TDateTime deletionTime) {
  const TArchiveLabels& labels = ArchiveLabels();
  const QByteArray rule = QByteArray(36, '-') + '\n';
  QByteArray entry = rule;
  entry += labels.SetTime + ArchiveTimeText(SlotText(record.SetTime)) + '\n';
  entry += labels.Deleted + ToGbk(DateTimeToStr(deletionTime)) + '\n';
  entry += labels.Title + SlotText(record.Title) + "\n\n";
  entry += labels.Content + '\n';
  entry += SlotText(record.Content) + '\n';
  entry += rule;
  return entry;
}

bool AppendArchiveEntry(const QString& archivePath, const TReminderRecord& record, TDateTime deletionTime) {
  const QByteArray entry = ArchiveEntry(record, deletionTime);
  const bool existed = FileExists(archivePath);
  TFileHandle archive(existed ? FileOpenWriteExclusive(archivePath) : FileCreate(archivePath));
  if (!archive.Valid()) return false;
  const int64_t end = FileSeekEnd(archive.Get());
  if (end >= 0 && FileWrite(archive.Get(), entry.constData(), entry.size()) == entry.size()) return true;
  // The reminder stays, so the archive must look as if nothing happened: no
  // half entry, and no archive this deletion created.
  if (end >= 0) FileTruncate(archive.Get(), end);
  if (!existed) FileRemove(archivePath);
  return false;
}

TDeleteResult DeleteRecord(const QString& dataPath, const QString* archivePath, uint32_t k, uint32_t n,
                           TDataHeader& header, TReminderRecord& record, const TClock& clock) {
  TFileStream file(dataPath, TFileMode::fmOpenReadWriteExclusive);
  header = ReadHeader(file);
  if (archivePath) {
    record = ReadRecord(file, k);
    // Keep the reminder when it could not be archived: the user asked for a copy.
    if (!AppendArchiveEntry(*archivePath, record, clock.Now())) return TDeleteResult::ArchiveFailed;
  }

  // Moving down before lowering Count means a failure part-way leaves a record
  // twice, never one lost.
  for (uint64_t j = 0; uint64_t(k) + j + 1 < n; ++j) {
    record = ReadRecord(file, uint32_t(k + j + 1));
    WriteRecord(file, uint32_t(k + j), record);
  }
  TDataHeader lowered = header;
  lowered.Count = header.Count - 1;
  lowered.Signature[0] = 'V';
  lowered.Signature[1] = 'Q';
  lowered.Signature[2] = 0;
  WriteHeader(file, lowered);
  header = lowered;
  file.SetSize(file.Size() - kRecordSize);
  return TDeleteResult::Deleted;
}
