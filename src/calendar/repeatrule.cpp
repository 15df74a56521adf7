// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/repeatrule.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QHashFunctions>
#include <QStringList>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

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
  return day * kSecondsPerDay + int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 + std::min(t.second, 59);
}

bool Parse(const QByteArray& text, icalrecurrencetype& rule) {
  icalerror_set_errors_are_fatal(0);
  icalerror_clear_errno();
  rule = icalrecurrencetype_from_string(text.constData());
  // The parser hands the calendar's name over to us; the rules are always
  // stepped in the Gregorian calendar, which is what no name means.
  bool gregorian = true;
  if (rule.rscale) {
    gregorian = qstricmp(rule.rscale, "GREGORIAN") == 0;
    std::free(rule.rscale);
    rule.rscale = nullptr;
  }
  return gregorian && icalerrno == ICAL_NO_ERROR && rule.freq != ICAL_NO_RECURRENCE;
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
          start = int64_t(std::llround(first)) * kSecondsPerDay + int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 +
                  t.second;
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
    return QCoreApplication::translate("repeatrule", "读不懂重复规则“%1”").arg(QString::fromLatin1(text));
  if (rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq > ICAL_YEARLY_RECURRENCE)
    return QCoreApplication::translate("repeatrule", "重复规则最短每分钟一次");
  if (rule.interval < 1 || rule.interval > kMaxRuleInterval)
    return QCoreApplication::translate("repeatrule", "重复间隔须在 1 到 %1 之间").arg(kMaxRuleInterval);
  if (rule.count < 0 || rule.count > kMaxRuleCount)
    return QCoreApplication::translate("repeatrule", "重复次数须在 1 到 %1 之间").arg(kMaxRuleCount);
  return QString();
}

QByteArray NormalRuleText(const QByteArray& text) {
  icalrecurrencetype rule{};
  if (!Parse(text, rule)) return text;
  char* written = icalrecurrencetype_as_string_r(&rule);
  QByteArray normal(written);
  icalmemory_free_buffer(written);
  return normal;
}

namespace {

// What one rule gave from one second. A catch-up moves every reminder of a
// rule on from the same moment, and many reminders share a rule; stepping it
// once for all of them keeps the start with thousands of them quick.
struct TStepKey {
  QByteArray Text;
  double Start;
  int64_t From;
  bool operator==(const TStepKey& other) const {
    // By its bits, as the hash reads it.
    return From == other.From && std::bit_cast<uint64_t>(Start) == std::bit_cast<uint64_t>(other.Start) &&
           Text == other.Text;
  }
};

struct TStepKeyHash {
  size_t operator()(const TStepKey& key) const {
    return qHashMulti(0, key.Text, key.From, std::bit_cast<uint64_t>(key.Start));
  }
};

// Enough for every distinct rule of a large book; past it the answers are
// forgotten rather than kept for ever.
constexpr size_t kStepsKept = 4096;

std::optional<int64_t> FirstSecondFrom(const TRepeatRule& rule, int64_t fromSecond) {
  // One per thread: the sync steps rules on a thread of its own.
  thread_local std::unordered_map<TStepKey, std::optional<int64_t>, TStepKeyHash> stepped;
  TStepKey key{rule.Text, rule.Start, fromSecond};
  if (const auto found = stepped.find(key); found != stepped.end()) return found->second;
  if (stepped.size() >= kStepsKept) stepped.clear();
  TSteps steps(rule, fromSecond);
  const std::optional<int64_t> second = steps.Next();
  stepped.emplace(std::move(key), second);
  return second;
}

}  // namespace

