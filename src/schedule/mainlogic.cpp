// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/mainlogic.h"

#include <QScopedValueRollback>
#include <algorithm>
#include <exception>
#include <utility>

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "platform/waketimer.h"
#include "store/remove.h"

namespace {

const QString kInfoCaption = QStringLiteral("信息");

// What a read error of the data file means to a person: the file is too
// short to be one.
QString ShortFileText(const QString& path) {
  const std::optional<TFileStamp> stamp = FileStampOf(path);
  return QStringLiteral("无法读取 %1：文件只有 %2 字节，不是完整的数据文件").arg(path).arg(stamp ? stamp->Size : 0);
}

}  // namespace

TMainLogic::TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir)
    : FRows(rows), FAlarms(alarms), FBoxes(boxes), FClock(clock), FDir(std::move(dir)) {}

bool TMainLogic::StartUp() {
  // Every moment the start-up catch-up leaves alone is looked at by the first tick.
  FLastSecond = SecondOf(FClock.Now()) - 1;
  const QString path = FDir.DataFilePath();
  // What a save cut short by a crash left beside the file.
  RemoveStaleTempFiles(path);
  const QScopedValueRollback defer(FDeferNotes, true);
  try {
    if (DataFileExists(path)) {
      // A catch-up that cannot be saved leaves the alarms ringing from the
      // image in memory; the save comes again with the next change.
      QString saveFailure;
      const TDataImage image =
          ::RefreshList(FRows, FBuffers, path, FClock, true, std::nullopt, &FMissedAtStartUp, &saveFailure);
      AdoptImage(image);
      NoteSaveFailure(saveFailure);
      NoteFile();
    } else {
      FBuffers.FHeader = CreateDataFile(path);
      AdoptImage(TDataImage(QByteArray(reinterpret_cast<const char*>(&FBuffers.FHeader), sizeof FBuffers.FHeader)));
    }
    return true;
  } catch (const EReadError&) {
    ShowErrorBox(FBoxes, ShortFileText(path));
    return false;
  } catch (...) {
    ShowErrorBox(FBoxes, CurrentExceptionText());
    return false;
  }
}

void TMainLogic::RefreshList(bool catchUp) {
  // A catch-up that could not be saved is saved with this change.
  QString saveFailure;
  const TDataImage image = ::RefreshList(FRows, FBuffers, FDir.DataFilePath(), FClock, catchUp || FSavePending,
                                         std::nullopt, nullptr, FSavePending ? &saveFailure : nullptr);
  AdoptImage(image);
  NoteSaveFailure(saveFailure);
  NoteFile();
  if (!FDeferNotes) ShowFileNotes();
}

void TMainLogic::NoteSaveFailure(const QString& failure) {
  FSavePending = !failure.isEmpty();
  if (FSavePending) FSaveFailure = failure;
}

void TMainLogic::NoteFile() {
  const TDataHeader header = ReadHeader(FImage);
  if (!CheckSignature(header)) return;
  const uint32_t present = FImage.RecordsPresent();
  if (present < header.Count)
    FNotes << QStringLiteral("数据文件不完整：应有 %1 条提醒，只找到 %2 条。").arg(header.Count).arg(present);
  if (!FDamaged.empty()) {
    QStringList numbers;
    for (const uint32_t index : FDamaged) numbers << QString::number(index + 1);
    FNotes << QStringLiteral("第 %1 条提醒的时间已损坏，已跳过").arg(numbers.join(QStringLiteral("、")));
  }
}

void TMainLogic::ShowFileNotes() {
  if (!FSaveFailure.isEmpty()) {
    const QString failure = std::exchange(FSaveFailure, QString());
    FBoxes.Show(failure, kInfoCaption, TMsgIcon::Information, TMsgButtons::Ok);
  }
  QStringList fresh;
  for (const QString& note : std::as_const(FNotes))
    if (FShownNotes.insert(note).second) fresh << note;
  FNotes.clear();
  if (!fresh.isEmpty())
    FBoxes.Show(fresh.join(QLatin1Char('\n')), kInfoCaption, TMsgIcon::Information, TMsgButtons::Ok);
}

void TMainLogic::AdoptImage(const TDataImage& image) {
  const TDateTime now = FClock.Now();
  // The ticks before this moment saw the old image.
  NoteSecondsSeen(SecondOf(now));
  FImage = image;
  FShown = image;
  FStamp = FileStampOf(FDir.DataFilePath());
  FHaveImage = true;
  FindEarliestDue();
}

