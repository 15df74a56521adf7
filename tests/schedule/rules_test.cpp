// SPDX-License-Identifier: GPL-3.0-or-later
// Reminders that repeat by a rule: the tick and the catch-up against libical's
// own iterator stepped from DTSTART, daylight saving, older builds' moves,
// rules that run out, the missed-alarm window.
#include <libical/ical.h>

#include <QFile>
#include <algorithm>
#include <random>

#include "schedule/snoozes.h"
#include "schedule_fixture.h"
#include "store/recordid.h"
#include "store/rulebook.h"

namespace {

// Seconds since 1899-12-30 00:00 and a time_t on a zone-less timeline are
// the same calendar counted from two origins.
constexpr int64_t kUnixDay = 25569;

icaltimetype Floating(int64_t second) {
  icaltimetype t = icaltime_from_timet_with_zone(time_t(second - kUnixDay * 86400), 0, icaltimezone_get_utc_timezone());
  t.zone = nullptr;
  return t;
}

int64_t SecondOfFloating(icaltimetype t) {
  t.zone = icaltimezone_get_utc_timezone();
  return int64_t(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone())) + kUnixDay * 86400;
}

// The oracle: libical's iterator from DTSTART, without our shortcuts: the
// series' moments up to the first after `until` (fewer when it ends).
std::vector<int64_t> OracleSeries(const QByteArray& rule, int64_t start, int64_t until) {
  std::vector<int64_t> series;
  icalrecur_iterator* it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule.constData()), Floating(start));
  for (int step = 0; it && step < 100000; ++step) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t) || t.year > 9999) break;
    series.push_back(SecondOfFloating(t));
    if (series.back() > until) break;
  }
  if (it) icalrecur_iterator_free(it);
  return series;
}

// The first moment of the series after `after`; -1 when it has ended before.
int64_t FirstAfter(const std::vector<int64_t>& series, int64_t after) {
  const auto found = std::upper_bound(series.begin(), series.end(), after);
  return found == series.end() ? -1 : *found;
}

TDateTime At(int64_t second) {
  return double(second) / 86400;
}

const char* const kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// A random rule of the kinds people ask for, and the span within which the
// moment sought lies from its start (about 30 steps: libical steps through
// ICU's calendar, which is slow, and the oracle walks from DTSTART).
struct TRandomRule {
  QByteArray Text;
  int64_t Span = 0;
};

TRandomRule RandomRule(std::mt19937& random, int64_t start) {
  auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
  auto days = [&] {
    QByteArrayList chosen;
    const int mask = pick(1, 127);
    for (int d = 0; d < 7; ++d)
      if (mask & (1 << d)) chosen << kDays[d];
    return chosen.join(',');
  };
  TRandomRule r;
  const int interval = pick(0, 2) == 0 ? 1 : pick(1, 6);
  switch (pick(0, 9)) {
    case 0:
      r.Text = "FREQ=MINUTELY;INTERVAL=" + QByteArray::number(interval * pick(1, 20));
      r.Span = 30LL * 60 * 20 * interval;
      break;
    case 1:
      r.Text = "FREQ=HOURLY;INTERVAL=" + QByteArray::number(interval);
      r.Span = 30LL * 3600 * interval;
      break;
    case 2:
      r.Text = "FREQ=DAILY;INTERVAL=" + QByteArray::number(interval) + (pick(0, 1) ? ";BYDAY=" + days() : "");
      r.Span = 30LL * 86400 * interval;
      break;
    case 3:
    case 4:
      r.Text = "FREQ=WEEKLY;INTERVAL=" + QByteArray::number(interval) + (pick(0, 3) ? ";BYDAY=" + days() : "");
      r.Span = 15LL * 7 * 86400 * interval;
      break;
    case 5: {
      // The Nth or last weekday of the month.
      const int nth[] = {1, 2, 3, 4, -1, -2};
      r.Text = "FREQ=MONTHLY;INTERVAL=" + QByteArray::number(interval) +
               ";BYDAY=" + QByteArray::number(nth[pick(0, 5)]) + kDays[pick(0, 6)];
      r.Span = 12LL * 31 * 86400 * interval;
      break;
    }
    case 6: {
      // Month ends: the 29th to 31st are missing from some months.
      const int day[] = {1, 15, 28, 29, 30, 31, -1};
      r.Text = "FREQ=MONTHLY;INTERVAL=" + QByteArray::number(interval) +
               ";BYMONTHDAY=" + QByteArray::number(day[pick(0, 6)]);
      r.Span = 12LL * 31 * 86400 * interval;
      break;
    }
    case 7:
      r.Text = "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=" + QByteArray(pick(0, 1) ? "-1" : "1");
      r.Span = 12LL * 31 * 86400;
      break;
    case 8:
      // 29 February, and the last Sunday of March and October, when Europe/Berlin's clock jumps.
      r.Text = pick(0, 1) ? QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29")
                          : "FREQ=YEARLY;BYMONTH=" + QByteArray(pick(0, 1) ? "3" : "10") + ";BYDAY=-1SU";
      r.Span = 12LL * 366 * 86400;
      break;
    default:
      r.Text = "FREQ=YEARLY;INTERVAL=" + QByteArray::number(interval);
      r.Span = 12LL * 366 * 86400;
      break;
  }
  // An end now and then: a count, or a last day.
  if (const int end = pick(0, 5); end == 0) {
    r.Text += ";COUNT=" + QByteArray::number(pick(1, 40));
  } else if (end == 1) {
    const icaltimetype until = Floating(start + std::uniform_int_distribution<int64_t>(0, r.Span)(random));
    r.Text += ";UNTIL=" + QByteArray(icaltime_as_ical_string(until));
  }
  return r;
}

