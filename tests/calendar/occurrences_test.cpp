// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/occurrences.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calendar/calendar.h"
#include "testutil.h"

namespace {

TEST(Occurrences, CountsTheSeriesFromItsMomentUpToTheEnd) {
  // Each row: mode, the moment it was due, the end (not counted), how many.
  const struct {
    int mode;
    const char* due;
    const char* end;
    int64_t count;
  } kCases[] = {
      {rmOnce, "2003-06-01 10:00:00", "2003-06-03 08:00:00", 1},
      {rmOnce, "2003-06-01 10:00:00", "2003-06-01 10:00:00", 0},
      {rmOnce, "2003-06-01 10:00:00", "2003-05-01 10:00:00", 0},
      {rmHourly, "2003-06-01 10:00:00", "2003-06-01 10:00:01", 1},
      {rmHourly, "2003-06-01 10:00:00", "2003-06-01 13:00:00", 3},
      {rmHourly, "2003-06-01 10:00:00", "2003-06-01 13:00:00.250", 4},
      {rmHourly, "2003-06-01 10:00:00", "2003-06-02 10:00:00", 24},
      {rmHourly, "2003-12-31 23:30:00", "2004-01-01 01:00:00", 2},
      {rmDaily, "2003-06-01 07:00:00", "2003-06-08 06:59:59", 7},
      {rmDaily, "2003-06-01 07:00:00", "2003-06-08 07:00:01", 8},
      {rmDaily, "2004-02-28 07:00:00", "2004-03-01 07:00:00", 2},
      {rmWeekly, "2003-06-02 09:00:00", "2003-06-30 09:00:00", 4},
      {rmWeekly, "2003-06-02 09:00:00", "2003-06-30 09:00:01", 5},
      {rmWeekly, "2003-12-29 09:00:00", "2004-01-05 08:00:00", 1},
      // The 31st rings only in the months that have one.
      {rmMonthly, "2003-01-31 09:00:00", "2003-06-01 00:00:00", 3},
      {rmMonthly, "2003-01-15 09:00:00", "2003-04-15 12:00:00", 4},
      {rmMonthly, "2003-11-15 09:00:00", "2004-02-15 09:00:00", 3},
      // 29 February falls back to the 28th in common years and stays there.
      {rmYearly, "2004-02-29 08:00:00", "2008-03-01 00:00:00", 5},
      {rmYearly, "2003-06-01 08:00:00", "2013-06-01 08:00:00", 10},
      {rmYearly, "2003-06-01 08:00:00", "2003-06-01 07:00:00", 0},
      // A series that would run past the last day there is.
      {rmMonthly, "9999-11-15 09:00:00", "9999-12-31 00:00:00", 2},
      // A mode only a damaged file holds counts as once.
      {9, "2003-06-01 10:00:00", "2003-07-01 10:00:00", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " due " << c.due << " end " << c.end);
    EXPECT_EQ(c.count, OccurrencesBefore(c.mode, Moment(c.due), Moment(c.end)));
  }
}

// Hours, days and weeks are counted by arithmetic; walking the series with
// the rule itself must give the same count.
TEST(Occurrences, FixedStepsAgreeWithTheRule) {
  const struct {
    int mode;
    const char* due;
    const char* end;
  } kCases[] = {
      {rmHourly, "2003-06-01 09:45:10", "2003-06-04 17:45:10"},
      {rmHourly, "2003-02-27 22:05:00", "2003-03-02 01:04:59"},
      {rmDaily, "2003-12-20 23:59:59", "2004-03-02 00:00:00"},
      {rmWeekly, "2003-01-01 00:00:00", "2004-01-01 00:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.due);
    const TDateTime end = Moment(c.end);
    int64_t walked = 0;
    for (TDateTime moment = Moment(c.due); moment < end; ++walked) {
      QString dateText, timeText;
      SplitMoment(moment, dateText, timeText);
      moment = NextOccurrence(c.mode, dateText, timeText, moment);
    }
    EXPECT_LT(0, walked);
    EXPECT_EQ(walked, OccurrencesBefore(c.mode, Moment(c.due), end));
  }
}

TEST(Occurrences, MomentsThatAreNoneCountNothing) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(0, OccurrencesBefore(rmHourly, kNaN, Moment("2003-06-01 10:00:00")));
  EXPECT_EQ(0, OccurrencesBefore(rmDaily, Moment("2003-06-01 10:00:00"), kInf));
  EXPECT_EQ(0, OccurrencesBefore(rmMonthly, -kInf, Moment("2003-06-01 10:00:00")));
}

}  // namespace