void TMainLogic::ShowKeepingSelection(const TDataImage& image) {
  const int selected = FRows.Selected();
  std::optional<TReminderRecord> kept;
  if (selected >= 0 && uint32_t(selected) < FShown.RecordsPresent()) kept = ReadRecord(FShown, uint32_t(selected));
  FShown = image;
  if (!CheckSignature(ReadHeader(image))) {
    FRows.Clear();
    return;
  }
  FRows.Show(image);
  if (!kept) return;
  // Where it was, else where it went.
  if (HoldsRecord(image, uint32_t(selected), *kept)) return FRows.Select(selected);
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i)
    if (HoldsRecord(image, i, *kept)) return FRows.Select(int(i));
}

TReminderRecord TMainLogic::ShownRecord(int row) const {
  return ReadRecord(FShown, uint32_t(row));
}

bool TMainLogic::RowStillShown(int row) {
  const TDataImage image = LoadDataImage(FDir.DataFilePath());
  if (row >= 0 && uint32_t(row) < FShown.RecordsPresent() && image.RecordsPresent() == FShown.RecordsPresent() &&
      HoldsRecord(image, uint32_t(row), ShownRecord(row)))
    return true;
  ListChanged();
  return false;
}

void TMainLogic::ListChanged() {
  RefreshList(false);
  FBoxes.Show(kListChangedText, kInfoCaption, TMsgIcon::Information, TMsgButtons::Ok);
}

void TMainLogic::NoteSecondsSeen(int64_t upTo) {
  if (!FHaveImage) return;
  // Nothing was due in the old image before its earliest moment, so the
  // seconds up to then count as examined.
  const int64_t seen = FEarliestDue ? std::min(upTo, *FEarliestDue - 1) : upTo;
  FLastSecond = std::max(FLastSecond, seen);
}

void TMainLogic::FindEarliestDue() {
  FEarliestDue.reset();
  FEarliestRecords.clear();
  FDamaged.clear();
  FSignatureWrong = !CheckSignature(ReadHeader(FImage));
  if (FSignatureWrong) return;
  const uint32_t present = FImage.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) {
    const TDateTime next = ReadNextTime(FImage, i);
    if (!IsValidDateTime(next)) {
      FDamaged.push_back(i);
      continue;
    }
    const int64_t second = SecondOf(next);
    if (second <= FLastSecond || (FEarliestDue && second > *FEarliestDue)) continue;
    if (!FEarliestDue || second < *FEarliestDue) {
      FEarliestDue = second;
      FEarliestRecords.clear();
    }
    FEarliestRecords.push_back(i);
  }
}

TMainLogic::TSecondWindow TMainLogic::ExaminedWindow(int64_t nowSecond) {
  const bool setBack = nowSecond < FLastSecond;
  const int64_t after = setBack ? nowSecond - 1 : FLastSecond;
  FLastSecond = after;
  // Seconds after the present one come round again: what falls due in them
  // rings again.
  if (setBack) FindEarliestDue();
  FLastSecond = nowSecond;
  return {after, nowSecond};
}

std::optional<TDateTime> TMainLogic::NextWake() const {
  const int64_t nowSecond = SecondOf(FClock.Now());
  // A wrong signature is said by the next tick, as the every-second tick did.
  if (FTickFailed || FChangePending || !FHaveImage || FSignatureWrong) return JustAfterTurnOf(nowSecond + 1);
  if (!FEarliestDue) return std::nullopt;
  return JustAfterTurnOf(std::max(*FEarliestDue, nowSecond));
}

std::optional<TDateTime> TMainLogic::NextDue() const {
  if (!FEarliestDue) return std::nullopt;
  return JustAfterTurnOf(*FEarliestDue);
}

void TMainLogic::FileMayHaveChanged() {
  FChangePending = true;
}

void TMainLogic::ClockMayHaveChanged() {
  FChangePending = true;
}