std::optional<TDateTime> RuleMomentFrom(const TRepeatRule& rule, int64_t fromSecond) {
  const std::optional<int64_t> second = FirstSecondFrom(rule, fromSecond);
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

namespace {

// Sunday first. In a list of days ("每周一、三"), and as the day of a
// month's nth ("最后一个星期五"), where other languages write them apart.
const struct {
  const char* source;
  const char* comment;
} kListDays[] = {
    QT_TRANSLATE_NOOP3("repeatrule", "日", "day in a list"), QT_TRANSLATE_NOOP3("repeatrule", "一", "day in a list"),
    QT_TRANSLATE_NOOP3("repeatrule", "二", "day in a list"), QT_TRANSLATE_NOOP3("repeatrule", "三", "day in a list"),
    QT_TRANSLATE_NOOP3("repeatrule", "四", "day in a list"), QT_TRANSLATE_NOOP3("repeatrule", "五", "day in a list"),
    QT_TRANSLATE_NOOP3("repeatrule", "六", "day in a list")};
const char* const kNthDays[] = {
    QT_TRANSLATE_NOOP("repeatrule", "%1星期日"), QT_TRANSLATE_NOOP("repeatrule", "%1星期一"),
    QT_TRANSLATE_NOOP("repeatrule", "%1星期二"), QT_TRANSLATE_NOOP("repeatrule", "%1星期三"),
    QT_TRANSLATE_NOOP("repeatrule", "%1星期四"), QT_TRANSLATE_NOOP("repeatrule", "%1星期五"),
    QT_TRANSLATE_NOOP("repeatrule", "%1星期六")};
const char* const kMonths[] = {QT_TRANSLATE_NOOP("repeatrule", "1 月"),  QT_TRANSLATE_NOOP("repeatrule", "2 月"),
                               QT_TRANSLATE_NOOP("repeatrule", "3 月"),  QT_TRANSLATE_NOOP("repeatrule", "4 月"),
                               QT_TRANSLATE_NOOP("repeatrule", "5 月"),  QT_TRANSLATE_NOOP("repeatrule", "6 月"),
                               QT_TRANSLATE_NOOP("repeatrule", "7 月"),  QT_TRANSLATE_NOOP("repeatrule", "8 月"),
                               QT_TRANSLATE_NOOP("repeatrule", "9 月"),  QT_TRANSLATE_NOOP("repeatrule", "10 月"),
                               QT_TRANSLATE_NOOP("repeatrule", "11 月"), QT_TRANSLATE_NOOP("repeatrule", "12 月")};

QString Words(const char* text, const char* disambiguation = nullptr) {
  return QCoreApplication::translate("repeatrule", text, disambiguation);
}

QString MonthText(int month) {
  return month >= 1 && month <= 12 ? Words(kMonths[month - 1]) : QString::number(month);
}

// The weekdays of BYDAY without ordinals, as a set of bits (Sunday bit 0).
int PlainDays(const icalrecurrencetype& rule, bool& ordinals) {
  int days = 0;
  ordinals = false;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) ordinals = true;
    days |= 1 << (int(icalrecurrencetype_day_day_of_week(rule.by_day[i])) - 1);
  }
  return days;
}

QString DaysText(int days) {
  if (days == 0x3e) return QCoreApplication::translate("repeatrule", "工作日");
  if (days == 0x41) return QCoreApplication::translate("repeatrule", "周末");
  if (days == 0x7f) return QCoreApplication::translate("repeatrule", "每天");
  QStringList names;
  // Monday first, as a Chinese week is read.
  for (int d : {1, 2, 3, 4, 5, 6, 0})
    if (days & (1 << d)) names << Words(kListDays[d].source, kListDays[d].comment);
  // The separator between the days of a list is the language's own.
  return QCoreApplication::translate("repeatrule", "每周%1")
      .arg(names.join(QCoreApplication::translate("repeatrule", "、")));
}

// one for an interval of 1, else the pattern many (e.g. "每 %1 小时").
QString Every(int interval, const char* one, const char* many) {
  return interval == 1 ? Words(one) : Words(many).arg(interval);
}

QString NthText(int position) {
  static const char* const kNth[] = {
      QT_TRANSLATE_NOOP("repeatrule", "第一个"), QT_TRANSLATE_NOOP("repeatrule", "第二个"),
      QT_TRANSLATE_NOOP("repeatrule", "第三个"), QT_TRANSLATE_NOOP("repeatrule", "第四个"),
      QT_TRANSLATE_NOOP("repeatrule", "第五个")};
  if (position == -1) return QCoreApplication::translate("repeatrule", "最后一个");
  if (position < -1) return QCoreApplication::translate("repeatrule", "倒数第 %1 个").arg(-position);
  return position <= 5 ? Words(kNth[position - 1])
                       : QCoreApplication::translate("repeatrule", "第 %1 个").arg(position);
}

}  // namespace

