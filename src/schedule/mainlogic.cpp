// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/mainlogic.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <algorithm>
#include <exception>
#include <limits>
#include <utility>

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "platform/waketimer.h"
#include "store/remove.h"
#include "store/save.h"

namespace {

QString InfoCaption() {
  return QCoreApplication::translate("mainlogic", "信息");
}
QString ArchiveFailedText() {
  return QCoreApplication::translate("mainlogic", "无法写入备忘录，提醒条没有删除！");
}

// What a read error of the data file means to a person: the system's
// reason, or else that the file is too short to be one.
QString ReadFailureText(const QString& path, const EReadError& error) {
  if (error.SystemError() != 0)
    return QCoreApplication::translate("mainlogic", "无法读取 %1：%2").arg(path, SystemErrorText(error.SystemError()));
  const std::optional<TFileStamp> stamp = FileStampOf(path);
  return QCoreApplication::translate("mainlogic", "无法读取 %1：文件只有 %2 字节，不是完整的数据文件")
      .arg(path)
      .arg(stamp ? stamp->Size : 0);
}

// The second in which the notice in advance of the record's next moment is
// due, counted in wall-clock time like the moment itself; none without one.
std::optional<int64_t> NoticeSecondOf(const TRuleBook& rules, const TReminderRecord& record) {
  const TRuleEntry* entry = EntryOf(rules, record);
  if (!entry || entry->NoticeMinutes <= 0 || !IsValidDateTime(record.NextTime)) return std::nullopt;
  return SecondOf(record.NextTime) - int64_t(entry->NoticeMinutes) * 60;
}

}  // namespace

TMainLogic::TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir)
    : FRows(rows), FAlarms(alarms), FBoxes(boxes), FClock(clock), FDir(std::move(dir)) {}

TMainLogic::~TMainLogic() {
  if (!FRingToSave) return;
  // A quit between an alarm and its save: what rang must not ring again.
  try {
    SaveRingMoves();
  } catch (...) {
    // Nothing is lost: the next start moves it on and lists it as missed.
  }
}

bool TMainLogic::StartUp() {
  // Every moment the start-up catch-up leaves alone is looked at by the first tick.
  FLastSecond = SecondOf(FClock.Now()) - 1;
  const QString path = FDir.DataFilePath();
  // What a save cut short by a crash left beside the file.
  RemoveStaleTempFiles(path);
  RemoveStaleTempFiles(RuleFilePath(path));
  const QScopedValueRollback defer(FDeferNotes, true);
  try {
    if (DataFileExists(path)) {
      // A catch-up that cannot be saved leaves the alarms ringing from the
      // image in memory; the save comes again with the next change.
      QString saveFailure;
      TRuleBook rules;
      const TDataImage image =
          ::RefreshList(FRows, FBuffers, path, FClock, true, std::nullopt, &FMissedAtStartUp, &saveFailure, &rules);
      AdoptImage(image, std::move(rules));
      NoteSaveFailure(saveFailure);
      NoteFile();
      // Notices missed while the program was not running; one whose reminder
      // came due meanwhile is not shown late, its alarm says it all.
      if (!FNoticeRecords.empty()) OpenNotices({std::numeric_limits<int64_t>::min(), FLastSecond}, FLastSecond + 1);
    } else {
      FBuffers.FHeader = CreateDataFile(path);
      AdoptImage(TDataImage(QByteArray(reinterpret_cast<const char*>(&FBuffers.FHeader), sizeof FBuffers.FHeader)));
    }
    return true;
  } catch (const EReadError& e) {
    ShowErrorBox(FBoxes, ReadFailureText(path, e));
    return false;
  } catch (...) {
    ShowErrorBox(FBoxes, CurrentExceptionText());
    return false;
  }
}

void TMainLogic::RefreshList(bool catchUp) {
  SaveRing();
  // A catch-up that could not be saved is saved with this change.
  QString saveFailure;
  TRuleBook rules;
  const TDataImage image = ::RefreshList(FRows, FBuffers, FDir.DataFilePath(), FClock, catchUp || FSavePending,
                                         std::nullopt, nullptr, FSavePending ? &saveFailure : nullptr, &rules);
  AdoptImage(image, std::move(rules));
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
  if (FImage.LooksDamaged())
    FNotes << QCoreApplication::translate(
                  "mainlogic",
                  "数据文件 %1 看起来已损坏：读到的 %2 条提醒中有 %3 条是空的（没有标题和时间）。"
                  "Koravel 只显示读到的提醒，不会改写这个文件。")
                  .arg(FDir.DataFilePath())
                  .arg(present)
                  .arg(FImage.EmptyRecords());
  else if (present < header.Count)
    FNotes << QCoreApplication::translate("mainlogic", "数据文件不完整：应有 %1 条提醒，只找到 %2 条。")
                  .arg(header.Count)
                  .arg(present);
  if (!FDamaged.empty()) {
    QStringList numbers;
    for (const uint32_t index : FDamaged) numbers << QString::number(index + 1);
    FNotes << QCoreApplication::translate("mainlogic", "第 %1 条提醒的时间已损坏，已跳过")
                  .arg(numbers.join(QCoreApplication::translate("mainlogic", "、")));
  }
}

