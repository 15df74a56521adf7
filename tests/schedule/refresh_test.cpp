// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/refresh.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <functional>
#include <limits>

#include "platform/errors.h"
#include "schedule_fixture.h"

namespace {

class RefreshTest : public ScheduleTest {
 protected:
  // The refresh as the start-up runs it: with catch-up, the clock read per record.
  void Refresh(bool catchUp) { Logic.RefreshList(catchUp); }
  QString SubItem(int row) const { return Rows.Rows[size_t(row)].SubItems.join(QLatin1Char('|')); }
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
  for (int row = 1; row < 4; ++row) EXPECT_TRUE(Rows.Rows[size_t(row)].SubItems.isEmpty()) << row;
  EXPECT_EQ(before, File());
}

TEST_F(RefreshTest, WrongSignatureLeavesTheListEmptyAndTheFileFree) {
  QByteArray bytes = MakeDataFile({MakeRecord("a", rmDaily, "0601070000", "2003-06-01 07:00:00")});
  bytes[4] = 'v';
  WriteAll(Dir.DataFile(), bytes);
  Rows.Rows.push_back({"stale", {}});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_NO_THROW(Refresh(true));
  EXPECT_EQ(0, Rows.Count());
  EXPECT_EQ(bytes, File());
  EXPECT_NO_THROW(TFileStream(Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive));
}

TEST_F(RefreshTest, FailuresLeaveNoRowsAndTheFileFree) {
  const struct {
    const char* name;
    QByteArray bytes;  // empty: no file
    const char* error;
  } kCases[] = {
      {"missing file", {}, ""},
      {"short header", QByteArray("\0\0\0", 3), "Stream read error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QFile::remove(Dir.DataFile());
    if (!c.bytes.isEmpty()) WriteAll(Dir.DataFile(), c.bytes);
    Rows.Rows.push_back({"stale", {}});
    Clock.Set(Moment("2003-06-03 10:00:00"));
    try {
      Refresh(true);
      ADD_FAILURE() << "no error";
    } catch (const EPlatformError& e) {
      if (*c.error) {
        EXPECT_EQ(QString(c.error), e.Message());
      }
    }
    EXPECT_EQ(0, Rows.Count());
    // The file is never left locked against the next operation.
    if (QFile::exists(Dir.DataFile())) {
      EXPECT_NO_THROW(TFileStream(Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive));
    }
  }
}

// One damaged moment used to fail the whole refresh ("'nan' is not a valid
// date"), and with it the start-up and every alarm.
TEST_F(RefreshTest, DamagedMomentsAreShownAsDamagedAndNeverMoved) {
  const TReminderRecord a = MakeRecord("a", rmDaily, "0601070000", "2003-06-01 07:00:00");
  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), 2958466, -693600};
  for (const double bad : kBad) {
    SCOPED_TRACE(bad);
    TReminderRecord broken = MakeRecord("broken", rmDaily, "0601070000", "");
    broken.NextTime = bad;
    TReminderRecord unknownMode = broken;
    unknownMode.Mode = 9;
    WriteFile({a, broken, a, unknownMode});
    const QByteArray before = File();
    Clock.Set(Moment("2003-06-03 10:00:00"));
    EXPECT_NO_THROW(Refresh(true));
    ASSERT_EQ(4, Rows.Count());
    EXPECT_EQ(QByteArray("broken"), Rows.Rows[1].Caption);
    EXPECT_EQ(QStringList{QStringLiteral("每天提醒（时间已损坏）")}, Rows.Rows[1].SubItems);
    EXPECT_EQ(QStringList{QStringLiteral("（时间已损坏）")}, Rows.Rows[3].SubItems);
    // The sound ones are caught up; the damaged bytes stay as they were.
    EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(0));
    EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(2));
    EXPECT_EQ(before.mid(8 + 320, 320), File().mid(8 + 320, 320));
    EXPECT_EQ(before.mid(8 + 3 * 320, 320), File().mid(8 + 3 * 320, 320));
  }
}

