// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <limits>

#include "platform/errors.h"
#include "schedule_fixture.h"
#include "store/save.h"

namespace {

// Compares records byte for byte over the whole struct, NextTime included, so a record counts as
// unchanged only when every field still matches.
QByteArray Bytes(const TReminderRecord& record) {
  return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

using MainLogicTest = ScheduleTest;

// With no data file, StartUp writes one that is only the 8-byte header: a zero Count in the first
// four bytes, then the signature. It shows no box and no rows.
TEST_F(MainLogicTest, FirstStartCreatesAnEmptyFile) {
  Clock.Set(Moment("2003-06-01 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_EQ(QByteArray("\0\0\0\0VQ\0\0", 8), File());
  EXPECT_EQ(0, Rows.Count());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(0u, Logic.Buffers().FHeader.Count);
}

// Due 06-01 07:00 and started on 06-03 10:00, the daily reminder moves to the first 07:00 after
// now, 06-04. The row's sub-item shows that new moment.
TEST_F(MainLogicTest, StartUpCatchesUpPastDueReminders) {
  WriteFile({MakeRecord("daily", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(0));
  EXPECT_EQ(QStringList({"每天提醒（2003-06-04 7:00:00）"}), Rows.Rows.at(0).SubItems);
}

// Only past-due records are listed, each with its index in the file, so "ahead" at index 1 is
// skipped. Hourly: from 06-01 07:00 with now at 06-03 10:30, the next whole hour is 11:00. The
// once-only reminder's next moment is a hundred years on, 2103-05-20.
TEST_F(MainLogicTest, StartUpTellsWhichRemindersCameDueWhileNotRunning) {
  WriteFile({MakeRecord("hourly", rmHourly, "0601070000", "2003-06-01 07:00:00"),
             MakeRecord("ahead", rmDaily, "0610070000", "2003-06-10 07:00:00"),
             MakeRecord("once", rmOnce, "0520080000", "2003-05-20 08:00:00")});
  Clock.Set(Moment("2003-06-03 10:30:00"));
  ASSERT_TRUE(Logic.StartUp());
  const auto& missed = Logic.MissedAtStartUp();
  ASSERT_EQ(2u, missed.size());
  EXPECT_EQ(0u, missed[0].Index);
  EXPECT_EQ(QByteArray("hourly"), missed[0].Title);
  EXPECT_EQ(int(rmHourly), missed[0].Mode);
  EXPECT_EQ(QString("2003-06-01 07:00:00"), Text(missed[0].Due));
  EXPECT_EQ(QString("2003-06-03 11:00:00"), Text(missed[0].Next));
  EXPECT_EQ(2u, missed[1].Index);
  EXPECT_EQ(QString("2003-05-20 08:00:00"), Text(missed[1].Due));
  EXPECT_EQ(QString("2103-05-20 08:00:00"), Text(missed[1].Next));
}

// A record due after now leaves the missed list empty.
TEST_F(MainLogicTest, NothingMissedWhenNothingWasPastDue) {
  WriteFile({MakeRecord("ahead", rmDaily, "0610070000", "2003-06-10 07:00:00")});
  Clock.Set(Moment("2003-06-03 10:30:00"));
  ASSERT_TRUE(Logic.StartUp());
  EXPECT_TRUE(Logic.MissedAtStartUp().empty());
}

// A file too short for its header used to be reported as "Stream read error." without its name.
TEST_F(MainLogicTest, FailingStartUpNamesTheFileAndKeepsTheTimerOff) {
  // Every size here is shorter than the 8-byte header. StartUp returns false, the message gives
  // the path and the byte count, and the file keeps its length.
  for (const int size : {0, 3, 5}) {
    SCOPED_TRACE(size);
    Boxes.Shown.clear();
    WriteAll(Dir.DataFile(), QByteArray("\x02\0\0\0V", 5).left(size));
    Clock.Set(Moment("2003-06-03 10:00:00"));
    EXPECT_FALSE(Logic.StartUp());
    ASSERT_EQ(1u, Boxes.Shown.size());
    EXPECT_EQ(QStringLiteral("无法读取 %1：文件只有 %2 字节，不是完整的数据文件.").arg(Dir.DataFile()).arg(size),
              Boxes.Shown[0].Text);
    EXPECT_EQ(0, Rows.Count());
    EXPECT_EQ(size, File().size()) << "left as it was";
  }
}

// A Count beyond the records, or one damaged moment, used to fail the
// start-up and leave every alarm silent for the session.
TEST_F(MainLogicTest, WhatIsWrongInTheFileIsSaidOnceAndTheRestRuns) {
  // MakeDataFile(4, ...) writes a header that claims four records but holds three; the middle one
  // has a NaN moment.
  const auto kept = MakeRecord("kept", rmDaily, "0610070000", "2003-06-10 07:00:00");
  auto broken = MakeRecord("broken", rmDaily, "0601070000", "");
  broken.NextTime = std::numeric_limits<double>::quiet_NaN();
  WriteAll(Dir.DataFile(), MakeDataFile(4, {kept, broken, kept}));
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_TRUE(Boxes.Shown.empty()) << "the notes wait until the timer runs";
  // The damaged record still gets a row: three rows for three records. The note numbers it from
  // one, "第 2 条".
  EXPECT_EQ(3, Rows.Count());
  Logic.ShowFileNotes();
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("数据文件不完整：应有 4 条提醒，只找到 3 条。\n第 2 条提醒的时间已损坏，已跳过"),
            Boxes.Shown[0].Text);
  EXPECT_EQ(QString("信息"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Information, Boxes.Shown[0].Icon);
  // Said once: later refreshes of the same file say nothing.
  Logic.RefreshList(false);
  Logic.ShowFileNotes();
  EXPECT_EQ(1u, Boxes.Shown.size());
}

// A directory at the data file's path makes creation fail, and the box carries that error's text.
TEST_F(MainLogicTest, FailingCreationShowsItsError) {
  // A directory where the data file belongs can be neither opened nor replaced.
  ASSERT_TRUE(QDir().mkdir(Dir.DataFile()));
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_FALSE(Logic.StartUp());
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ("Cannot create file " + Dir.DataFile() + ".", Boxes.Shown[0].Text);
}

TEST_F(MainLogicTest, WrongSignatureAtStartUpIsNoError) {
  QByteArray bytes = MakeDataFile({MakeRecord("r", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  // Changing byte 6 spoils the signature. StartUp still succeeds with no rows and no box, while
  // the first Tick returns false and shows one box.
  bytes[6] = 1;
  WriteAll(Dir.DataFile(), bytes);
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_EQ(0, Rows.Count());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_FALSE(Logic.Tick());
  EXPECT_EQ(1u, Boxes.Shown.size());
}

class DeleteTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    WriteFile({MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00"),
               MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
               MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00")});
    // Two seconds before 乙 is due at 10:00, so start-up catches nothing up, and any clock past
    // 10:00 makes 乙 ring.
    Clock.Set(Moment("2003-06-01 09:59:58"));
    ASSERT_TRUE(Logic.StartUp());
  }
};

// The cases run in order on the same file. The two No answers leave three rows. Deleting row 1
// directly removes 乙, so row 1 is then 丙, which the last case sends to the archive, leaving only
// 甲. The file size follows 8 + 320 bytes per row.
TEST_F(DeleteTest, TheQuestionNamesTheReminderAndItsWay) {
  const struct {
    bool toArchive;
    TMsgResult answer;
    const char* question;
    int rowsAfter;
    bool archived;
  } kCases[] = {
      {true, TMsgResult::No, "确实要将记事条【乙】删除到备忘录中吗?", 3, false},
      {false, TMsgResult::No, "确实要将记事条【乙】直接删除吗?", 3, false},
      {false, TMsgResult::Yes, "确实要将记事条【乙】直接删除吗?", 2, false},
      {true, TMsgResult::Yes, "确实要将记事条【丙】删除到备忘录中吗?", 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.question);
    Boxes.Shown.clear();
    Boxes.Answer = c.answer;
    Rows.SelectedRow = 1;
    Logic.DeleteSelected(c.toArchive);
    ASSERT_EQ(1u, Boxes.Shown.size());
    EXPECT_EQ(QString(c.question), Boxes.Shown[0].Text);
    EXPECT_EQ(QString("信息"), Boxes.Shown[0].Caption);
    EXPECT_EQ(TMsgIcon::Question, Boxes.Shown[0].Icon);
    EXPECT_EQ(TMsgButtons::YesNo, Boxes.Shown[0].Buttons);
    EXPECT_EQ(c.rowsAfter, Rows.Count());
    EXPECT_EQ(8 + 320 * c.rowsAfter, File().size());
    EXPECT_EQ(uint32_t(c.rowsAfter), Logic.Buffers().FHeader.Count);
    EXPECT_EQ(c.archived, QFile::exists(Dir.Archive()));
  }
  EXPECT_EQ(Gbk("甲"), SlotText(RecordAt(File(), 0).Title));
}

// With no row selected, no question is asked and all three rows stay.
TEST_F(DeleteTest, NothingSelectedAsksNothing) {
  Rows.SelectedRow = -1;
  Logic.DeleteSelected(true);
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(3, Rows.Count());
}

TEST_F(DeleteTest, AnAlarmDuringTheQuestionLeavesNothingToDelete) {
  const QByteArray before = File();
  // The tick runs while the question box is up, as a timer would, and rings 乙. After that the file
  // must keep all three records, with 甲 still first.
  Boxes.OnShow = [this] {
    Clock.Set(Moment("2003-06-01 10:00:00.010"));
    Logic.Tick();
  };
  Rows.SelectedRow = 0;
  Logic.DeleteSelected(false);
  EXPECT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(3, Rows.Count());
  EXPECT_EQ(before.size(), File().size());
  EXPECT_EQ(Gbk("甲"), SlotText(RecordAt(File(), 0).Title));
}

TEST_F(DeleteTest, AnArchiveThatCannotBeWrittenKeepsTheReminder) {
  // A directory at the archive's path makes the archive write fail. The second box reports it, and
  // the data file stays byte-identical.
  ASSERT_TRUE(QDir().mkdir(Dir.Archive()));
  const QByteArray before = File();
  Rows.SelectedRow = 1;
  Logic.DeleteSelected(true);
  ASSERT_EQ(2u, Boxes.Shown.size());
  EXPECT_EQ(QString("无法写入备忘录，提醒条没有删除！"), Boxes.Shown[1].Text);
  EXPECT_EQ(QString("信息"), Boxes.Shown[1].Caption);
  EXPECT_EQ(TMsgIcon::Information, Boxes.Shown[1].Icon);
  EXPECT_EQ(before, File());
}

// A file another program changed after the list was built: "直接删除" on 甲
// used to leave 乙, 丙, 丙 of 甲, 乙, 丙, 丁 (丁 lost, 丙 doubled), and 修改
// wrote by the stale row's place.
TEST_F(DeleteTest, AListOlderThanTheFileActsOnNothingAndIsRebuilt) {
  const TReminderRecord a = MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00");
  const TReminderRecord b = MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00");
  const TReminderRecord c = MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00");
  const TReminderRecord d = MakeRecord(Gbk("丁"), rmDaily, "0611090000", "2003-06-11 09:00:00");
  TReminderRecord edited = b;
  SetSlotText(edited.Title, Gbk("乙二"));
  const struct {
    const char* change;
    std::vector<TReminderRecord> file;
  } kChanges[] = {
      {"replaced with four", {a, b, c, d}},
      {"one removed", {a, c}},
      {"one edited", {a, edited, c}},
      {"one moved", {b, a, c}},
  };
  // opOpenEditor only asks whether the row is still shown. opEditorSaves runs the save with the
  // record read before the change.
  enum TOperation { opArchive, opDirect, opOpenEditor, opEditorSaves };
  const char* const kOperations[] = {"删到备忘", "直接删除", "修改", "修改's save"};
  for (const auto& change : kChanges) {
    for (const TOperation op : {opArchive, opDirect, opOpenEditor, opEditorSaves}) {
      SCOPED_TRACE(std::string(change.change) + ", " + kOperations[op]);
      WriteFile({a, b, c});
      // The archive is removed on each pass, so any archive found afterwards was made by this
      // operation.
      QFile::remove(Dir.Archive());
      // Builds the list from 甲, 乙, 丙 before the file is replaced behind it.
      Logic.RefreshList(false);
      // In the four-record file, row 0 still holds 甲 where the list had it. In every other change,
      // row 1 no longer holds 乙.
      const int row = change.file.size() == 4 ? 0 : 1;
      Rows.SelectedRow = row;
      // What the editor read when it opened, before the change.
      TReminderRecord opened = Logic.ShownRecord(row);
      const QByteArray changed = MakeDataFile(change.file);
      WriteAll(Dir.DataFile(), changed);
      Boxes.Shown.clear();
      Boxes.Answer = TMsgResult::Yes;

      if (op == opArchive || op == opDirect) {
        Logic.DeleteSelected(op == opArchive);
      } else if (op == opOpenEditor) {
        EXPECT_FALSE(Logic.RowStillShown(row));
      } else {
        TReminderInput input;
        input.OpenMode = omEdit;
        input.EditIndex = row;
        input.Title = "saved";
        input.SetTime = {QStringLiteral("6"), QStringLiteral("20"), QStringLiteral("9"), QStringLiteral("0"),
                         QStringLiteral("0")};
        TDataHeader header{};
        // Only a record still in its place may be edited: a moved or changed one is not.
        const bool inPlace = size_t(row) < change.file.size() && Bytes(change.file[size_t(row)]) == Bytes(opened);
        const bool saved = SaveReminder(Dir.DataFile(), input, opened, header, Clock);
        EXPECT_EQ(inPlace, saved);
        // After a save, every other record is left exactly as the other program wrote it; continue
        // skips the refusal checks below.
        if (saved) {
          const QByteArray after = File();
          ASSERT_EQ(changed.size(), after.size());
          for (size_t i = 0; i < change.file.size(); ++i) {
            if (int(i) == row) continue;
            EXPECT_EQ(Bytes(change.file[i]), Bytes(RecordAt(after, uint32_t(i)))) << i;
          }
          EXPECT_EQ(QByteArray("saved"), SlotText(RecordAt(after, uint32_t(row)).Title));
          continue;
        }
        // The editor says so itself; the window rebuilds the list after it.
        Logic.ListChanged();
      }
      // Every refused operation leaves the changed file as written, creates no archive, says the
      // list was changed, and rebuilds the rows to match the file.
      EXPECT_EQ(changed, File()) << "nothing written";
      EXPECT_FALSE(QFile::exists(Dir.Archive())) << "nothing archived";
      ASSERT_FALSE(Boxes.Shown.empty());
      EXPECT_EQ(QString("提醒列表已被其他程序修改，请重新选择"), Boxes.Shown.back().Text);
      EXPECT_EQ(TMsgIcon::Information, Boxes.Shown.back().Icon);
      EXPECT_EQ(int(change.file.size()), Rows.Count()) << "the list shows the file now";
      EXPECT_EQ(SlotText(change.file.back().Title), Rows.Rows.back().Caption);
    }
  }
}

// The list used to keep showing the old file until something rang.
TEST_F(DeleteTest, TheTickRebuildsTheListOfAChangedFileKeepingTheSelectedReminder) {
  const TReminderRecord a = MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00");
  // Not due while the test runs: an alarm rebuilds the list without a selection.
  const TReminderRecord b = MakeRecord(Gbk("乙"), rmDaily, "0611100000", "2003-06-11 10:00:00");
  const TReminderRecord c = MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00");
  const TReminderRecord x = MakeRecord(Gbk("戊"), rmDaily, "0612090000", "2003-06-12 09:00:00");
  TReminderRecord edited = c;
  SetSlotText(edited.Title, Gbk("丙二"));
  const struct {
    const char* change;
    std::vector<TReminderRecord> file;
    int selectedAfter;
  } kCases[] = {
      {"one put before it", {x, a, b, c}, 3}, {"one removed before it", {b, c}, 1}, {"one appended", {a, b, c, x}, 2},
      {"it was edited", {a, b, edited}, -1},  {"it was removed", {a, b}, -1},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.change);
    WriteFile({a, b, c});
    Logic.RefreshList(false);
    Rows.SelectedRow = 2;
    WriteFile(k.file);
    // One second on each pass, so every Tick runs at a later moment than the one before.
    Clock.Set(Clock.Now() + 1.0 / 86400);
    Logic.FileMayHaveChanged();
    EXPECT_TRUE(Logic.Tick());
    ASSERT_EQ(int(k.file.size()), Rows.Count());
    for (size_t i = 0; i < k.file.size(); ++i) EXPECT_EQ(SlotText(k.file[i].Title), Rows.Rows[i].Caption) << i;
    EXPECT_EQ(k.selectedAfter, Rows.Selected());
  }
  // And the rebuilt list deletes the right one: 丙 of 戊, 甲, 乙, 丙.
  WriteFile({x, a, b, c});
  Clock.Set(Clock.Now() + 1.0 / 86400);
  Logic.Tick();
  // Row 3 is 丙 only in a list rebuilt from 戊, 甲, 乙, 丙, so deleting it and leaving 戊, 甲, 乙 shows
  // that the rows match the file.
  Rows.SelectedRow = 3;
  Boxes.Answer = TMsgResult::Yes;
  Logic.DeleteSelected(false);
  EXPECT_EQ(MakeDataFile({x, a, b}), File());
}

TEST_F(DeleteTest, ContentIsReadFromTheRecordOfTheRow) {
  WriteFile({MakeRecord("a", rmDaily, "0610070000", "2003-06-10 07:00:00", "first text"),
             MakeRecord("b", rmDaily, "0610070000", "2003-06-10 07:00:00", "second text")});
  // Content comes from the record at the given index. Index 2 is past the two records and throws
  // EReadError.
  EXPECT_EQ(QByteArray("second text"), Logic.ReadContent(1));
  EXPECT_THROW(Logic.ReadContent(2), EReadError);
}

}  // namespace