int64_t RandomDay(std::mt19937& random) {
  return std::uniform_int_distribution<int64_t>(43831, 47848)(random);  // 2020-01-01 .. 2030-12-31
}

// Often the hours daylight saving skips or repeats, and the day's edges.
int64_t RandomTime(std::mt19937& random) {
  const int64_t times[] = {2 * 3600 + 1800, 1 * 3600 + 1800, 0, 86399, 7 * 3600 + 1800};
  const int which = std::uniform_int_distribution<int>(0, 9)(random);
  return which < 5 ? times[which] : std::uniform_int_distribution<int64_t>(0, 86399)(random);
}

constexpr uint64_t kFirstId = 0x100;

TReminderRecord RuleRecord(uint64_t id, const TRepeatRule& rule, int64_t next, TRuleBook& rules) {
  return MakeRuleRecord("r" + QByteArray::number(qulonglong(id)), id, rule, At(next), rules);
}

// What a record holds once moved on: its moment, or "ended" for a once
// reminder that has rung (the series had no moment left).
QString Got(const TReminderRecord& record, TDateTime reference) {
  if (record.Mode == rmOnce && record.NextTime > reference + 99 * 365) return QStringLiteral("ended");
  return Text(record.NextTime);
}

constexpr int kOracleCases = 10000;
constexpr int kPerTick = 500;

