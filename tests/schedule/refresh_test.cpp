// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/refresh.h"

#include <QFile>
#include <functional>
#include <limits>

#include "platform/errors.h"
#include "schedule_fixture.h"

namespace {

class RefreshTest : public ScheduleTest {
 protected:
  // The refresh as the start-up runs it: with catch-up, the clock read per record.
  void Refresh(bool catchUp) { Logic.RefreshList(catchUp); }
  QString SubItem(int row) const { return Rows.Rows[row].SubItems.join(QLatin1Char('|')); }
};

TEST_F(RefreshTest, CountZeroReadsNoRecordWhateverFollows) {
  QByteArray bytes = MakeDataFile(0, {MakeRecord("x", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  WriteAll(Dir.DataFile(), bytes);
  Clock.Set(Moment("2003-06-03 10:00:00"));
  Refresh(true);
  EXPECT_EQ(0, Rows.Count());
  EXPECT_EQ(bytes, File());
}

TEST_F(RefreshTest, CatchUpMovesPastDueRemindersOnceFromNow) {
  WriteFile({MakeRecord("daily", rmDaily, "0601070000", "2003-06-01 07:00:00"),
             MakeRecord("once", rmOnce, "0520080000", "2003-05-20 08:00:00"),
             MakeRecord("ahead", rmWeekly, "0610090500", "2003-06-10 09:05:00"),
             MakeRecord("midnight", rmMonthly, "0604000000", "2003-06-04 00:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  Refresh(true);

  EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(0));
  EXPECT_EQ(QString("2103-05-20 08:00:00"), NextTimeOf(1));
  EXPECT_EQ(QString("2003-06-10 09:05:00"), NextTimeOf(2));
  ASSERT_EQ(4, Rows.Count());
  EXPECT_EQ(QByteArray("daily"), Rows.Rows[0].Caption);
  EXPECT_EQ(QString("每天提醒（2003-06-04 7:00:00）"), SubItem(0));
  EXPECT_EQ(QString("仅此一次（2103-05-20 8:00:00）"), SubItem(1));
  EXPECT_EQ(QString("每周提醒（2003-06-10 9:05:00）"), SubItem(2));
  // Midnight shows the date alone.
  EXPECT_EQ(QString("每月提醒（2003-06-04）"), SubItem(3));
}

TEST_F(RefreshTest, WithoutCatchUpPastMomentsStayAsStored) {
  WriteFile({MakeRecord("daily", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  const QByteArray before = File();
  Clock.Set(Moment("2003-06-03 10:00:00"));
  Refresh(false);
  EXPECT_EQ(before, File());
  EXPECT_EQ(QString("每天提醒（2003-06-01 7:00:00）"), SubItem(0));
}

TEST_F(RefreshTest, MomentEqualToNowIsNotPastDue) {
  WriteFile({MakeRecord("now", rmHourly, "0601100000", "2003-06-01 10:00:00")});
  Clock.Set(Moment("2003-06-01 10:00:00"));
  Refresh(true);
  EXPECT_EQ(QString("2003-06-01 10:00:00"), NextTimeOf(0));
}

TEST_F(RefreshTest, ModesAndActiveBytesOfDamagedRecords) {
  auto inactive = MakeRecord("inactive", rmDaily, "0610070000", "2003-06-10 07:00:00");
  inactive.Active = 0;
  // A mode outside 0 to 5 in the past used to spin the catch-up for ever.
  WriteFile({inactive, MakeRecord("mode7", 7, "0610070000", "2003-06-10 07:00:00"),
             MakeRecord("mode7past", 7, "0501070000", "2003-05-01 07:00:00"),
             MakeRecord("negative", -1, "0501070000", "2003-05-01 07:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  const QByteArray before = File();
  Refresh(true);
  ASSERT_EQ(4, Rows.Count());
  // An Active byte of 0 changes nothing: the row shows like any other.
  EXPECT_EQ(QString("每天提醒（2003-06-10 7:00:00）"), SubItem(0));
  for (int row = 1; row < 4; ++row) EXPECT_TRUE(Rows.Rows[row].SubItems.isEmpty()) << row;
  EXPECT_EQ(before, File());
}

TEST_F(RefreshTest, WrongSignatureLeavesTheListEmptyAndTheFileFree) {
  QByteArray bytes = MakeDataFile({MakeRecord("a", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  bytes[4] = 'v';
  WriteAll(Dir.DataFile(), bytes);
  Rows.Append("stale");
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_NO_THROW(Refresh(true));
  EXPECT_EQ(0, Rows.Count());
  EXPECT_EQ(bytes, File());
  EXPECT_NO_THROW(TFileStream(Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive));
}

TEST_F(RefreshTest, FailuresKeepTheRowsBuiltBefore) {
  struct Case {
    const char* name;
    std::function<void(RefreshTest&)> make;
    QString error;
    int rows;
  };
  const TReminderRecord a = MakeRecord("a", rmDaily, "0601070000", "2003-06-10 07:00:00");
  TReminderRecord broken = MakeRecord("broken", rmDaily, "0601070000", "");
  broken.NextTime = std::numeric_limits<double>::quiet_NaN();
  const Case kCases[] = {
      {"missing file", [](RefreshTest&) {}, QString(), 0},
      {"short header", [](RefreshTest& t) { WriteAll(t.Dir.DataFile(), QByteArray("\0\0\0", 3)); }, "Stream read error",
       0},
      {"count beyond the records",
       [a](RefreshTest& t) {
         WriteAll(t.Dir.DataFile(), MakeDataFile(3, {a, a}));
       },
       "Stream read error", 2},
      {"a moment that is no date",
       [a, broken](RefreshTest& t) {
         t.WriteFile({a, broken, a});
       },
       "'nan' is not a valid date", 2},
      {"a moment after the year 9999",
       [a, broken](RefreshTest& t) {
         TReminderRecord late = broken;
         late.NextTime = 2958466;
         t.WriteFile({a, late, a});
       },
       "'2958466' is not a valid date", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Dir.DataFile());
    c.make(*this);
    Rows.Append("stale");
    Clock.Set(Moment("2003-06-03 10:00:00"));
    try {
      Refresh(true);
      ADD_FAILURE() << "no error";
    } catch (const EPlatformError& e) {
      if (!c.error.isEmpty()) {
        EXPECT_EQ(c.error, e.Message());
      }
    }
    EXPECT_EQ(c.rows, Rows.Count());
    EXPECT_EQ(0, Rows.Updates) << "the list is left in an update";
    // A record whose moment fails keeps its row, without second-column text.
    if (c.error.endsWith(QLatin1String("is not a valid date"))) {
      EXPECT_TRUE(Rows.Rows[1].SubItems.isEmpty());
    }
    // The file is never left locked against the next operation.
    if (QFile::exists(Dir.DataFile())) {
      EXPECT_NO_THROW(TFileStream(Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive));
    }
  }
}

TEST_F(RefreshTest, MissingFileGivesTheOpenErrorWithItsPath) {
  try {
    Refresh(false);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ("Cannot open file " + Dir.DataFile(), e.Message());
  }
}

TEST_F(RefreshTest, NoDateFailureRowKeepsCaptionWithoutText) {
  TReminderRecord broken = MakeRecord("broken", rmDaily, "0601070000", "");
  broken.NextTime = std::numeric_limits<double>::infinity();
  WriteFile({MakeRecord("a", rmDaily, "0601070000", "2003-06-10 07:00:00"), broken});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_THROW(Refresh(true), EConvertError);
  ASSERT_EQ(2, Rows.Count());
  EXPECT_EQ(QByteArray("broken"), Rows.Rows[1].Caption);
  EXPECT_TRUE(Rows.Rows[1].SubItems.isEmpty());
}

TEST_F(RefreshTest, AGivenReferenceMovesOnlyWhatIsDueByThen) {
  WriteFile({MakeRecord("due", rmDaily, "0601100000", "2003-06-01 10:00:00"),
             MakeRecord("next second", rmDaily, "0601100001", "2003-06-01 10:00:01")});
  // The clock has run on; the reference is what counts.
  Clock.Set(Moment("2003-06-01 10:00:05"));
  TListBuffers buffers;
  RefreshList(Rows, buffers, Dir.DataFile(), Clock, true, Moment("2003-06-01 10:00:00.400"));
  EXPECT_EQ(QString("2003-06-02 10:00:00"), NextTimeOf(0));
  EXPECT_EQ(QString("2003-06-01 10:00:01"), NextTimeOf(1));
}

}  // namespace
