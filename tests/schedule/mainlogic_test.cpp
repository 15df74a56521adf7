// SPDX-License-Identifier: GPL-3.0-or-later
#include <QDir>
#include <QFile>
#include <limits>

#include "platform/errors.h"
#include "schedule_fixture.h"

namespace {

using MainLogicTest = ScheduleTest;

TEST_F(MainLogicTest, FirstStartCreatesAnEmptyFile) {
  Clock.Set(Moment("2003-06-01 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_EQ(QByteArray("\0\0\0\0VQ\0\0", 8), File());
  EXPECT_EQ(0, Rows.Count());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(0u, Logic.Buffers().FHeader.Count);
}

TEST_F(MainLogicTest, StartUpCatchesUpPastDueReminders) {
  WriteFile({MakeRecord("daily", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(0));
  EXPECT_EQ(QStringList({"每天提醒（2003-06-04 7:00:00）"}), Rows.Rows.at(0).SubItems);
}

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

TEST_F(MainLogicTest, NothingMissedWhenNothingWasPastDue) {
  WriteFile({MakeRecord("ahead", rmDaily, "0610070000", "2003-06-10 07:00:00")});
  Clock.Set(Moment("2003-06-03 10:30:00"));
  ASSERT_TRUE(Logic.StartUp());
  EXPECT_TRUE(Logic.MissedAtStartUp().empty());
}

// A file too short for its header used to be reported as "Stream read error." without its name.
TEST_F(MainLogicTest, FailingStartUpNamesTheFileAndKeepsTheTimerOff) {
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
  const auto kept = MakeRecord("kept", rmDaily, "0610070000", "2003-06-10 07:00:00");
  auto broken = MakeRecord("broken", rmDaily, "0601070000", "");
  broken.NextTime = std::numeric_limits<double>::quiet_NaN();
  WriteAll(Dir.DataFile(), MakeDataFile(4, {kept, broken, kept}));
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  EXPECT_TRUE(Boxes.Shown.empty()) << "the notes wait until the timer runs";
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
    Clock.Set(Moment("2003-06-01 09:59:58"));
    ASSERT_TRUE(Logic.StartUp());
  }
};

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

TEST_F(DeleteTest, NothingSelectedAsksNothing) {
  Rows.SelectedRow = -1;
  Logic.DeleteSelected(true);
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(3, Rows.Count());
}

TEST_F(DeleteTest, AnAlarmDuringTheQuestionLeavesNothingToDelete) {
  const QByteArray before = File();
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

TEST_F(DeleteTest, ContentIsReadFromTheRecordOfTheRow) {
  WriteFile({MakeRecord("a", rmDaily, "0610070000", "2003-06-10 07:00:00", "first text"),
             MakeRecord("b", rmDaily, "0610070000", "2003-06-10 07:00:00", "second text")});
  EXPECT_EQ(QByteArray("second text"), Logic.ReadContent(1));
  EXPECT_THROW(Logic.ReadContent(2), EReadError);
}

}  // namespace