TEST(RuleOracle, TheTickAndTheCatchUpMoveOnWhereLibicalsIteratorSteps) {
  const TTimeZoneScope berlin("Europe/Berlin");
  std::mt19937 random(20261216);
  auto between = [&](int64_t from, int64_t to) { return std::uniform_int_distribution<int64_t>(from, to)(random); };
  int compared = 0, ended = 0;
  for (int batch = 0; batch < kOracleCases / kPerTick; ++batch) {
    // The late tick's moment, and when the program started before it.
    const int64_t tickSecond = RandomDay(random) * 86400 + RandomTime(random);
    const int64_t startSecond = tickSecond - between(1, 1800);
    std::vector<TReminderRecord> records;
    std::vector<QString> wantAfterTick;
    TRuleBook rules;
    for (int k = 0; k < kPerTick; ++k) {
      const uint64_t id = kFirstId + uint64_t(batch * kPerTick + k);
      // A rule that started up to its span before the tick (or two days after).
      const int64_t guess = tickSecond - 30LL * 60 * 20 * 6;
      TRandomRule made = RandomRule(random, guess);
      const int64_t ruleStart =
          (tickSecond - between(int64_t{-2} * 86400, made.Span)) / 86400 * 86400 + RandomTime(random);
      if (made.Text.contains("UNTIL"))
        made = {made.Text.left(made.Text.indexOf(";UNTIL")) +
                    ";UNTIL=" + QByteArray(icaltime_as_ical_string(Floating(ruleStart + between(0, made.Span)))),
                made.Span};
      const TRepeatRule rule{made.Text, At(ruleStart)};
      ASSERT_EQ(QString(), RuleProblem(rule.Text)) << made.Text.constData();
      const std::vector<int64_t> series = OracleSeries(made.Text, ruleStart, tickSecond);
      // The catch-up's moment: anywhere from before the start to the tick,
      // or on a moment of the series, or a second before one.
      int64_t moment = between(std::min(ruleStart - int64_t{2} * 86400, tickSecond), tickSecond);
      if (const int on = int(between(0, 3)); on < 2 && !series.empty()) {
        const int64_t pick = series[size_t(between(0, int64_t(series.size()) - 1))];
        if (pick <= tickSecond) moment = pick - on;
      }
      SCOPED_TRACE(made.Text.constData() + std::string(" from ") + Text(At(ruleStart)).toStdString() + " at " +
                   Text(At(moment)).toStdString());

      // The catch-up: a reminder past due at the moment moves to the oracle's next.
      TRuleBook one;
      TDataImage image(MakeDataFile({RuleRecord(id, rule, moment - 1, one)}));
      const TDateTime reference = At(moment) + 0.25 / 86400;
      ASSERT_EQ(1u, CatchUp(image, reference, one).size());
      const int64_t next = FirstAfter(series, moment);
      EXPECT_EQ(next >= 0 ? Text(At(next)) : QStringLiteral("ended"), Got(ReadRecord(image, 0), reference));
      ended += next < 0;
      ++compared;

      // The tick: its moment the first after the program's start; the late
      // tick rings it when that came by the tick's moment.
      const int64_t pending = FirstAfter(series, startSecond);
      if (pending < 0) {
        records.push_back(MakeRecord("plain", rmOnce, "0101000000", Text(At(startSecond + int64_t{5} * 86400))));
        wantAfterTick.push_back(Text(At(startSecond + int64_t{5} * 86400)));
        continue;
      }
      records.push_back(RuleRecord(id, rule, pending, rules));
      const int64_t after = pending <= tickSecond ? FirstAfter(series, tickSecond) : pending;
      wantAfterTick.push_back(after >= 0 ? Text(At(after)) : QStringLiteral("ended"));
    }
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile(records));
    SaveRules(RuleFilePath(dir.DataFile()), rules);
    TFixedClock clock(At(startSecond) + 0.5 / 86400);
    TFakeRows rows;
    TFakeAlarms alarms;
    TFakeBoxes boxes;
    TMainLogic logic(rows, alarms, boxes, clock, dir.Dir());
    ASSERT_TRUE(logic.StartUp());
    clock.Set(At(tickSecond) + 0.005 / 86400);
    ASSERT_TRUE(logic.Tick());
    const TDataImage after = LoadDataImage(dir.DataFile());
    std::optional<int64_t> earliest;
    for (int k = 0; k < kPerTick; ++k) {
      SCOPED_TRACE(QStringLiteral("batch %1 record %2").arg(batch).arg(k).toStdString());
      const TReminderRecord record = ReadRecord(after, uint32_t(k));
      EXPECT_EQ(wantAfterTick[size_t(k)], Got(record, clock.Now()));
      if (record.NextTime > clock.Now() && record.NextTime < clock.Now() + 99 * 365 &&
          (!earliest || SecondOf(record.NextTime) < *earliest))
        earliest = SecondOf(record.NextTime);
      ++compared;
    }
    // The tick sleeps until the first of them.
    ASSERT_TRUE(earliest);
    EXPECT_EQ(Text(JustAfterTurnOf(*earliest)), Text(*logic.NextWake()));
  }
  std::printf("[ compared with libical: %d moments, %d series ended ]\n", compared, ended);
}

class RuleTickTest : public ScheduleTest {
 protected:
  void SetUp() override {
    ScheduleTest::SetUp();
    Alarms.OnOpen = [this] { RungAt << Text(Clock.Now()); };
  }
  void WriteWithRules(const std::vector<TReminderRecord>& records, const TRuleBook& rules) {
    WriteFile(records);
    SaveRules(RuleFilePath(Dir.DataFile()), rules);
  }
  // Ticks once just after the turn of every second from `from` to `to`,
  // jumping where the wall clock jumps.
  void TickThrough(const char* from, const char* to) {
    for (int64_t s = SecondOf(Moment(from)); s <= SecondOf(Moment(to)); ++s) {
      Clock.Set(At(s) + 0.004 / 86400);
      Logic.Tick();
    }
  }
  QStringList RungAt;  // the clock's readings at which popups opened
};

