// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waketimer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "testutil.h"

namespace {

TDateTime Local(int year, int month, int day, int hour, int minute) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0);
}

// Milliseconds since 1970 of a UTC date and time.
int64_t Utc(int year, int month, int day, int hour, int minute) {
  const TDateTime days = EncodeDate(year, month, day) - EncodeDate(1970, 1, 1);
  return (std::llround(days) * 86400 + hour * 3600 + minute * 60) * 1000;
}

}  // namespace

// The timer is armed for the wall-clock instant at which the local clock
// shows a reminder's moment, across the changes of daylight saving time.
TEST(WallClockOf, TheInstantTheLocalClockFirstShowsTheMoment) {
  const TTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // Each row: the local moment, and the UTC instant (hour, minute) or -1
  // for none.
  const struct {
    const char* what;
    TDateTime local;
    int64_t utc;
  } kCases[] = {
      {"winter", Local(2026, 1, 15, 10, 0), Utc(2026, 1, 15, 9, 0)},
      {"summer", Local(2026, 7, 1, 10, 0), Utc(2026, 7, 1, 8, 0)},
      {"just before the spring gap", Local(2026, 3, 29, 1, 59), Utc(2026, 3, 29, 0, 59)},
      {"in the gap the clock jumps over", Local(2026, 3, 29, 2, 30), -1},
      {"just after the gap", Local(2026, 3, 29, 3, 0), Utc(2026, 3, 29, 1, 0)},
      // 02:30 comes twice in autumn: the first time, still in summer time.
      {"the hour that comes twice", Local(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 30)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::optional<int64_t> wall = WallClockOf(c.local);
    if (c.utc < 0) {
      EXPECT_FALSE(wall.has_value());
    } else {
      ASSERT_TRUE(wall.has_value());
      EXPECT_EQ(c.utc, *wall);
    }
  }
  EXPECT_FALSE(WallClockOf(std::numeric_limits<double>::quiet_NaN()).has_value());
  EXPECT_FALSE(WallClockOf(std::numeric_limits<double>::infinity()).has_value());
}

// After a winter moment Qt maps the hour that comes twice to its second
// occurrence, and the timer was armed an hour late for it.
TEST(WallClockOf, TheHourThatComesTwiceIsItsFirstOccurrenceWhateverCameBefore) {
  for (const char* rule : {"CET-1CEST,M3.5.0,M10.5.0/3", "Europe/Berlin"}) {
    const TTimeZoneScope zone(rule);
    const struct {
      const char* before;
      TDateTime converted;
    } kBefore[] = {
        {"nothing", 0},
        {"a winter moment", Local(2026, 1, 15, 10, 0)},
        {"a summer moment", Local(2026, 7, 1, 10, 0)},
        {"the hour after", Local(2026, 10, 25, 3, 30)},
    };
    for (const auto& b : kBefore) {
      SCOPED_TRACE(std::string(rule) + ", after " + b.before);
      if (b.converted != 0) WallClockOf(b.converted);
      const TDateTime moment = Local(2026, 10, 25, 2, 59) + EncodeTime(0, 0, 50, 0);
      const std::optional<int64_t> wall = WallClockOf(moment);
      ASSERT_TRUE(wall.has_value());
      EXPECT_EQ(Utc(2026, 10, 25, 0, 59) + 50000, *wall);
    }
  }
}