// A Count beyond the records used to stop the refresh with "Stream read error".
TEST_F(RefreshTest, ACountBeyondTheRecordsShowsTheRecordsThatAreThere) {
  const TReminderRecord a = MakeRecord("a", rmDaily, "0601070000", "2003-06-01 07:00:00");
  const TReminderRecord b = MakeRecord("b", rmDaily, "0610070000", "2003-06-10 07:00:00");
  // Two whole records and half of a third.
  const QByteArray bytes = MakeDataFile(5, {a, b}) + QByteArray(100, 'x');
  WriteAll(Dir.DataFile(), bytes);
  Clock.Set(Moment("2003-06-03 10:00:00"));
  EXPECT_NO_THROW(Refresh(true));
  ASSERT_EQ(2, Rows.Count());
  EXPECT_EQ(QByteArray("b"), Rows.Rows[1].Caption);
  // Caught up in place; the header, the partial record and the length stay.
  const QByteArray after = File();
  EXPECT_EQ(bytes.size(), after.size());
  EXPECT_EQ(bytes.left(8), after.left(8));
  EXPECT_EQ(bytes.right(100), after.right(100));
  EXPECT_EQ(QString("2003-06-04 07:00:00"), NextTimeOf(0));
}

TEST_F(RefreshTest, MissingFileGivesTheOpenErrorWithItsPath) {
  try {
    Refresh(false);
    FAIL() << "no error";
  } catch (const EFOpenError& e) {
    EXPECT_EQ("Cannot open file " + Dir.DataFile(), e.Message());
  }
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

TEST(NextReminderText, NamesTheEarliestReminderStillToRing) {
  const TDateTime now = Moment("2003-06-01 09:59:58.500");
  // Each row: the records, the text.
  const struct {
    const char* name;
    std::vector<TReminderRecord> records;
    const char* want;
  } kCases[] = {
      {"none", {}, ""},
      {"today",
       {MakeRecord(Gbk("交房租"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
        MakeRecord(Gbk("晚"), rmDaily, "0601200000", "2003-06-01 20:00:00")},
       "下一个提醒：交房租，今天 10:00:00"},
      {"tomorrow",
       {MakeRecord(Gbk("交房租"), rmOnce, "0602100000", "2003-06-02 10:00:00")},
       "下一个提醒：交房租，明天 10:00:00"},
      {"later",
       {MakeRecord(Gbk("周报"), rmWeekly, "0610070000", "2003-06-10 07:00:00")},
       "下一个提醒：周报，2003-06-10 07:00:00"},
      {"rung and past left out",
       {MakeRecord(Gbk("响过"), rmOnce, "0501080000", "2103-05-01 08:00:00"),
        MakeRecord(Gbk("过期"), rmDaily, "0501080000", "2003-05-01 08:00:00"),
        MakeRecord(Gbk("年"), rmYearly, "0101000000", "2004-01-01 00:00:00")},
       "下一个提醒：年，2004-01-01 00:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(QString::fromUtf8(c.want), NextReminderText(TDataImage(MakeDataFile(c.records)), now));
  }
  EXPECT_EQ(QString(), NextReminderText(TDataImage(QByteArray("XXXXXXXX")), now)) << "no data file";
}

// What a Qt time zone makes of a local "yyyy-MM-dd hh:mm:ss" text: the oracle
// for moments the clock shows once.
int64_t ZoneMs(const char* zone, const char* local) {
  const QDateTime read = QDateTime::fromString(QString::fromLatin1(local), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  return QDateTime(read.date(), read.time(), QTimeZone(QByteArray(zone))).toMSecsSinceEpoch();
}

TEST(TimeLeft, CountsWholeUnitsOfRealTimeUntilTheMomentRings) {
  // Each row: zone, mode, next moment, now, the column's text, whether the
  // clock shows both moments once (then a Qt time zone checks the span).
  const struct {
    const char* zone;
    int32_t mode;
    const char* next;
    const char* now;
    const char* want;
    bool once;
  } kCases[] = {
      {"UTC", rmDaily, "2003-06-01 10:01:00.000", "2003-06-01 09:59:58.500", "1 分", true},
      {"UTC", rmDaily, "2003-06-01 10:00:00.000", "2003-06-01 09:59:58.500", "不到 1 分", true},
      {"UTC", rmDaily, "2003-06-01 10:00:00.000", "2003-06-01 10:00:00.000", "不到 1 分", true},
      // Past due: a repeating reminder the tick has not moved on yet.
      {"UTC", rmDaily, "2003-06-01 09:59:00.000", "2003-06-01 09:59:58.500", "已到期", true},
      {"UTC", rmHourly, "2003-06-01 13:20:00.000", "2003-06-01 10:00:00.000", "3 小时 20 分", true},
      // Cut down, never rounded up.
      {"UTC", rmHourly, "2003-06-01 13:20:00.000", "2003-06-01 09:59:59.000", "3 小时 20 分", true},
      {"UTC", rmHourly, "2003-06-01 13:20:00.000", "2003-06-01 10:00:01.000", "3 小时 19 分", true},
      {"UTC", rmDaily, "2003-06-01 13:00:00.000", "2003-06-01 10:00:00.000", "3 小时", true},
      {"UTC", rmDaily, "2003-06-02 09:59:00.000", "2003-06-01 10:00:00.000", "23 小时 59 分", true},
      {"UTC", rmWeekly, "2003-06-03 14:30:00.000", "2003-06-01 10:00:00.000", "2 天 4 小时", true},
      {"UTC", rmWeekly, "2003-06-03 10:00:00.000", "2003-06-01 10:00:00.000", "2 天", true},
      {"UTC", rmOnce, "2004-06-01 12:00:00.000", "2003-06-01 10:00:00.000", "366 天 2 小时", true},
      // A one-time reminder that rang was moved a hundred years on: nothing left.
      {"UTC", rmOnce, "2103-05-01 08:00:00.000", "2003-06-01 10:00:00.000", "", false},
      // Berlin puts its clock forward at 02:00 on 29 March 2026: a night an
      // hour shorter than the clock's faces say.
      {"Europe/Berlin", rmDaily, "2026-03-29 07:00:00.000", "2026-03-28 23:00:00.000", "7 小时", true},
      {"Europe/Berlin", rmWeekly, "2026-03-30 14:00:00.000", "2026-03-28 10:00:00.000", "2 天 3 小时", true},
      // 02:30 never shows that night: the reminder rings at the jump, an hour after 01:00.
      {"Europe/Berlin", rmDaily, "2026-03-29 02:30:00.000", "2026-03-29 01:00:00.000", "1 小时", false},
      {"Europe/Berlin", rmDaily, "2026-03-29 02:30:00.000", "2026-03-29 01:59:30.000", "不到 1 分", false},
      // On 25 October 2026 02:00-03:00 shows twice: an hour longer.
      {"Europe/Berlin", rmDaily, "2026-10-25 03:30:00.000", "2026-10-25 01:30:00.000", "3 小时", true},
      // A moment shown twice rings the first time.
      {"Europe/Berlin", rmDaily, "2026-10-25 02:30:00.000", "2026-10-25 01:30:00.000", "1 小时", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.next + " at " + c.now);
    const TTimeZoneScope zone(c.zone);
    const TDateTime next = Moment(QString::fromLatin1(c.next)), now = Moment(QString::fromLatin1(c.now));
    const std::optional<int64_t> left = TimeLeftMs(c.mode, next, now);
    EXPECT_EQ(QString::fromUtf8(c.want), TimeLeftText(left));
    if (c.once) {
      ASSERT_TRUE(left.has_value());
      EXPECT_EQ(ZoneMs(c.zone, c.next) - ZoneMs(c.zone, c.now), *left);
    }
  }
  EXPECT_EQ(QString(), TimeLeftText(TimeLeftMs(rmDaily, std::numeric_limits<double>::quiet_NaN(), 37773.5)))
      << "a damaged moment";
}

}  // namespace