TEST_F(RuleTickTest, OnTheDayTheClockSkipsItsMomentItRingsOnceAtTheJump) {
  const TTimeZoneScope berlin("Europe/Berlin");
  TRuleBook rules;
  const TRepeatRule daily{"FREQ=DAILY", Moment("2026-03-20 02:30:00")};
  WriteWithRules({RuleRecord(7, daily, SecondOf(Moment("2026-03-29 02:30:00")), rules)}, rules);
  Clock.Set(Moment("2026-03-29 01:59:00.5"));
  ASSERT_TRUE(Logic.StartUp());
  // 01:59:59 is followed by 03:00:00.
  TickThrough("2026-03-29 01:59:01", "2026-03-29 01:59:59");
  EXPECT_TRUE(Alarms.Opened.empty());
  TickThrough("2026-03-29 03:00:00", "2026-03-29 03:10:00");
  EXPECT_EQ(QStringList({"r7"}), AlarmTitles());
  EXPECT_EQ(QString("2026-03-30 02:30:00"), NextTimeOf(0));
  EXPECT_EQ(QStringList({"2026-03-29 03:00:00"}), RungAt);
}

TEST_F(RuleTickTest, OnTheDayTheClockShowsItsMomentTwiceItRingsOnce) {
  const TTimeZoneScope berlin("Europe/Berlin");
  TRuleBook rules;
  const TRepeatRule daily{"FREQ=WEEKLY;BYDAY=SU", Moment("2026-10-04 02:30:00")};
  WriteWithRules({RuleRecord(7, daily, SecondOf(Moment("2026-10-25 02:30:00")), rules)}, rules);
  Clock.Set(Moment("2026-10-25 02:00:00.5"));
  ASSERT_TRUE(Logic.StartUp());
  // 02:59:59 summer time is followed by 02:00:00 winter time.
  TickThrough("2026-10-25 02:00:01", "2026-10-25 02:59:59");
  TickThrough("2026-10-25 02:00:00", "2026-10-25 03:00:00");
  EXPECT_EQ(QStringList({"r7"}), AlarmTitles());
  EXPECT_EQ(QString("2026-11-01 02:30:00"), NextTimeOf(0));
}

TEST_F(RuleTickTest, AMoveByTheNearestModeOfAnOlderBuildIsPutRightWhenItComesUnrung) {
  // Each row: rule, DTSTART, the moment an older build moved it to, where it is then put and rung.
  const struct {
    const char* rule;
    const char* start;
    const char* moved;
    const char* want;
  } kCases[] = {
      // Working days, rung on Friday 2026-12-11 and moved a day on (daily).
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "2026-12-12 07:30:00", "2026-12-14 07:30:00"},
      // The last Friday, rung 2026-12-25 and moved a month on.
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-12-25 19:00:00", "2027-01-25 19:00:00", "2027-01-29 19:00:00"},
      // Every 25 minutes, rung 09:15 and moved an hour on: the step after the
      // ring (09:40) is past by then, so the next one after 10:15.
      {"FREQ=MINUTELY;INTERVAL=25", "2026-12-10 08:00:00", "2026-12-10 10:15:00", "2026-12-10 10:30:00"},
      // Moved onto a moment of the rule, it cannot be told from one we wrote:
      // it stands and rings, and the quarters between are missed.
      {"FREQ=MINUTELY;INTERVAL=15", "2026-12-10 08:00:00", "2026-12-10 10:00:00", "2026-12-10 10:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rule);
    TRuleBook rules;
    const TRepeatRule rule{c.rule, Moment(c.start)};
    const int64_t moved = SecondOf(Moment(c.moved));
    WriteWithRules({RuleRecord(7, rule, moved, rules)}, rules);
    Alarms.Opened.clear();
    RungAt.clear();
    Clock.Set(At(moved - 1) + 0.5 / 86400);
    ASSERT_TRUE(Logic.StartUp());
    Clock.Set(At(moved) + 0.004 / 86400);
    ASSERT_TRUE(Logic.Tick());
    const bool stands = QString(c.moved) == QString(c.want);
    EXPECT_EQ(stands ? 1u : 0u, Alarms.Opened.size());
    if (stands) continue;
    // Where it was put; it rings there, not at the older build's moment.
    EXPECT_EQ(QString(c.want), NextTimeOf(0));
    if (Moment(c.want) > Clock.Now()) {
      Clock.Set(Moment(c.want) + 0.004 / 86400);
      ASSERT_TRUE(Logic.Tick());
      EXPECT_EQ(QStringList({Text(Moment(c.want))}), RungAt);
    }
  }
}

