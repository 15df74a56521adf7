// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Repeats beyond the six modes: a rule as iCalendar writes it (an RRULE value
// of RFC 5545) and the moment its series starts, both in local wall-clock
// time, stepped by libical's recurrence iterator. "FREQ=WEEKLY;BYDAY=MO,TU,
// WE,TH,FR" started at 2026-12-07 07:30:00 rings 07:30 on working days;
// "FREQ=MONTHLY;BYDAY=-1FR" the last Friday of each month.
//
// Wall-clock time knows no zone: 02:30 is a moment of the series even on the
// day the clock jumps over it (the tick rings it at the jump, once), and an
// 01:30 that the clock shows twice is one moment (rung the first time).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include "calendar/calendar.h"
#include "platform/datetime.h"

struct TRepeatRule {
  QByteArray Text;      // the RRULE value
  TDateTime Start = 0;  // DTSTART: the series' first moment, whole seconds
};

// Empty when the text is a rule we keep, else why not (a person reads it):
// FREQ from MINUTELY to YEARLY, INTERVAL 1 to kMaxRuleInterval, COUNT at most
// kMaxRuleCount.
QString RuleProblem(const QByteArray& text);
constexpr int kMaxRuleInterval = 1000;
// The rule as libical writes it ("FREQ=MONTHLY;COUNT=12;BYDAY=-1FR"), so that
// the same rule reads the same wherever it came from; the text itself when
// it is no rule.
QByteArray NormalRuleText(const QByteArray& text);
constexpr int kMaxRuleCount = 9999;

// The first moment of the series in the second fromSecond or after it;
// nothing when the series has ended (COUNT, UNTIL, or no moment left before
// the year 9999).
std::optional<TDateTime> RuleMomentFrom(const TRepeatRule& rule, int64_t fromSecond);
// The first moment after the moment: what a reminder moves on to when it
// rang at, or is caught up at, that moment.
std::optional<TDateTime> RuleMomentAfter(const TRepeatRule& rule, TDateTime moment);
// How many moments of the series lie in [from, end), at most limit.
int64_t RuleMomentsIn(const TRepeatRule& rule, TDateTime from, TDateTime end, int64_t limit = 1000000);
// What the editor's richer choices hold, and the RRULE they make.
struct TRuleChoice {
  enum TUnit { ruMinutes, ruHours, ruDays, ruWeeks, ruMonths, ruYears };
  TUnit Unit = ruDays;
  int Interval = 1;
  int Days = 0;         // weekdays, Sunday bit 0 .. Saturday bit 6; weeks (and days) only
  int MonthlyNth = 0;   // months: 1..4 or -1 (the last) with MonthlyDay; 0 the day of the start
  int MonthlyDay = 5;   // 0 Sunday .. 6 Saturday
  int Count = 0;        // for so many times; 0 no count
  QString Until;        // "yyyy-mm-dd": until the end of that day; empty none
};
constexpr int kWorkingDays = 0x3e;
constexpr int kWeekend = 0x41;
QByteArray ComposeRule(const TRuleChoice& choice);

// The rule in words, as the list says it: "工作日 07:30:00", "每 2 小时",
// "每月最后一个星期五 19:00:00", "每天 08:00:00，共 5 次"; the time of day is
// the start's. The rule's own text when it is none of these.
QString RuleWords(const TRepeatRule& rule);

// The one of the six modes nearest to the rule, which the record keeps for
// builds that know no rules: weekdays ring daily, every 15 minutes hourly,
// the last Friday monthly.
TRemindMode NearestMode(const QByteArray& text);
