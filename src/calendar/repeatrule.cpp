// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/repeatrule.h"

#include <libical/ical.h>

#include <cmath>
#include <memory>

namespace {

// Beyond this many steps a series is taken to have ended: no rule we keep
// needs so many to reach a moment from its start (COUNT is bounded, and the
// others start the iterator close to the moment sought).
constexpr int kMaxSteps = 200000;

struct TIteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using TIteratorPtr = std::unique_ptr<icalrecur_iterator, TIteratorFree>;

icaltimetype WallTime(int64_t second) {
  const int64_t day = second >= 0 ? second / kSecondsPerDay : -((-second + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t inDay = second - day * kSecondsPerDay;
  int year, month, dayOfMonth;
  DecodeDate(double(day), year, month, dayOfMonth);
  icaltimetype t = icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = dayOfMonth;
  t.hour = int(inDay / 3600);
  t.minute = int(inDay / 60 % 60);
  t.second = int(inDay % 60);
  t.is_date = 0;
  return t;
}

std::optional<int64_t> SecondOfWallTime(const icaltimetype& t) {
  if (icaltime_is_null_time(t) || t.year < 1 || t.year > 9999 || t.is_date) return std::nullopt;
  const int64_t day = int64_t(std::llround(EncodeDate(t.year, t.month, t.day)));
  return day * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + std::min(t.second, 59);
}

bool Parse(const QByteArray& text, icalrecurrencetype& rule) {
  icalerror_set_errors_are_fatal(0);
  icalerror_clear_errno();
  rule = icalrecurrencetype_from_string(text.constData());
  return icalerrno == ICAL_NO_ERROR && rule.freq != ICAL_NO_RECURRENCE;
}

// The length of one step of the rule in seconds, for the rules whose steps
// have one (wall-clock time has no shorter or longer days); 0 for months and years.
int64_t FixedPeriod(const icalrecurrencetype& rule) {
  switch (rule.freq) {
    case ICAL_MINUTELY_RECURRENCE:
      return int64_t(rule.interval) * 60;
    case ICAL_HOURLY_RECURRENCE:
      return int64_t(rule.interval) * 3600;
    case ICAL_DAILY_RECURRENCE:
      return int64_t(rule.interval) * kSecondsPerDay;
    case ICAL_WEEKLY_RECURRENCE:
      return int64_t(rule.interval) * 7 * kSecondsPerDay;
    default:
      return 0;
  }
}

bool Unset(const short* parts) {
  return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// The series' seconds from fromSecond on, in order.
//
// A series far from its start is not stepped from DTSTART: the iterator starts
// at a later DTSTART a whole number of steps (INTERVAL included) on, which has
// the same moments from there. libical's own icalrecur_iterator_set_start
// loses the phase of minutes and hours across days, so it is not used. A rule
// with COUNT counts from its real start.
class TSteps {
 public:
  TSteps(const TRepeatRule& rule, int64_t fromSecond) : FFrom(fromSecond) {
    icalrecurrencetype parsed{};
    if (!RuleProblem(rule.Text).isEmpty() || !Parse(rule.Text, parsed) || !IsValidDateTime(rule.Start)) return;
    int64_t start = SecondOf(rule.Start);
    // A little before, so that the moment sought is not passed over.
    const int64_t lead = parsed.freq == ICAL_MINUTELY_RECURRENCE ? 3600 : kSecondsPerDay;
    if (parsed.count == 0 && fromSecond - lead > start) {
      if (const int64_t period = FixedPeriod(parsed); period > 0) {
        start += (fromSecond - lead - start) / period * period;
      } else if (parsed.freq == ICAL_MONTHLY_RECURRENCE) {
        // Whole months on, from the first of the month; the day of the
        // month DTSTART implied is said outright.
        const icaltimetype t = WallTime(start), from = WallTime(fromSecond - 31 * kSecondsPerDay);
        const int months = (from.year * 12 + from.month) - (t.year * 12 + t.month);
        if (months > 0) {
          if (Unset(parsed.by_day) && Unset(parsed.by_month_day) && Unset(parsed.by_year_day)) {
            parsed.by_month_day[0] = short(t.day);
            parsed.by_month_day[1] = ICAL_RECURRENCE_ARRAY_MAX;
          }
          const int steps = months / parsed.interval * parsed.interval;
          const int index = t.year * 12 + (t.month - 1) + steps;
          const TDateTime first = EncodeDate(index / 12, index % 12 + 1, 1);
          start = int64_t(std::llround(first)) * kSecondsPerDay + t.hour * 3600 + t.minute * 60 + t.second;
        }
      }
    }
    FIterator.reset(icalrecur_iterator_new(parsed, WallTime(start)));
  }

  std::optional<int64_t> Next() {
    if (!FIterator) return std::nullopt;
    for (int step = 0; step < kMaxSteps; ++step) {
      const std::optional<int64_t> second = SecondOfWallTime(icalrecur_iterator_next(FIterator.get()));
      if (!second) break;
      if (*second >= FFrom) return second;
    }
    FIterator.reset();
    return std::nullopt;
  }

 private:
  int64_t FFrom;
  TIteratorPtr FIterator;
};

// The first whole second at or after the moment.
int64_t CeilSecond(TDateTime moment) {
  const int64_t second = SecondOf(moment);
  return double(second) / double(kSecondsPerDay) < moment ? second + 1 : second;
}

TDateTime MomentOfSecond(int64_t second) {
  return double(second) / double(kSecondsPerDay);
}

}  // namespace

QString RuleProblem(const QByteArray& text) {
  icalrecurrencetype rule{};
  if (text.trimmed().isEmpty() || !Parse(text, rule))
    return QStringLiteral("读不懂重复规则“%1”").arg(QString::fromLatin1(text));
  if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq > ICAL_YEARLY_RECURRENCE)
    return QStringLiteral("重复规则最短每分钟一次");
  if (rule.interval < 1 || rule.interval > kMaxRuleInterval)
    return QStringLiteral("重复间隔须在 1 到 %1 之间").arg(kMaxRuleInterval);
  if (rule.count < 0 || rule.count > kMaxRuleCount)
    return QStringLiteral("重复次数须在 1 到 %1 之间").arg(kMaxRuleCount);
  return QString();
}

QByteArray NormalRuleText(const QByteArray& text) {
  icalrecurrencetype rule{};
  if (!Parse(text, rule)) return text;
  char* written = icalrecurrencetype_as_string_r(&rule);
  const QByteArray normal(written);
  icalmemory_free_buffer(written);
  return normal;
}

std::optional<TDateTime> RuleMomentFrom(const TRepeatRule& rule, int64_t fromSecond) {
  TSteps steps(rule, fromSecond);
  const std::optional<int64_t> second = steps.Next();
  if (!second) return std::nullopt;
  return MomentOfSecond(*second);
}

std::optional<TDateTime> RuleMomentAfter(const TRepeatRule& rule, TDateTime moment) {
  if (!IsValidDateTime(moment)) return std::nullopt;
  return RuleMomentFrom(rule, SecondOf(moment) + 1);
}

int64_t RuleMomentsIn(const TRepeatRule& rule, TDateTime from, TDateTime end, int64_t limit) {
  if (!IsValidDateTime(from) || !IsValidDateTime(end) || !(from < end)) return 0;
  const int64_t endSecond = CeilSecond(end);
  TSteps steps(rule, CeilSecond(from));
  int64_t count = 0;
  for (std::optional<int64_t> second = steps.Next(); second && *second < endSecond && count < limit;
       second = steps.Next())
    ++count;
  return count;
}

TRemindMode NearestMode(const QByteArray& text) {
  icalrecurrencetype rule{};
  if (!Parse(text, rule)) return rmOnce;
  switch (rule.freq) {
    case ICAL_MINUTELY_RECURRENCE:
    case ICAL_HOURLY_RECURRENCE:
      return rmHourly;
    case ICAL_DAILY_RECURRENCE:
      return rmDaily;
    case ICAL_WEEKLY_RECURRENCE:
      // Several days a week ring more often than weekly.
      return rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX && rule.by_day[1] != ICAL_RECURRENCE_ARRAY_MAX ? rmDaily
                                                                                                        : rmWeekly;
    case ICAL_MONTHLY_RECURRENCE:
      return rmMonthly;
    case ICAL_YEARLY_RECURRENCE:
      return rmYearly;
    default:
      return rmOnce;
  }
}
