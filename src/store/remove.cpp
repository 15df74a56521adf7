// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/remove.h"

#include <QFileInfo>
#include <optional>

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

namespace {

// Where the archive stood before an entry was appended, to take it back.
struct TArchiveMark {
  QString Path;
  bool Existed = false;
  int64_t End = 0;
};

// The file an entry goes to: the archive itself, or the file a symbolic link
// there names when that is a file in the same folder (a link that points
// elsewhere would have a deletion append to any file, or create one anywhere).
std::optional<QString> ArchiveFile(const QString& archivePath) {
  const QFileInfo archive(archivePath);
  if (!archive.isSymLink()) return archivePath;
  const QString target = archive.canonicalFilePath();
  if (target.isEmpty()) return std::nullopt;
  const QFileInfo file(target);
  if (file.absolutePath() != QFileInfo(archive.absolutePath()).canonicalFilePath()) return std::nullopt;
  return target;
}

std::optional<TArchiveMark> AppendMarked(const QString& archivePath, const QByteArray& entry) {
  const std::optional<QString> path = ArchiveFile(archivePath);
  if (!path) return std::nullopt;
  const bool existed = QFileInfo(*path).isSymLink() || QFileInfo::exists(*path);
  TFileHandle archive(existed ? FileOpenWriteExclusiveNoLink(*path) : FileCreateNew(*path));
  if (!archive.Valid()) return std::nullopt;
  const int64_t end = FileSeekEnd(archive.Get());
  if (end >= 0 && FileWrite(archive.Get(), entry.constData(), entry.size()) == entry.size())
    return TArchiveMark{*path, existed, end};
  // The reminder stays, so the archive must look as if nothing happened: no
  // half entry, and no archive this deletion created.
  if (end >= 0) FileTruncate(archive.Get(), end);
  if (!existed) FileRemove(*path);
  return std::nullopt;
}

void TakeBack(const TArchiveMark& mark) {
  if (!mark.Existed) {
    FileRemove(mark.Path);
    return;
  }
  const TFileHandle archive(FileOpenWriteExclusiveNoLink(mark.Path));
  if (archive.Valid()) FileTruncate(archive.Get(), mark.End);
}

}  // namespace

bool AppendArchiveEntry(const QString& archivePath, const TReminderRecord& record, TDateTime deletionTime) {
  return AppendMarked(archivePath, ArchiveEntry(record, deletionTime)).has_value();
}

bool AppendArchiveText(const QString& archivePath, const QByteArray& entry) {
  return AppendMarked(archivePath, entry).has_value();
}

TDeleteResult DeleteRecord(const QString& dataPath, const QString* archivePath, uint32_t row, uint32_t rowCount,
                           TDataHeader& header, TReminderRecord& record, const TClock& clock,
                           const TReminderRecord* shown) {
  TDeleteResult result = TDeleteResult::Deleted;
  std::optional<TArchiveMark> archived;
  try {
    ChangeDataFile(dataPath, [&](TDataImage& image) {
      // A list older than the file would move the wrong records and cut one it never showed.
      if (shown && (image.RecordsPresent() != rowCount || !HoldsRecord(image, row, *shown))) {
        result = TDeleteResult::ListChanged;
        return false;
      }
      header = ReadHeader(image);
      TReminderRecord deleted{};
      if (archivePath) deleted = ReadRecord(image, row);
      // The number of records moved comes from the list, the cut from the
      // file's own length.
      for (uint64_t j = 0; uint64_t(row) + j + 1 < rowCount; ++j) {
        record = ReadRecord(image, uint32_t(row + j + 1));
        WriteRecord(image, uint32_t(row + j), record);
      }
      TDataHeader lowered = header;
      lowered.Count = header.Count - 1;
      lowered.Signature[0] = 'V';
      lowered.Signature[1] = 'Q';
      lowered.Signature[2] = 0;
      WriteHeader(image, lowered);
      header = lowered;
      CutFile(image, kRecordSize);
      if (archivePath) {
        record = deleted;
        // The archive first, then the data file, as the whole image. Kept
        // when it could not be archived: the user asked for a copy.
        archived = AppendMarked(*archivePath, ArchiveEntry(deleted, clock.Now()));
        if (!archived) {
          result = TDeleteResult::ArchiveFailed;
          return false;
        }
      }
      return true;
    });
  } catch (...) {
    // The reminder stays; so does the archive as it was.
    if (archived) TakeBack(*archived);
    throw;
  }
  return result;
}

int DeleteRecordsWhere(const QString& dataPath, const QString* archivePath,
                       const std::function<bool(const TReminderRecord&)>& which, const TClock& clock,
                       bool& archiveFailed) {
  archiveFailed = false;
  int removed = 0;
  std::optional<TArchiveMark> archived;
  try {
    ChangeDataFile(dataPath, [&](TDataImage& image) {
      const uint32_t present = image.RecordsPresent();
      QByteArray entries;
      uint32_t kept = 0;
      for (uint32_t i = 0; i < present; ++i) {
        const TReminderRecord record = ReadRecord(image, i);
        if (which(record)) {
          if (archivePath) entries += ArchiveEntry(record, clock.Now());
          continue;
        }
        if (kept != i) WriteRecord(image, kept, record);
        ++kept;
      }
      removed = int(present - kept);
      if (removed == 0) return false;
      TDataHeader header = ReadHeader(image);
      header.Count -= uint32_t(removed);
      WriteHeader(image, header);
      CutFile(image, int64_t(removed) * kRecordSize);
      if (archivePath) {
        archived = AppendMarked(*archivePath, entries);
        if (!archived) {
          archiveFailed = true;
          removed = 0;
          return false;
        }
      }
      return true;
    });
  } catch (...) {
    if (archived) TakeBack(*archived);
    throw;
  }
  return removed;
}
