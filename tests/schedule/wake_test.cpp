// SPDX-License-Identifier: GPL-3.0-or-later
// The tick that sleeps until something can happen against the tick that runs
// every second, on the same clock readings and the same changes of the file:
// the same reminders ring at the same readings, the files end the same, the
// same boxes show.
#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "platform/waketimer.h"
#include "schedule/mainlogic.h"
#include "testutil.h"

namespace {

// What happens before a reading: another program writes the file, or the
// clock is set.
struct TChange {
  std::function<QByteArray(const QByteArray& file)> Write;  // new contents from the present ones
  bool Remove = false;
  double ClockSetBy = 0;  // seconds
};

// One logic over its own folder, with its own fakes, and a log of what it did.
struct TTicker {
  explicit TTicker(const TClock& clock) : Logic(Rows, Alarms, Boxes, clock, Dir.Dir()) {
    Alarms.OnOpen = [this, &clock] {
      Log << QString::fromLatin1(Alarms.Opened.back().Title) + QStringLiteral(" @ ") + Text(clock.Now());
    };
  }
  TTempDataDir Dir;
  TFakeRows Rows;
  TFakeAlarms Alarms;
  TFakeBoxes Boxes;
  TMainLogic Logic;
  QStringList Log;
  bool Running = true;
  int Ticks = 0;
};

struct TRun {
  QStringList EverySecondLog, SleepingLog;
  QStringList EverySecondBoxes, SleepingBoxes;
  QByteArray EverySecondFile, SleepingFile;
  int EverySecondTicks = 0, SleepingTicks = 0;
};

// The texts shown, the ticker's folder written as DIR.
QStringList BoxTexts(const TTicker& ticker) {
  QStringList texts;
  for (const auto& box : ticker.Boxes.Shown) texts << QString(box.Text).replace(ticker.Dir.Dir().Dir(), "DIR");
  return texts;
}

// Starts both at start, then reads the clock just after each turn of a
// second for the given number of seconds, applying the changes before the
// readings they are keyed to. Time runs as the system's does, in
// milliseconds since 1970; the clock reads it as local time and the sleeping
// one's timer fires at a wall-clock time, both through the program's own
// conversions, so that daylight saving time comes out as it does there.
TRun RunBoth(const std::vector<TReminderRecord>& records, const char* start, int seconds,
             const std::map<int, TChange>& changes, const std::function<QByteArray(const QByteArray&)>& spoil = nullptr,
             const TRuleBook& rules = {}) {
  const std::optional<int64_t> startMs = WallClockOf(Moment(QString::fromLatin1(start)));
  EXPECT_TRUE(startMs.has_value());
  if (!startMs) return {};
  TFixedClock clock(LocalMomentOf(*startMs));
  TTicker everySecond(clock), sleeping(clock);
  for (TTicker* t : {&everySecond, &sleeping}) {
    WriteAll(t->Dir.DataFile(), spoil ? spoil(MakeDataFile(records)) : MakeDataFile(records));
    SaveRules(RuleFilePath(t->Dir.DataFile()), rules);
    EXPECT_TRUE(t->Logic.StartUp());
    // As the window does once its timer runs.
    t->Logic.ShowFileNotes();
  }
  int64_t offsetMs = 0;
  const int64_t baseMs = *startMs - *startMs % 1000;
  // Just after the turn of second k, a little later some times than others.
  auto reading = [&](int k) { return baseMs + int64_t(k) * 1000 + offsetMs + 5 + int64_t{k % 7} * 10; };
  // Where the sleeping one's timer stands: armed when it last ticked or was told of a change.
  auto arm = [&](int64_t nowMs) -> std::optional<int64_t> {
    const std::optional<TDateTime> wake = sleeping.Logic.NextWake();
    if (!wake) return std::nullopt;
    return FireTimeOf(*wake, nowMs);
  };
  std::optional<int64_t> fires = arm(*startMs);
  for (int k = 1; k <= seconds; ++k) {
    if (const auto change = changes.find(k); change != changes.end()) {
      offsetMs += int64_t(change->second.ClockSetBy * 1000);
      // Half a second before the reading, on the clock as it now stands.
      clock.Set(LocalMomentOf(reading(k) - 500));
      for (TTicker* t : {&everySecond, &sleeping}) {
        if (change->second.Write) {
          const QByteArray present = QFile::exists(t->Dir.DataFile()) ? ReadAll(t->Dir.DataFile()) : QByteArray();
          WriteAll(t->Dir.DataFile(), change->second.Write(present));
        }
        if (change->second.Remove) QFile::remove(t->Dir.DataFile());
      }
      // What the watcher and the wall-clock timer tell the sleeping one.
      if (change->second.Write || change->second.Remove) sleeping.Logic.FileMayHaveChanged();
      if (change->second.ClockSetBy != 0) sleeping.Logic.ClockMayHaveChanged();
      fires = arm(reading(k) - 500);
    }
    clock.Set(LocalMomentOf(reading(k)));
    if (everySecond.Running) {
      ++everySecond.Ticks;
      everySecond.Running = everySecond.Logic.Tick();
    }
    if (sleeping.Running && fires && reading(k) >= *fires) {
      ++sleeping.Ticks;
      sleeping.Running = sleeping.Logic.Tick();
      fires = arm(reading(k));
    }
  }
  TRun run;
  run.EverySecondLog = everySecond.Log;
  run.SleepingLog = sleeping.Log;
  run.EverySecondBoxes = BoxTexts(everySecond);
  run.SleepingBoxes = BoxTexts(sleeping);
  run.EverySecondFile = QFile::exists(everySecond.Dir.DataFile()) ? ReadAll(everySecond.Dir.DataFile()) : QByteArray();
  run.SleepingFile = QFile::exists(sleeping.Dir.DataFile()) ? ReadAll(sleeping.Dir.DataFile()) : QByteArray();
  run.EverySecondTicks = everySecond.Ticks;
  run.SleepingTicks = sleeping.Ticks;
  return run;
}

// The file with one more record, as another program would append it.
std::function<QByteArray(const QByteArray&)> Append(const TReminderRecord& record) {
  return [record](const QByteArray& file) {
    QByteArray bytes = file + QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
    const uint32_t count = uint32_t((bytes.size() - 8) / 320);
    std::memcpy(bytes.data(), &count, sizeof count);
    return bytes;
  };
}

std::function<QByteArray(const QByteArray&)> Replace(const std::vector<TReminderRecord>& records) {
  return [records](const QByteArray&) { return MakeDataFile(records); };
}

TEST(WakeTest, SleepingRingsAndMovesExactlyAsTickingEverySecond) {
  const struct {
    const char* name;
    std::vector<TReminderRecord> records;
    int seconds;
    std::map<int, TChange> changes;
    QStringList rings;  // what both must have rung
    QStringList boxes;
    std::function<QByteArray(const QByteArray&)> spoil = nullptr;  // the file at the start
    bool sleeps = true;                                            // false: the first tick is all either runs
    const char* start = "2003-06-01 09:59:59.500";                 // local time
    const char* zone = nullptr;                                    // TZ, when not the machine's
  } kCases[] = {
      {"reminders at their seconds, two in one second",
       {MakeRecord("daily", rmDaily, "0601100000", "2003-06-01 10:00:00"),
        MakeRecord("hourly", rmHourly, "0601100000", "2003-06-01 10:00:00"),
        MakeRecord("weekly", rmWeekly, "0601100007", "2003-06-01 10:00:07"),
        MakeRecord("once", rmOnce, "0601100100", "2003-06-01 10:01:00"),
        MakeRecord("stale", rmDaily, "0601090000", "2003-06-01 09:00:00")},
       90,
       {},
       {"daily @ 2003-06-01 10:00:00", "hourly @ 2003-06-01 10:00:00", "weekly @ 2003-06-01 10:00:07",
        "once @ 2003-06-01 10:01:00"},
       {}},
      {"the clock set back",
       {MakeRecord("rung", rmDaily, "0601100005", "2003-06-01 10:00:05")},
       40,
       // Another program adds a reminder for a second already passed; the
       // clock is then set back and that second comes round again.
       {{20, {Append(MakeRecord("added", rmDaily, "0601100010", "2003-06-01 10:00:10")), false, 0}},
        {25, {nullptr, false, -20}}},
       {"rung @ 2003-06-01 10:00:05", "added @ 2003-06-01 10:00:10"},
       {}},
      {"the clock jumps a day forward",
       {MakeRecord("hourly", rmHourly, "0601100030", "2003-06-01 10:00:30"),
        MakeRecord("afternoon", rmDaily, "0601150000", "2003-06-01 15:00:00"),
        MakeRecord("next week", rmWeekly, "0608090000", "2003-06-08 09:00:00")},
       30,
       {{10, {nullptr, false, 86400}}},
       {"hourly @ 2003-06-02 10:00:09", "afternoon @ 2003-06-02 10:00:09"},
       {}},
      {"the file replaced by another program",
       {MakeRecord("old", rmDaily, "0601100020", "2003-06-01 10:00:20")},
       40,
       {{11,
         {Replace({MakeRecord("this second", rmDaily, "0601100010", "2003-06-01 10:00:10"),
                   MakeRecord("next second", rmDaily, "0601100011", "2003-06-01 10:00:11"),
                   MakeRecord("later", rmDaily, "0601100025", "2003-06-01 10:00:25"),
                   MakeRecord("past", rmDaily, "0601095900", "2003-06-01 09:59:00")}),
          false, 0}}},
       {"this second @ 2003-06-01 10:00:10", "next second @ 2003-06-01 10:00:11", "later @ 2003-06-01 10:00:25"},
       {}},
      {"the file goes bad",
       {MakeRecord("never", rmDaily, "0601100020", "2003-06-01 10:00:20")},
       40,
       {{10,
         {[](const QByteArray& file) {
            QByteArray bad = file;
            bad[4] = 'X';
            return bad;
          },
          false, 0}}},
       {},
       {QStringLiteral("数据文件格式不对!")}},
      {"the file gone for a while",
       {MakeRecord("before", rmDaily, "0601100005", "2003-06-01 10:00:05")},
       30,
       {{10, {nullptr, true, 0}},
        {13,
         {Replace({MakeRecord("missed", rmDaily, "0601100012", "2003-06-01 10:00:12"),
                   MakeRecord("after", rmDaily, "0601100020", "2003-06-01 10:00:20")}),
          false, 0}}},
       {"before @ 2003-06-01 10:00:05", "missed @ 2003-06-01 10:00:12", "after @ 2003-06-01 10:00:20"},
       {"Cannot open file DIR/Vesk.Dat.", "Cannot open file DIR/Vesk.Dat.", "Cannot open file DIR/Vesk.Dat."}},
      // The sleeping tick used to say this only at the minute's look.
      {"a wrong signature from the start",
       {MakeRecord("never", rmDaily, "0601100000", "2003-06-01 10:00:00")},
       70,
       {},
       {},
       {QStringLiteral("数据文件格式不对!")},
       [](const QByteArray& file) {
         QByteArray bad = file;
         bad[5] = 'X';
         return bad;
       },
       false},
      {"a damaged moment from the start",
       {MakeRecord("rings", rmDaily, "0601100003", "2003-06-01 10:00:03"),
        MakeRecord("damaged", rmDaily, "0601100002", "2003-06-01 10:00:02"),
        MakeRecord("later", rmHourly, "0601100010", "2003-06-01 10:00:10")},
       20,
       {},
       {"rings @ 2003-06-01 10:00:03", "later @ 2003-06-01 10:00:10"},
       {QStringLiteral("第 2 条提醒的时间已损坏，已跳过")},
       [](const QByteArray& file) {
         QByteArray bad = file;
         const double nan = std::nan("");
         std::memcpy(bad.data() + 8 + 320 + 56, &nan, sizeof nan);
         return bad;
       }},
      // The clock shows 02:00 to 02:59:59 twice: each moment in that hour
      // rings the first time it comes, and an hourly one then waits for 03:59:50.
      {"autumn: the hour that comes twice",
       {MakeRecord("daily", rmDaily, "1025023000", "2026-10-25 02:30:00"),
        MakeRecord("hourly", rmHourly, "1025025950", "2026-10-25 02:59:50"),
        MakeRecord("after", rmDaily, "1025031000", "2026-10-25 03:10:00")},
       3 * 3600 + 60,
       {},
       {"daily @ 2026-10-25 02:30:00", "hourly @ 2026-10-25 02:59:50", "after @ 2026-10-25 03:10:00",
        "hourly @ 2026-10-25 03:59:50"},
       {},
       nullptr,
       true,
       "2026-10-25 01:59:59.500",
       "Europe/Berlin"},
      // The clock jumps from 01:59:59 to 03:00:00: a moment in between rings
      // at the jump, an hourly one at 01:59:50 rings once before it and next
      // at 03:59:50.
      {"spring: the hour the clock skips",
       {MakeRecord("hourly", rmHourly, "0329015950", "2026-03-29 01:59:50"),
        MakeRecord("skipped", rmDaily, "0329023000", "2026-03-29 02:30:00"),
        MakeRecord("daily", rmDaily, "0329031500", "2026-03-29 03:15:00")},
       2 * 3600,
       {},
       {"hourly @ 2026-03-29 01:59:50", "skipped @ 2026-03-29 03:00:00", "daily @ 2026-03-29 03:15:00",
        "hourly @ 2026-03-29 03:59:50"},
       {},
       nullptr,
       true,
       "2026-03-29 01:59:40.500",
       "Europe/Berlin"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TTimeZoneScope> zone;
    if (c.zone) zone = std::make_unique<TTimeZoneScope>(c.zone);
    const TRun run = RunBoth(c.records, c.start, c.seconds, c.changes, c.spoil);
    EXPECT_EQ(c.rings, run.EverySecondLog);
    EXPECT_EQ(run.EverySecondLog, run.SleepingLog);
    EXPECT_EQ(run.EverySecondFile, run.SleepingFile);
    EXPECT_EQ(run.EverySecondBoxes, run.SleepingBoxes);
    EXPECT_EQ(c.boxes, run.EverySecondBoxes);
    // And it slept: far fewer ticks than seconds.
    if (c.sleeps) {
      EXPECT_LT(run.SleepingTicks, run.EverySecondTicks) << run.SleepingTicks << " of " << run.EverySecondTicks;
    }
  }
}

// The same for reminders that repeat by a rule.
TEST(WakeTest, SleepingRingsRulesExactlyAsTickingEverySecond) {
  const struct {
    const char* name;
    const char* rule;
    const char* start;
    const char* next;
    int seconds;
    std::map<int, TChange> changes;
    QStringList rings;
  } kCases[] = {
      {"every minute",
       "FREQ=MINUTELY",
       "2003-06-01 09:00:00",
       "2003-06-01 10:00:00",
       150,
       {},
       {"r @ 2003-06-01 10:00:00", "r @ 2003-06-01 10:01:00", "r @ 2003-06-01 10:02:00"}},
      {"twice, then never again",
       "FREQ=MINUTELY;INTERVAL=2;COUNT=2",
       "2003-06-01 09:58:00",
       "2003-06-01 10:00:00",
       300,
       {},
       {"r @ 2003-06-01 10:00:00"}},
      // 2003-06-01 is a Sunday: the clock jumps into Monday.
      {"working days, the clock a day on",
       "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
       "2003-05-26 10:00:20",
       "2003-06-02 10:00:20",
       40,
       {{10, {nullptr, false, 86400}}},
       {"r @ 2003-06-02 10:00:20"}},
      // The first Sunday of the month rings once, though its second comes round again.
      {"the first Sunday, the clock set back over it",
       "FREQ=MONTHLY;BYDAY=1SU",
       "2003-05-04 10:00:05",
       "2003-06-01 10:00:05",
       40,
       {{25, {nullptr, false, -20}}},
       {"r @ 2003-06-01 10:00:05"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TRuleBook rules;
    const std::vector<TReminderRecord> records{MakeRuleRecord("r", 0x77, {c.rule, Moment(QString::fromLatin1(c.start))},
                                                              Moment(QString::fromLatin1(c.next)), rules),
                                               MakeRecord("plain", rmHourly, "0601100030", "2003-06-01 10:00:30")};
    const TRun run = RunBoth(records, "2003-06-01 09:59:59.500", c.seconds, c.changes, nullptr, rules);
    QStringList rings = run.EverySecondLog.filter(QStringLiteral("r @"));
    EXPECT_EQ(c.rings, rings);
    EXPECT_EQ(run.EverySecondLog, run.SleepingLog);
    EXPECT_EQ(run.EverySecondFile, run.SleepingFile);
    EXPECT_LT(run.SleepingTicks, run.EverySecondTicks);
  }
}

}  // namespace
