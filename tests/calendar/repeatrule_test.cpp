// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/repeatrule.h"

#include <gtest/gtest.h>

#include "testutil.h"

namespace {

// Builds a rule from its text and its DTSTART given as "yyyy-mm-dd hh:mm:ss"; the text goes first
// and the start second, the same order used wherever a TRepeatRule is braced up in these tests.
TRepeatRule Rule(const char* text, const char* start) {
  return {QByteArray(text), Moment(QString::fromUtf8(start))};
}

// Turns a search result into text so that table rows can hold the expected answer as a string; an
// empty optional becomes "none", which covers both a series that has ended and a rule that is
// refused outright.
QString Found(const std::optional<TDateTime>& moment) {
  return moment ? MomentText(*moment) : QStringLiteral("none");
}

// RuleMomentFrom returns the first moment at or after a given second. In the first two rows,
// asking from exactly Friday 07:30:00 returns that same moment. Asking one second later skips
// Saturday and Sunday and lands on Monday 12-14.
TEST(RepeatRule, FindsTheFirstMomentAtOrAfterASecond) {
  // Each row: rule, DTSTART, the moment sought from, the moment found ("none": the series ended).
  const struct {
    const char* rule;
    const char* start;
    const char* from;
    // The expected moment as text, or "none" when nothing follows.
    const char* want;
  } kCases[] = {
      // 2026-12-07 is a Monday; Saturday and Sunday are passed over.
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "2026-12-11 07:30:01", "2026-12-14 07:30:00"},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "2026-12-11 07:30:00", "2026-12-11 07:30:00"},
      {"FREQ=DAILY;BYDAY=SA,SU", "2026-12-12 09:00:00", "2026-12-14 00:00:00", "2026-12-19 09:00:00"},
      // Before its start a series rings first at the start.
      {"FREQ=HOURLY;INTERVAL=2", "2026-12-07 08:15:00", "2026-01-01 00:00:00", "2026-12-07 08:15:00"},
      // The interval keeps its phase from the start, however far away.
      {"FREQ=HOURLY;INTERVAL=2", "2026-12-07 08:15:00", "2031-05-01 09:00:00", "2031-05-01 10:15:00"},
      {"FREQ=MINUTELY;INTERVAL=7", "2026-12-07 08:00:00", "2026-12-08 08:00:00", "2026-12-08 08:02:00"},
      {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO", "2026-12-07 07:30:00", "2026-12-15 00:00:00", "2026-12-21 07:30:00"},
      // The last Friday; the last working day (BYSETPOS); the second Tuesday.
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 19:00:00", "2026-02-01 00:00:00", "2026-02-27 19:00:00"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2026-01-30 18:00:00", "2026-05-01 00:00:00",
       "2026-05-29 18:00:00"},
      {"FREQ=MONTHLY;BYDAY=2TU", "2026-01-13 10:00:00", "2026-03-01 00:00:00", "2026-03-10 10:00:00"},
      // The 31st only in months that have one; 29 February only in leap years.
      {"FREQ=MONTHLY;BYMONTHDAY=31", "2026-01-31 09:00:00", "2026-04-01 00:00:00", "2026-05-31 09:00:00"},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", "2026-01-31 09:00:00", "2026-02-01 00:00:00", "2026-02-28 09:00:00"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2024-02-29 08:00:00", "2024-03-01 00:00:00", "2028-02-29 08:00:00"},
      // An end: COUNT counts from the start, UNTIL is the last moment allowed.
      {"FREQ=DAILY;COUNT=3", "2026-12-07 07:00:00", "2026-12-09 07:00:00", "2026-12-09 07:00:00"},
      {"FREQ=DAILY;COUNT=3", "2026-12-07 07:00:00", "2026-12-09 07:00:01", "none"},
      {"FREQ=DAILY;UNTIL=20261209T070000", "2026-12-07 07:00:00", "2026-12-09 06:00:00", "2026-12-09 07:00:00"},
      {"FREQ=DAILY;UNTIL=20261209T065959", "2026-12-07 07:00:00", "2026-12-09 06:00:00", "none"},
      // 02:30 on the day Europe/Berlin skips it is still the series' moment:
      // the tick rings it at the jump.
      {"FREQ=DAILY", "2026-03-27 02:30:00", "2026-03-29 00:00:00", "2026-03-29 02:30:00"},
  };
  // Worked phase example: every two hours from 08:15 puts moments at 00:15, 02:15, … 10:15 on
  // every later day, because a day has an even number of hours; from 2031-05-01 09:00 the next is
  // 10:15. Every seven minutes from 08:00 is 1440 minutes later at 07:55, since 1440 mod 7 is 5,
  // so the next is 08:02.
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.rule) + " from " + c.from);
    const TRepeatRule rule = Rule(c.rule, c.start);
    // The moment sought from is first reduced by SecondOf, because RuleMomentFrom takes a second
    // rather than a TDateTime.
    EXPECT_EQ(QString::fromUtf8(c.want), Found(RuleMomentFrom(rule, SecondOf(Moment(QString::fromUtf8(c.from))))));
  }
}

