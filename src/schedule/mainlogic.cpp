// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/mainlogic.h"

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "store/remove.h"

namespace {

// Sets a flag for the life of a scope, whatever way the scope ends.
class TFlagScope {
 public:
  explicit TFlagScope(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

 private:
  bool& FFlag;
};

const QString kInfoCaption = QStringLiteral("信息");

}  // namespace

TMainLogic::TMainLogic(TListRows& rows, TAlarmOpener& alarms, TMessageBoxes& boxes, const TClock& clock, TDataDir dir)
    : FRows(rows), FAlarms(alarms), FBoxes(boxes), FClock(clock), FDir(std::move(dir)) {}

bool TMainLogic::StartUp() {
  // Every moment the start-up catch-up leaves alone is looked at by the first tick.
  FLastSecond = SecondOf(FClock.Now()) - 1;
  try {
    if (DataFileExists(FDir.DataFilePath()))
      ::RefreshList(FRows, FBuffers, FDir.DataFilePath(), FClock, true, std::nullopt, &FMissedAtStartUp);
    else
      FBuffers.FHeader = CreateDataFile(FDir.DataFilePath());
    return true;
  } catch (const EPlatformError& e) {
    ShowErrorBox(FBoxes, e.Message());
    return false;
  }
}

void TMainLogic::RefreshList(bool catchUp) {
  ::RefreshList(FRows, FBuffers, FDir.DataFilePath(), FClock, catchUp);
}

TMainLogic::TSecondWindow TMainLogic::ExaminedWindow(int64_t nowSecond) {
  const int64_t after = nowSecond < FLastSecond ? nowSecond - 1 : FLastSecond;
  FLastSecond = nowSecond;
  return {after, nowSecond};
}

void TMainLogic::Ring(TDataImage& image, uint32_t index, TDateTime now) {
  TReminderRecord& record = FBuffers.FRecord;
  record = ReadRecord(image, index);
  FAlarms.OpenAlarm(SlotText(record.Title), SlotText(record.Content), record.NextTime);
  QString dateText, timeText;
  SplitMoment(record.NextTime, dateText, timeText);
  record.NextTime = NextOccurrence(record.Mode, dateText, timeText, now);
  WriteRecord(image, index, record);
  const QString path = FDir.DataFilePath();
  SaveDataImage(path, image);
  ::RefreshList(FRows, FBuffers, path, FClock, true, now);
}

bool TMainLogic::Tick() {
  // A box raised by a tick runs its own event loop in which the timer keeps
  // firing; without this a persistent fault would stack one box a second.
  if (FTickBoxOpen) return true;

  try {
    TDataImage image = LoadDataImage(FDir.DataFilePath());
    FBuffers.FHeader = ReadHeader(image);
    if (!CheckSignature(FBuffers.FHeader)) {
      TFlagScope boxOpen(FTickBoxOpen);
      FBoxes.Show(QStringLiteral("数据文件格式不对!"), kInfoCaption, TMsgIcon::Information, TMsgButtons::Ok);
      return false;
    }

    // The tick's own reading of the time: it decides which seconds ring and
    // is the reference for every moment the tick and its refreshes compute.
    const TDateTime now = FClock.Now();
    const TSecondWindow window = ExaminedWindow(SecondOf(now));
    if (FBuffers.FHeader.Count == 0) return true;

    // Moments are whole seconds; a little slack on either side, and the exact
    // test below decides.
    const double slack = 0.01 / 86400;
    const TDateTime lowest = double(window.After + 1) / 86400 - slack;
    const TDateTime beyond = double(window.UpTo + 1) / 86400 + slack;
    // Count is read anew at each step: after a ring it is what the refresh read.
    for (uint32_t i = 0; i < FBuffers.FHeader.Count; ++i) {
      const TDateTime next = ReadNextTime(image, i);
      if (!(next >= lowest && next < beyond) || !IsValidDateTime(next)) continue;
      if (window.Contains(SecondOf(next))) Ring(image, i, now);
    }
    return true;
  } catch (const EPlatformError& e) {
    TFlagScope boxOpen(FTickBoxOpen);
    ShowErrorBox(FBoxes, e.Message());
    return true;
  }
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
  const TDeleteResult result = DeleteRecord(FDir.DataFilePath(), toArchive ? &archive : nullptr, uint32_t(k),
                                            uint32_t(n), FBuffers.FHeader, FBuffers.FRecord, FClock);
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
