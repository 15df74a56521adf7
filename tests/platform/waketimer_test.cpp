// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waketimer.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "logcapture.h"
#include "platform/syscalls.h"
#include "testutil.h"

namespace {

TDateTime Local(int year, int month, int day, int hour, int minute) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, 0, 0);
}

// Milliseconds since 1970 of a UTC date and time.
int64_t Utc(int year, int month, int day, int hour, int minute) {
  const TDateTime days = EncodeDate(year, month, day) - EncodeDate(1970, 1, 1);
  return (std::llround(days) * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60) * 1000;
}

// The timer calls back through the event loop: one application for the
// tests that need it, left in the C locale the other tests expect.
void EnsureApplication() {
  static int argc = 1;
  static char name[] = "waketimer_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* app = [] {
    auto* made = new QCoreApplication(argc, argv);
    std::setlocale(LC_ALL, "C");
    return made;
  }();
  (void)app;
}

// Puts the real system calls back however a test ends.
struct TSysCallsScope {
  TSysCalls Saved = SysCalls();
  ~TSysCallsScope() { SysCalls() = Saved; }
};

// What the timer reported while the events already waiting were handled:
// nothing, or whether the clock was set. No waiting: a timerfd armed for a
// moment long past is readable at once.
struct TFires {
  std::vector<bool> ClockSet;
  void Watch(TWakeTimer& timer) {
    timer.OnFire = [this](bool clockSet) { ClockSet.push_back(clockSet); };
  }
};

void HandleWaitingEvents() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// 1900-01-01: long past whatever the real clock says.
const TDateTime kLongPast = 2;

}  // namespace

TEST(WallClockTimer, AMomentPastFiresAtOnceAndOnlyOnce) {
  EnsureApplication();
  TWallClockTimer timer;
  ASSERT_TRUE(timer.Precise()) << "this system has a timerfd";
  TFires fires;
  fires.Watch(timer);
  EXPECT_FALSE(timer.Armed());
  timer.ArmAt(kLongPast);
  EXPECT_TRUE(timer.Armed());
  HandleWaitingEvents();
  EXPECT_EQ(std::vector<bool>{false}, fires.ClockSet);
  EXPECT_FALSE(timer.Armed());

  // Stopped before the loop saw it: it never fires.
  timer.ArmAt(kLongPast);
  timer.Stop();
  EXPECT_FALSE(timer.Armed());
  HandleWaitingEvents();
  EXPECT_EQ(std::vector<bool>{false}, fires.ClockSet);
}

TEST(WallClockTimer, ASetClockFiresEarlyAndSaysSo) {
  EnsureApplication();
  const TSysCallsScope restore;
  // Each row: what reading the timer gives, what the timer reports.
  const struct {
    const char* name;
    int error;
    std::vector<bool> fires;
    bool armedAfter;
  } kCases[] = {
      {"the clock was set", ECANCELED, {true}, false},
      // Someone else read it first: not ours to act on.
      {"nothing to read", EAGAIN, {}, true},
  };
  static int gError = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    gError = c.error;
    // The expiration is taken, so that the timer is readable once, as it is
    // after a real setting of the clock.
    SysCalls().Read = [](int fd, void* buffer, size_t count) -> ssize_t {
      RealSysCalls().Read(fd, buffer, count);
      errno = gError;
      return -1;
    };
    TWallClockTimer timer;
    TFires fires;
    fires.Watch(timer);
    timer.ArmAt(kLongPast);
    HandleWaitingEvents();
    EXPECT_EQ(c.fires, fires.ClockSet);
    EXPECT_EQ(c.armedAfter, timer.Armed());
    timer.Stop();
  }
}

TEST(WallClockTimer, WithoutATimerfdItFallsBackAndSaysWhy) {
  EnsureApplication();
  const TSysCallsScope restore;
  SysCalls().TimerFdCreate = [](int, int) {
    errno = ENOSYS;
    return -1;
  };
  const TLogCapture log("koravel.alarm");
  TWallClockTimer timer;
  EXPECT_FALSE(timer.Precise());
  ASSERT_EQ(1, log.Lines().size());
  EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("no timerfd"))) << log.Lines()[0].toStdString();
  EXPECT_TRUE(log.Lines()[0].contains(QString::fromLocal8Bit(std::strerror(ENOSYS))));
  timer.ArmAt(kLongPast);
  EXPECT_TRUE(timer.Armed());
  timer.Stop();
  EXPECT_FALSE(timer.Armed());
}

TEST(WallClockTimer, AMomentTheTimerfdRefusesFallsBackAndSaysWhy) {
  EnsureApplication();
  const TSysCallsScope restore;
  TWallClockTimer timer;
  ASSERT_TRUE(timer.Precise());
  SysCalls().TimerFdSetTime = [](int, int, const itimerspec*, itimerspec*) {
    errno = EINVAL;
    return -1;
  };
  const TLogCapture log("koravel.alarm");
  TFires fires;
  fires.Watch(timer);
  timer.ArmAt(kLongPast);
  EXPECT_TRUE(timer.Armed());
  ASSERT_EQ(1, log.Lines().size());
  EXPECT_TRUE(log.Lines()[0].startsWith(QStringLiteral("timerfd refused"))) << log.Lines()[0].toStdString();
  // The refused timerfd never becomes readable; the fallback waits for the next turn of a second.
  HandleWaitingEvents();
  EXPECT_TRUE(fires.ClockSet.empty());
  timer.Stop();
}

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