// RuleMomentAfter never returns the moment it is given. At the moment itself, and a millisecond
// past it, it moves on to the next working day. One second before, it returns that very moment.
TEST(RepeatRule, MovesOnStrictlyAfterAMoment) {
  const TRepeatRule rule = Rule("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00");
  EXPECT_EQ(QStringLiteral("2026-12-08 07:30:00"),
            Found(RuleMomentAfter(rule, Moment(QStringLiteral("2026-12-07 07:30:00")))));
  // The tick's reading a millisecond after the turn of the second.
  EXPECT_EQ(QStringLiteral("2026-12-08 07:30:00"),
            Found(RuleMomentAfter(rule, Moment(QStringLiteral("2026-12-07 07:30:00")) + 0.001 / 86400)));
  EXPECT_EQ(QStringLiteral("2026-12-07 07:30:00"),
            Found(RuleMomentAfter(rule, Moment(QStringLiteral("2026-12-07 07:29:59")))));
}

// RuleMomentsIn counts the moments from "from" up to but not including "end". Monday 12-07 to
// Monday 12-21 holds ten working days, and one second more takes in 12-21 as the eleventh. Every
// 15 minutes from 09:00 to 10:00.500 counts 09:00, 09:15, 09:30, 09:45 and 10:00, which is 5.
// COUNT=3 caps a year-long span at 3, and a span whose ends are equal holds none.
TEST(RepeatRule, CountsTheMomentsInASpan) {
  // Each row: rule, DTSTART, from, end (not counted), how many.
  const struct {
    const char* rule;
    const char* start;
    const char* from;
    const char* end;
    int64_t count;
  } kCases[] = {
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "2026-12-07 07:30:00", "2026-12-21 07:30:00", 10},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "2026-12-07 07:30:00", "2026-12-21 07:30:01", 11},
      {"FREQ=HOURLY;INTERVAL=2", "2026-12-07 08:00:00", "2026-12-07 08:00:00", "2026-12-08 08:00:00", 12},
      {"FREQ=MINUTELY;INTERVAL=15", "2026-12-07 08:00:00", "2026-12-07 09:00:00", "2026-12-07 10:00:00.500", 5},
      {"FREQ=DAILY;COUNT=3", "2026-12-07 07:00:00", "2026-12-01 00:00:00", "2027-12-01 00:00:00", 3},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 19:00:00", "2026-01-30 19:00:00", "2027-01-01 00:00:00", 12},
      {"FREQ=DAILY", "2026-12-07 07:00:00", "2026-12-09 07:00:00", "2026-12-09 07:00:00", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.rule) + " " + c.from + " .. " + c.end);
    EXPECT_EQ(c.count, RuleMomentsIn(Rule(c.rule, c.start), Moment(QString::fromUtf8(c.from)),
                                     Moment(QString::fromUtf8(c.end))));
  }
  // The fourth argument stops the count: a year of every-minute moments, over half a million,
  // comes back as 5.
  EXPECT_EQ(5,
            RuleMomentsIn(Rule("FREQ=MINUTELY", "2026-12-07 08:00:00"), Moment(QStringLiteral("2026-12-07 08:00:00")),
                          Moment(QStringLiteral("2027-12-07 08:00:00")), 5));
}