bool TMainLogic::Tick() {
  const QString path = FDir.DataFilePath();
  try {
    // The tick's own reading of the time: it decides which seconds ring and
    // is the reference for every moment the tick computes.
    const TDateTime now = FClock.Now();
    const int64_t nowSecond = SecondOf(now);
    FChangePending = false;
    const std::optional<TFileStamp> stamp = FileStampOf(path);
    if (!FHaveImage || !stamp || stamp != FStamp) {
      // The seconds before this one saw the old image; this one sees the new.
      NoteSecondsSeen(nowSecond - 1);
      FHaveImage = false;
      FImage = LoadDataImage(path);
      FStamp = stamp;
      FHaveImage = true;
      FindEarliestDue();
      // Another program changed the file: rows that showed the old one
      // would have the operations on them act on the wrong records.
      ShowKeepingSelection(FImage);
    }

    FBuffers.FHeader = ReadHeader(FImage);
    if (!CheckSignature(FBuffers.FHeader)) {
      FTickFailed = false;
      // While the box of an earlier tick is open the timer goes on; that
      // tick stops it once its box is closed.
      if (FTickBoxOpen) return true;
      const QScopedValueRollback boxOpen(FTickBoxOpen, true);
      FBoxes.Show(QStringLiteral("数据文件格式不对!"), kInfoCaption, TMsgIcon::Information, TMsgButtons::Ok);
      return false;
    }

    const TSecondWindow window = ExaminedWindow(nowSecond);
    if (FEarliestDue && *FEarliestDue <= window.UpTo) {
      std::vector<uint32_t> due;
      if (window.After < *FEarliestDue && *FEarliestDue == window.UpTo) {
        // On time: nothing falls due between the seconds examined and the
        // earliest one, so what is due is what falls in that second, known
        // already. The alarm does not wait for a scan of the whole file.
        due = FEarliestRecords;
      } else {
        // A late tick covers several seconds. A plain comparison, a second
        // wider on each side than the window, passes over the records far
        // from it before the exact test.
        const uint32_t present = FImage.RecordsPresent();
        const double from = double(window.After - 1) / double(kSecondsPerDay),
                     to = double(window.UpTo + 2) / double(kSecondsPerDay);
        for (uint32_t i = 0; i < present; ++i) {
          const TDateTime next = ReadNextTime(FImage, i);
          if (!(next > from && next < to)) continue;
          if (IsValidDateTime(next) && window.Contains(SecondOf(next))) due.push_back(i);
        }
      }
      if (!due.empty()) Ring(due, now);
      FindEarliestDue();
    }
    FTickFailed = false;
    return true;
  } catch (...) {
    FTickFailed = true;
    if (!FTickBoxOpen) {
      const QScopedValueRollback boxOpen(FTickBoxOpen, true);
      ShowErrorBox(FBoxes, CurrentExceptionText());
    }
    return true;
  }
}

void TMainLogic::Ring(const std::vector<uint32_t>& due, TDateTime now) {
  for (const uint32_t i : due) {
    FBuffers.FRecord = ReadRecord(FImage, i);
    FAlarms.OpenAlarm(SlotText(FBuffers.FRecord.Title), SlotText(FBuffers.FRecord.Content), FBuffers.FRecord.NextTime);
  }
  // Changed in a copy: the tick's image stays the file's until the save is done.
  TDataImage image = FImage;
  for (const uint32_t i : due) {
    TReminderRecord record = ReadRecord(image, i);
    record.NextTime = MoveOn(record.Mode, record.NextTime, now);
    WriteRecord(image, i, record);
    FBuffers.FRecord = record;
  }
  CatchUp(image, now);
  SaveDataImage(FDir.DataFilePath(), image);
  FSavePending = false;
  FImage = image;
  FStamp = FileStampOf(FDir.DataFilePath());
  FShown = image;
  FRows.Show(image);
}

void TMainLogic::DeleteSelected(bool toArchive) {
  const int selected = FRows.Selected();
  if (selected < 0) return;
  const QString question = QStringLiteral("确实要将记事条【") + FRows.Caption(selected) + QStringLiteral("】") +
                           (toArchive ? QStringLiteral("删除到备忘录中吗?") : QStringLiteral("直接删除吗?"));
  if (FBoxes.Show(question, kInfoCaption, TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes) return;

  // A tick may have rebuilt the list while the question was open.
  const int k = FRows.Selected();
  if (k < 0) return;
  const int n = FRows.Count();

  const QString archive = FDir.ArchivePath();
  const TReminderRecord shown = ShownRecord(k);
  const TDeleteResult result = DeleteRecord(FDir.DataFilePath(), toArchive ? &archive : nullptr, uint32_t(k),
                                            uint32_t(n), FBuffers.FHeader, FBuffers.FRecord, FClock, &shown);
  if (result == TDeleteResult::ListChanged) return ListChanged();
  if (result == TDeleteResult::ArchiveFailed) {
    FBoxes.Show(QStringLiteral("无法写入备忘录，提醒条没有删除！"), kInfoCaption, TMsgIcon::Information,
                TMsgButtons::Ok);
    return;
  }
  RefreshList(false);
}

QByteArray TMainLogic::ReadContent(int row) {
  FBuffers.FRecord = ReadRecordFromFile(FDir.DataFilePath(), TFileMode::fmOpenReadExclusive, uint32_t(row));
  return SlotText(FBuffers.FRecord.Content);
}

const QString kListChangedText = QStringLiteral("提醒列表已被其他程序修改，请重新选择");

TDateTime JustAfterTurnOf(int64_t second) {
  return (double(second) + double(kJustAfterTurnMs) / 1000) / double(kSecondsPerDay);
}