void TMainLogic::ShowFileNotes() {
  if (!FSaveFailure.isEmpty()) {
    const QString failure = std::exchange(FSaveFailure, QString());
    FBoxes.Show(failure, InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
  }
  QStringList fresh;
  for (const QString& note : std::as_const(FNotes))
    if (FShownNotes.insert(note).second) fresh << note;
  FNotes.clear();
  if (!fresh.isEmpty())
    FBoxes.Show(fresh.join(QLatin1Char('\n')), InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
}

void TMainLogic::AdoptImage(const TDataImage& image, std::optional<TRuleBook> rules) {
  const TDateTime now = FClock.Now();
  // The ticks before this moment saw the old image.
  NoteSecondsSeen(SecondOf(now));
  FImage = image;
  FShown = image;
  FStamp = FileStampOf(FDir.DataFilePath());
  // The rule file is saved before the data file, so it is current whenever
  // this image is; the list's refresh read it a moment ago.
  FRules = rules ? std::move(*rules) : LoadRules(RuleFilePath(FDir.DataFilePath()));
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
  SaveRing();
  const TDataImage image = LoadDataImage(FDir.DataFilePath());
  if (row >= 0 && uint32_t(row) < FShown.RecordsPresent() && image.RecordsPresent() == FShown.RecordsPresent() &&
      HoldsRecord(image, uint32_t(row), ShownRecord(row)))
    return true;
  ListChanged();
  return false;
}

void TMainLogic::ListChanged() {
  RefreshList(false);
  FBoxes.Show(ListChangedText(), InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
}

void TMainLogic::NoteSecondsSeen(int64_t upTo) {
  if (!FHaveImage) return;
  // Nothing was due in the old image before its earliest moment, so the
  // seconds up to then count as examined.
  int64_t seen = FEarliestDue ? std::min(upTo, *FEarliestDue - 1) : upTo;
  if (FEarliestNotice) seen = std::min(seen, *FEarliestNotice - 1);
  FLastSecond = std::max(FLastSecond, seen);
}

void TMainLogic::FindEarliestDue() {
  FEarliestDue.reset();
  FEarliestRecords.clear();
  FEarliestNotice.reset();
  FNoticeRecords.clear();
  FDamaged.clear();
  FSignatureWrong = !CheckSignature(ReadHeader(FImage));
  if (FSignatureWrong) return;
  const uint32_t present = FImage.RecordsPresent();
  // Only a book that holds notices costs the scan a look at the records.
  const bool notices =
      std::any_of(FRules.begin(), FRules.end(), [](const auto& entry) { return entry.second.NoticeMinutes > 0; });
  for (uint32_t i = 0; i < present; ++i) {
    if (notices) {
      if (const std::optional<int64_t> notice = NoticeSecondOf(FRules, ReadRecord(FImage, i))) {
        FNoticeRecords.push_back(i);
        if (*notice > FLastSecond && (!FEarliestNotice || *notice < *FEarliestNotice)) FEarliestNotice = *notice;
      }
    }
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
  std::optional<int64_t> next = FEarliestDue;
  if (FEarliestNotice && (!next || *FEarliestNotice < *next)) next = FEarliestNotice;
  if (!next) return std::nullopt;
  return JustAfterTurnOf(std::max(*next, nowSecond));
}

void TMainLogic::OpenNotices(const TSecondWindow& window, int64_t nowSecond) {
  for (const uint32_t i : FNoticeRecords) {
    const TReminderRecord record = ReadRecord(FImage, i);
    const std::optional<int64_t> notice = NoticeSecondOf(FRules, record);
    const int64_t dueSecond = SecondOf(record.NextTime);
    // A reminder due by now rings instead: its notice would come too late.
    if (!notice || !window.Contains(*notice) || dueSecond <= std::max(window.UpTo, nowSecond)) continue;
    const int64_t left = dueSecond - nowSecond;
    FAlarms.OpenNotice(SlotText(record.Title), SlotText(record.Content), record.NextTime, int((left + 59) / 60));
  }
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
  // The last ring's moves first: this tick must see them in the file.
  SaveRing();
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
      FRules = LoadRules(RuleFilePath(path));
      FStamp = stamp;
      FHaveImage = true;
      FindEarliestDue();
      // Another program changed the file: rows that showed the old one
      // would have the operations on them act on the wrong records.
      FRows.ShowRules(FRules);
      ShowKeepingSelection(FImage);
    }

    FBuffers.FHeader = ReadHeader(FImage);
    if (!CheckSignature(FBuffers.FHeader)) {
      FTickFailed = false;
      // While the box of an earlier tick is open the timer goes on; that
      // tick stops it once its box is closed.
      if (FTickBoxOpen) return true;
      const QScopedValueRollback boxOpen(FTickBoxOpen, true);
      FBoxes.Show(QCoreApplication::translate("mainlogic", "数据文件格式不对!"), InfoCaption(), TMsgIcon::Information,
                  TMsgButtons::Ok);
      return false;
    }

    const TSecondWindow window = ExaminedWindow(nowSecond);
    if (FEarliestNotice && *FEarliestNotice <= window.UpTo) {
      OpenNotices(window, nowSecond);
      if (!FEarliestDue || *FEarliestDue > window.UpTo) FindEarliestDue();
    }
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
      // The seconds up to now are examined: what rang is not found again,
      // saved or not.
      FindEarliestDue();
      FTickFailed = false;
      return true;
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

namespace {

// Writes each reminder that was due as it now stands (moved on when it rang,
// or put right), found by its bytes as they were due (where it was, else
// where another program moved it), and catches up the rest from the same
// reading. A reminder the file no longer holds as it was is left to the
// catch-up.
bool MoveRung(TDataImage& image, const std::vector<uint32_t>& due, const std::vector<TReminderRecord>& rung,
              const std::vector<TReminderRecord>& after, const TRuleBook& rules, TDateTime now) {
  const uint32_t present = image.RecordsPresent();
  std::vector<bool> moved(present, false);
  bool changed = false;
  for (size_t k = 0; k < due.size(); ++k) {
    std::optional<uint32_t> at;
    if (due[k] < present && !moved[due[k]] && HoldsRecord(image, due[k], rung[k])) at = due[k];
    for (uint32_t i = 0; !at && i < present; ++i)
      if (!moved[i] && HoldsRecord(image, i, rung[k])) at = i;
    if (!at) continue;
    WriteRecord(image, *at, after[k]);
    moved[*at] = true;
    changed = true;
  }
  return !CatchUp(image, now, rules).empty() || changed;
}

}  // namespace

void TMainLogic::Ring(const std::vector<uint32_t>& due, TDateTime now) {
  TRingToSave ring{due, {}, {}, now};
  std::vector<TReminderRecord>& rung = ring.Rung;
  std::vector<TReminderRecord>& after = ring.After;
  rung.reserve(due.size());
  after.reserve(due.size());
  for (const uint32_t i : due) {
    const TReminderRecord record = ReadRecord(FImage, i);
    TReminderRecord next = record;
    // Moved by an older build's mode to no moment of its rule: put right, not rung.
    if (!PutRuleRight(next, FRules)) {
      FBuffers.FRecord = record;
      FAlarms.OpenAlarm(SlotText(record.Title), SlotText(record.Content), record.NextTime);
      next = record;
      MoveRecordOn(next, FRules, now);
    }
    rung.push_back(record);
    after.push_back(next);
  }
  FRingToSave = std::move(ring);
  // The popups are drawn first; the save of a large file and the list's
  // refresh would hold them up for as long as they take.
  FAlarms.WhenShown([this, alive = std::weak_ptr<const bool>(FAlive)] {
    if (alive.lock()) SaveRing();
  });
}

void TMainLogic::SaveRing() {
  if (!FRingToSave) return;
  const QString failure = SaveRingMoves();
  FShown = FImage;
  FRows.Show(FImage);
  FindEarliestDue();
  if (!failure.isEmpty() && !FTickBoxOpen) {
    const QScopedValueRollback boxOpen(FTickBoxOpen, true);
    FBoxes.Show(failure, InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
  }
  if (OnRingSaved) OnRingSaved();
}

QString TMainLogic::SaveRingMoves() {
  const TRingToSave ring = std::move(*FRingToSave);
  FRingToSave.reset();
  const QString path = FDir.DataFilePath();
  // The moves are made on the file as it is under the lock, not on the image
  // the tick rang from: another program may have changed it since, and its
  // change stays.
  std::optional<TDataImage> saved;
  TFileStamp stamp;
  try {
    stamp = ChangeDataFile(path, [&](TDataImage& image) {
      // Nothing is written into what is no data file; the next tick says so.
      const bool changed =
          CheckSignature(ReadHeader(image)) && MoveRung(image, ring.Due, ring.Rung, ring.After, FRules, ring.Now);
      saved = image;
      return changed;
    });
  } catch (const EPlatformError& e) {
    // The moves stay in memory, so what rang does not ring again and rings
    // at its next moment; the next change saves them.
    TDataImage image = FImage;
    MoveRung(image, ring.Due, ring.Rung, ring.After, FRules, ring.Now);
    FImage = image;
    FSavePending = true;
    return SaveFailureText(path, e);
  }
  FSavePending = false;
  FImage = *saved;
  FStamp = stamp;
  return QString();
}

void TMainLogic::DeleteSelected(bool toArchive) {
  SaveRing();
  const int selected = FRows.Selected();
  if (selected < 0) return;
  const QString question = QCoreApplication::translate("mainlogic", "确实要将记事条【") + FRows.Caption(selected) +
                           QCoreApplication::translate("mainlogic", "】") +
                           (toArchive ? QCoreApplication::translate("mainlogic", "删除到备忘录中吗?")
                                      : QCoreApplication::translate("mainlogic", "直接删除吗?"));
  if (FBoxes.Show(question, InfoCaption(), TMsgIcon::Question, TMsgButtons::YesNo) != TMsgResult::Yes) return;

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
    FBoxes.Show(ArchiveFailedText(), InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
    return;
  }
  FLastDeleted = TDeleted{shown, uint32_t(k)};
  RefreshList(false);
}

void TMainLogic::UndoDelete() {
  SaveRing();
  if (!FLastDeleted) return;
  TReminderRecord record = FLastDeleted->Record;
  const TDateTime now = FClock.Now();
  if (IsValidDateTime(record.NextTime) && record.NextTime < now && IsKnownMode(record.Mode))
    MoveRecordOn(record, FRules, now);
  const uint32_t at = InsertRecord(FDir.DataFilePath(), FLastDeleted->Index, record);
  FLastDeleted.reset();
  RefreshList(false);
  FRows.Select(int(at));
}

int TMainLogic::RungCount() const {
  if (!CheckSignature(ReadHeader(FShown))) return 0;
  const TDateTime now = FClock.Now();
  const uint32_t present = FShown.RecordsPresent();
  int count = 0;
  for (uint32_t i = 0; i < present; ++i) {
    const TDateTime next = ReadNextTime(FShown, i);
    if (IsValidDateTime(next) && HasRung(ReadRecord(FShown, i).Mode, next, now)) ++count;
  }
  return count;
}

bool TMainLogic::HasRungReminders() const {
  return RungCount() > 0;
}

void TMainLogic::ClearRung(bool toArchive) {
  SaveRing();
  const QString archive = FDir.ArchivePath();
  const TDateTime now = FClock.Now();
  bool archiveFailed = false;
  DeleteRecordsWhere(
      FDir.DataFilePath(), toArchive ? &archive : nullptr,
      [now](const TReminderRecord& record) {
        return IsValidDateTime(record.NextTime) && HasRung(record.Mode, record.NextTime, now);
      },
      FClock, archiveFailed);
  if (archiveFailed) FBoxes.Show(ArchiveFailedText(), InfoCaption(), TMsgIcon::Information, TMsgButtons::Ok);
  RefreshList(false);
}

QString TMainLogic::NextReminderText() const {
  return ::NextReminderText(FShown, FClock.Now());
}

QByteArray TMainLogic::ReadContent(int row) {
  FBuffers.FRecord = ReadRecordFromFile(FDir.DataFilePath(), TFileMode::fmOpenReadExclusive, uint32_t(row));
  return SlotText(FBuffers.FRecord.Content);
}

QString ListChangedText() {
  return QCoreApplication::translate("mainlogic", "提醒列表已被其他程序修改，请重新选择");
}

TDateTime JustAfterTurnOf(int64_t second) {
  return (double(second) + double(kJustAfterTurnMs) / 1000) / double(kSecondsPerDay);
}