TEST_F(RuleTickTest, ARuleThatRunsOutLeavesAOnceReminderThatHasRungAndItsEntryGoes) {
  TRuleBook rules;
  const TRepeatRule twice{"FREQ=DAILY;COUNT=2", Moment("2026-12-09 10:00:00")};
  WriteWithRules({RuleRecord(7, twice, SecondOf(Moment("2026-12-10 10:00:00")), rules)}, rules);
  Clock.Set(Moment("2026-12-10 09:59:59.5"));
  ASSERT_TRUE(Logic.StartUp());
  Clock.Set(Moment("2026-12-10 10:00:00.004"));
  ASSERT_TRUE(Logic.Tick());
  EXPECT_EQ(QStringList({"r7"}), AlarmTitles());
  const TReminderRecord record = RecordAt(File(), 0);
  EXPECT_EQ(rmOnce, record.Mode);
  EXPECT_EQ(QString("2126-12-10 10:00:00"), Text(record.NextTime));
  EXPECT_EQ(nullptr, RuleOf(LoadRules(RuleFilePath(Dir.DataFile())), record));
}

TEST_F(RuleTickTest, TheMissedWindowCountsTheRulesMoments) {
  TRuleBook rules;
  const TRepeatRule weekdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment("2026-12-07 07:30:00")};
  // Away from Friday morning to the Tuesday after: Friday, Monday and Tuesday came due.
  WriteWithRules({RuleRecord(7, weekdays, SecondOf(Moment("2026-12-11 07:30:00")), rules),
                  MakeRecord("daily", rmDaily, "1211073000", "2026-12-11 07:30:00")},
                 rules);
  Clock.Set(Moment("2026-12-15 09:00:00"));
  ASSERT_TRUE(Logic.StartUp());
  const std::vector<TCaughtUp>& missed = Logic.MissedAtStartUp();
  ASSERT_EQ(2u, missed.size());
  EXPECT_EQ(QString("2026-12-16 07:30:00"), Text(missed[0].Next));
  EXPECT_EQ(3, TimesDue(missed[0], Clock.Now()));
  EXPECT_EQ(5, TimesDue(missed[1], Clock.Now()));
}

}  // namespace

// A snooze of a reminder with a rule rings with the moment it was due, and
// touches nothing: the reminder stays at the rule's next moment (Monday),
// not its nearest mode's (Saturday), and rings there next.
TEST_F(RuleTickTest, ASnoozedRuleReminderRingsAgainAndStaysAtTheRulesNextMoment) {
  TRuleBook rules;
  const TRepeatRule workdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment("2026-12-07 07:30:00")};
  WriteWithRules({RuleRecord(7, workdays, SecondOf(Moment("2026-12-18 07:30:00")), rules)}, rules);
  TSnoozeList snoozes(Dir.Dir().SnoozesPath());
  Alarms.OnOpen = [&] {
    RungAt << Text(Clock.Now());
    // The person puts the first one off by five minutes.
    if (RungAt.size() == 1)
      snoozes.Add({Alarms.Opened.back().Title, Alarms.Opened.back().Content, Alarms.Opened.back().Due,
                   Moment("2026-12-18 07:35:00")});
  };
  Clock.Set(Moment("2026-12-18 07:29:50.5"));
  ASSERT_TRUE(Logic.StartUp());
  TickThrough("2026-12-18 07:29:51", "2026-12-18 07:30:00");
  EXPECT_EQ(QString("2026-12-21 07:30:00"), NextTimeOf(0));
  const QByteArray moved = File();

  for (const char* at : {"2026-12-18 07:34:59.004", "2026-12-18 07:35:00.004"}) {
    Clock.Set(Moment(at));
    Logic.Tick();
    RingDueSnoozes(snoozes, Alarms, Clock.Now());
  }
  EXPECT_EQ(QStringList({"2026-12-18 07:30:00", "2026-12-18 07:35:00"}), RungAt);
  ASSERT_EQ(2u, Alarms.Opened.size());
  EXPECT_EQ(QString("2026-12-18 07:30:00"), Text(Alarms.Opened[1].Due));
  EXPECT_TRUE(snoozes.Entries().empty());
  // Closing the snoozed popup writes nothing; the tick sleeps until Monday.
  EXPECT_EQ(moved, File());
  EXPECT_EQ(QString("2026-12-21 07:30:00"), Text(*Logic.NextWake()));
  Clock.Set(Moment("2026-12-19 07:30:00.004"));
  Logic.Tick();
  EXPECT_EQ(2u, Alarms.Opened.size());
  Clock.Set(Moment("2026-12-21 07:30:00.004"));
  Logic.Tick();
  EXPECT_EQ(3u, Alarms.Opened.size());
  EXPECT_EQ(QString("2026-12-22 07:30:00"), NextTimeOf(0));
}