QByteArray ComposeRule(const TRuleChoice& choice) {
  static const char* const kFreq[] = {"MINUTELY", "HOURLY", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
  static const char* const kDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  QByteArray rule = QByteArray("FREQ=") + kFreq[choice.Unit];
  if (choice.Interval > 1) rule += ";INTERVAL=" + QByteArray::number(choice.Interval);
  if (choice.Count > 0) rule += ";COUNT=" + QByteArray::number(choice.Count);
  if (!choice.Until.isEmpty()) rule += ";UNTIL=" + choice.Until.toLatin1().replace("-", "") + "T235959";
  if ((choice.Unit == TRuleChoice::ruWeeks || choice.Unit == TRuleChoice::ruDays) && choice.Days != 0) {
    QByteArrayList days;
    for (int d : {1, 2, 3, 4, 5, 6, 0})
      if (choice.Days & (1 << d)) days << kDays[d];
    rule += ";BYDAY=" + days.join(',');
  }
  if (choice.Unit == TRuleChoice::ruMonths && choice.MonthlyNth != 0)
    rule += ";BYDAY=" + QByteArray::number(choice.MonthlyNth) + kDays[choice.MonthlyDay];
  return NormalRuleText(rule);
}

QString RuleWords(const TRepeatRule& rule) {
  icalrecurrencetype r{};
  if (!Parse(rule.Text, r) || !IsValidDateTime(rule.Start)) return QString::fromLatin1(rule.Text);
  const icaltimetype start = WallTime(SecondOf(rule.Start));
  const QString time = QStringLiteral("%1:%2:%3")
                           .arg(start.hour, 2, 10, QLatin1Char('0'))
                           .arg(start.minute, 2, 10, QLatin1Char('0'))
                           .arg(start.second, 2, 10, QLatin1Char('0'));
  bool ordinals = false;
  const int days = PlainDays(r, ordinals);
  const bool simple = Unset(r.by_month_day) && Unset(r.by_year_day) && Unset(r.by_week_no) && Unset(r.by_hour) &&
                      Unset(r.by_minute) && Unset(r.by_second);
  QString words;
  switch (r.freq) {
    case ICAL_MINUTELY_RECURRENCE:
      if (days || !simple) return QString::fromLatin1(rule.Text);
      words =
          Every(r.interval, QT_TRANSLATE_NOOP("repeatrule", "每分钟"), QT_TRANSLATE_NOOP("repeatrule", "每 %1 分钟"));
      break;
    case ICAL_HOURLY_RECURRENCE:
      if (days || !simple) return QString::fromLatin1(rule.Text);
      words =
          Every(r.interval, QT_TRANSLATE_NOOP("repeatrule", "每小时"), QT_TRANSLATE_NOOP("repeatrule", "每 %1 小时"));
      break;
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE: {
      if (!simple || ordinals || !Unset(r.by_month)) return QString::fromLatin1(rule.Text);
      const bool weekly = r.freq == ICAL_WEEKLY_RECURRENCE;
      if (!days && !weekly) {
        words = Every(r.interval, QT_TRANSLATE_NOOP("repeatrule", "每天"), QT_TRANSLATE_NOOP("repeatrule", "每 %1 天"));
      } else {
        const int chosen = days ? days : 1 << (DayOfWeek(rule.Start) - 1);
        words = DaysText(chosen);
        if (r.interval > 1)
          words = (weekly ? QCoreApplication::translate("repeatrule", "每 %1 周的%2")
                          : QCoreApplication::translate("repeatrule", "每 %1 天的%2"))
                      .arg(r.interval)
                      .arg(words);
      }
      words += QLatin1Char(' ') + time;
      break;
    }
    case ICAL_MONTHLY_RECURRENCE:
    case ICAL_YEARLY_RECURRENCE: {
      const bool yearly = r.freq == ICAL_YEARLY_RECURRENCE;
      QString month;
      if (yearly) {
        if (Unset(r.by_month) || r.by_month[1] != ICAL_RECURRENCE_ARRAY_MAX) return QString::fromLatin1(rule.Text);
        month = MonthText(r.by_month[0]);
      }
      const QString every = yearly ? Every(r.interval, QT_TRANSLATE_NOOP("repeatrule", "每年"),
                                           QT_TRANSLATE_NOOP("repeatrule", "每 %1 年"))
                                   : Every(r.interval, QT_TRANSLATE_NOOP("repeatrule", "每月"),
                                           QT_TRANSLATE_NOOP("repeatrule", "每 %1 个月"));
      QString which;
      const int setPos = r.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX && r.by_set_pos[1] == ICAL_RECURRENCE_ARRAY_MAX
                             ? r.by_set_pos[0]
                             : 0;
      if (!Unset(r.by_day) && r.by_day[1] == ICAL_RECURRENCE_ARRAY_MAX && ordinals && Unset(r.by_month_day)) {
        which = Words(kNthDays[int(icalrecurrencetype_day_day_of_week(r.by_day[0])) - 1])
                    .arg(NthText(icalrecurrencetype_day_position(r.by_day[0])));
      } else if (days == 0x3e && !ordinals && setPos != 0 && Unset(r.by_month_day)) {
        which = QCoreApplication::translate("repeatrule", "%1工作日").arg(NthText(setPos));
      } else if (Unset(r.by_day) && !Unset(r.by_month_day) && r.by_month_day[1] == ICAL_RECURRENCE_ARRAY_MAX) {
        which = r.by_month_day[0] == -1 ? QCoreApplication::translate("repeatrule", "最后一天")
                                        : QCoreApplication::translate("repeatrule", "%1 日").arg(r.by_month_day[0]);
      } else if (Unset(r.by_day) && Unset(r.by_month_day)) {
        which = QCoreApplication::translate("repeatrule", "%1 日").arg(start.day);
        if (yearly && month.isEmpty()) month = MonthText(start.month);
      } else {
        return QString::fromLatin1(rule.Text);
      }
      words = every + (month.isEmpty() ? QString() : QLatin1Char(' ') + month);
      // The month or the interval, then which day of it, as the language joins them.
      words = which.at(0).isDigit() ? words + QLatin1Char(' ') + which
                                    : QCoreApplication::translate("repeatrule", "%1%2").arg(words, which);
      words += QLatin1Char(' ') + time;
      break;
    }
    default:
      return QString::fromLatin1(rule.Text);
  }
  if (r.count > 0) words += QCoreApplication::translate("repeatrule", "，共 %1 次").arg(r.count);
  if (!icaltime_is_null_time(r.until))
    words += QCoreApplication::translate("repeatrule", "，至 %1-%2-%3")
                 .arg(r.until.year, 4, 10, QLatin1Char('0'))
                 .arg(r.until.month, 2, 10, QLatin1Char('0'))
                 .arg(r.until.day, 2, 10, QLatin1Char('0'));
  return words;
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