// NearestMode maps a rule to the closest built-in mode. Minutes fold into hourly, and a weekly
// rule on several days folds into daily. An empty RuleProblem means the rule is accepted.
TEST(RepeatRule, NamesTheNearestModeAndWhatItCannotKeep) {
  const struct {
    const char* rule;
    TRemindMode mode;
  } kModes[] = {
      {"FREQ=MINUTELY;INTERVAL=15", rmHourly}, {"FREQ=HOURLY;INTERVAL=2", rmHourly},
      {"FREQ=DAILY;BYDAY=SA,SU", rmDaily},     {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", rmDaily},
      {"FREQ=WEEKLY;BYDAY=MO", rmWeekly},      {"FREQ=WEEKLY;INTERVAL=2", rmWeekly},
      {"FREQ=MONTHLY;BYDAY=-1FR", rmMonthly},  {"FREQ=YEARLY;COUNT=5", rmYearly},
  };
  for (const auto& c : kModes) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(c.mode, NearestMode(c.rule));
    EXPECT_EQ(QString(), RuleProblem(c.rule));
  }
  // Rules that are refused, each with the exact message RuleProblem gives: text that cannot be
  // read, a step shorter than a minute, an interval outside 1 to 1000, and a count outside 1 to
  // 9999.
  const struct {
    const char* rule;
    const char* why;
  } kRefused[] = {
      {"", "读不懂重复规则“”"},
      {"FREQ=FORTNIGHTLY", "读不懂重复规则“FREQ=FORTNIGHTLY”"},
      {"FREQ=SECONDLY", "重复规则最短每分钟一次"},
      {"FREQ=DAILY;INTERVAL=1001", "重复间隔须在 1 到 1000 之间"},
      {"FREQ=DAILY;COUNT=2147483647", "重复次数须在 1 到 9999 之间"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(QString::fromUtf8(c.why), RuleProblem(c.rule));
    // A refused rule yields no moment at all, even when searched from moment 0.
    EXPECT_EQ(QStringLiteral("none"), Found(RuleMomentFrom(Rule(c.rule, "2026-12-07 07:00:00"), 0)));
  }
}

// RuleWords puts a rule into words, adding the start's time of day except for hourly and minutely
// rules. COUNT and UNTIL are appended after a comma. A combination that has no wording comes back
// as its raw text.
TEST(RepeatRule, SaysTheRuleInWords) {
  // Each row: rule, DTSTART, the words.
  const struct {
    const char* rule;
    const char* start;
    const char* words;
  } kCases[] = {
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "工作日 07:30:00"},
      {"FREQ=DAILY;BYDAY=SA,SU", "2026-12-12 09:00:00", "周末 09:00:00"},
      {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "2026-12-07 07:30:00", "每周一、三、五 07:30:00"},
      {"FREQ=WEEKLY;INTERVAL=2", "2026-12-07 07:30:00", "每 2 周的每周一 07:30:00"},
      {"FREQ=HOURLY;INTERVAL=2", "2026-12-07 08:15:00", "每 2 小时"},
      {"FREQ=MINUTELY;INTERVAL=15", "2026-12-07 08:00:00", "每 15 分钟"},
      {"FREQ=DAILY;INTERVAL=3", "2026-12-07 08:00:00", "每 3 天 08:00:00"},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 19:00:00", "每月最后一个星期五 19:00:00"},
      {"FREQ=MONTHLY;BYDAY=2TU", "2026-01-13 10:00:00", "每月第二个星期二 10:00:00"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2026-01-30 18:00:00", "每月最后一个工作日 18:00:00"},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", "2026-01-31 09:00:00", "每月最后一天 09:00:00"},
      {"FREQ=MONTHLY;INTERVAL=3", "2026-01-15 09:00:00", "每 3 个月 15 日 09:00:00"},
      {"FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "2026-10-25 08:00:00", "每年 10 月最后一个星期日 08:00:00"},
      {"FREQ=DAILY;COUNT=5", "2026-12-07 08:00:00", "每天 08:00:00，共 5 次"},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270630T000000", "2026-12-07 07:30:00",
       "工作日 07:30:00，至 2027-06-30"},
      // What has no words of ours is shown as it is written.
      {"FREQ=HOURLY;BYDAY=MO", "2026-12-07 08:00:00", "FREQ=HOURLY;BYDAY=MO"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(QString::fromUtf8(c.words), RuleWords(Rule(c.rule, c.start)));
  }
}

// ComposeRule writes the editor's choices as rule text in a fixed order: FREQ, then COUNT or
// UNTIL, then INTERVAL, then BYDAY. An Until date becomes 23:59:59 of that day, so the whole day
// still rings. The weekend choice composes as WEEKLY yet is worded the same as DAILY;BYDAY=SA,SU.
TEST(RepeatRule, TheEditorsChoicesMakeTheRule) {
  TRuleChoice weekdays;
  weekdays.Unit = TRuleChoice::ruWeeks;
  weekdays.Days = kWorkingDays;
  TRuleChoice lastFriday;
  lastFriday.Unit = TRuleChoice::ruMonths;
  // MonthlyNth -1 with MonthlyDay 5 composes to -1FR, so days count from Monday as 1.
  lastFriday.MonthlyNth = -1;
  lastFriday.MonthlyDay = 5;
  lastFriday.Count = 12;
  TRuleChoice everyTwoHours;
  everyTwoHours.Unit = TRuleChoice::ruHours;
  everyTwoHours.Interval = 2;
  everyTwoHours.Until = QStringLiteral("2027-06-30");
  // Copied from weekdays so that its Unit stays weeks; only the days change.
  TRuleChoice weekend = weekdays;
  weekend.Days = kWeekend;
  const struct {
    TRuleChoice choice;
    const char* rule;
    const char* words;
  } kCases[] = {
      {weekdays, "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "工作日 07:30:00"},
      {weekend, "FREQ=WEEKLY;BYDAY=SA,SU", "周末 07:30:00"},
      {lastFriday, "FREQ=MONTHLY;COUNT=12;BYDAY=-1FR", "每月最后一个星期五 07:30:00，共 12 次"},
      {everyTwoHours, "FREQ=HOURLY;UNTIL=20270630T235959;INTERVAL=2", "每 2 小时，至 2027-06-30"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rule);
    const QByteArray rule = ComposeRule(c.choice);
    EXPECT_EQ(QByteArray(c.rule), rule);
    // Every composed rule must also pass RuleProblem, so the editor cannot produce text that later
    // rules refuse.
    EXPECT_EQ(QString(), RuleProblem(rule));
    EXPECT_EQ(QString::fromUtf8(c.words), RuleWords(Rule(c.rule, "2026-12-07 07:30:00")));
  }
}

}  // namespace
