// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/ical.h"

#include <libical/ical.h>

#include <QByteArrayView>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "calendar/calendar.h"
#include "calendar/occurrences.h"
#include "calendar/repeatrule.h"
#include "platform/gbk.h"
#include "store/recordid.h"
#include "store/recordtext.h"

namespace {

const QString kOwnUidSuffix = QStringLiteral("@koravel");

// How many alarms of a rule our calendar must ring exactly alike before the
// rule is taken as one of our modes: enough for a month end to skip months
// and for 29 February to come round.
constexpr int kComparedAlarms = 24;
// A rule that needs more steps than this to reach today is not followed.
constexpr int kMaxSteps = 200000;
// Nobody reads more of a title or text than a record keeps; cut early so a
// huge one costs nothing.
constexpr int kTextKept = 600;
// libical reads a long line in small pieces, each appended after measuring
// all that came before: ten megabytes on one line take it half a minute.
// Lines (with their folded continuations) are cut to this before it sees them.
constexpr qsizetype kLineKept = qsizetype(64) * 1024;

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponentPtr = std::unique_ptr<icalcomponent, TComponentFree>;

struct TIteratorFree {
  void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};

icaltimezone* ZoneOf(const TExchangeZone& zone) {
  if (!zone.LocalZone.isEmpty())
    if (icaltimezone* found = icaltimezone_get_builtin_timezone(zone.LocalZone.constData())) return found;
  return icaltimezone_get_utc_timezone();
}

icaltimetype Floating(TDateTime moment) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(moment, year, month, day);
  DecodeTime(moment, hour, minute, second, msec);
  icaltimetype t = icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  t.is_date = 0;
  return t;
}

bool IsRealWallTime(const icaltimetype& t) {
  return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.month, t.year) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 &&
         t.second >= 0 && t.second <= 60;
}

// The local wall-clock moment of a time: floating ones as they are, zoned and
// UTC ones converted to the local zone.
bool WallMoment(icaltimetype t, icaltimezone* local, TDateTime& moment) {
  if (t.zone != nullptr || icaltime_is_utc(t)) t = icaltime_convert_to_zone(t, local);
  if (!IsRealWallTime(t)) return false;
  moment = ComposeDateTime(EncodeDate(t.year, t.month, t.day), EncodeTime(t.hour, t.minute, std::min(t.second, 59), 0));
  return true;
}

QString Utf8(const char* text) {
  return text ? QString::fromUtf8(text).left(kTextKept) : QString();
}

// ---------------------------------------------------------------- export

// The export writes each event's text itself, as libical serialises the
// same properties (an ExportCalendar test holds the two together): building
// and freeing libical's objects for ten thousand events cost more than
// writing them. What libical's own text is kept for, the few rules,
// triggers and the stamp many events share, it writes once each.

// A property's text as libical writes it (folded, CR LF); the property goes.
QByteArray PropertyText(icalproperty* property) {
  char* text = icalproperty_as_ical_string_r(property);
  QByteArray result(text);
  icalmemory_free_buffer(text);
  icalproperty_free(property);
  return result;
}

// A TEXT value's byte as libical escapes it: backslash, semicolon and comma
// behind a backslash, a line break as \n; CR, backspace and form feed are
// left out (a CR LF is one break), a tab stays as it is.
void AppendEscaped(QByteArray& out, char c) {
  switch (c) {
    case '\n':
      out.append("\\n", 2);
      break;
    case '\r':
    case '\b':
    case '\f':
      break;
    case ';':
    case ',':
    case '\\':
      out.append('\\');
      out.append(c);
      break;
    default:
      out.append(c);
  }
}

void AppendEscaped(QByteArray& out, QByteArrayView utf8) {
  for (const char c : utf8) AppendEscaped(out, c);
}

// The UTF-8 of a record's GBK text, escaped. Most texts decode through the
// table into characters of the first plane, which are encoded here; the
// others go through the converter.
void AppendGbkEscaped(QByteArray& out, QByteArrayView gbk, std::u16string& scratch) {
  scratch.resize(size_t(gbk.size()));
  const qsizetype count = GbkDecodeQuick(gbk, scratch.data());
  const bool plane = count >= 0 && std::none_of(scratch.cbegin(), scratch.cbegin() + count,
                                                [](char16_t c) { return c >= 0xd800 && c < 0xe000; });
  if (!plane) {
    AppendEscaped(out, FromGbk(gbk.toByteArray()).toUtf8());
    return;
  }
  for (qsizetype i = 0; i < count; ++i) {
    const char16_t c = scratch[size_t(i)];
    if (c < 0x80) {
      AppendEscaped(out, char(c));
    } else if (c < 0x800) {
      out.append(char(0xc0 | (c >> 6)));
      out.append(char(0x80 | (c & 0x3f)));
    } else {
      out.append(char(0xe0 | (c >> 12)));
      out.append(char(0x80 | ((c >> 6) & 0x3f)));
      out.append(char(0x80 | (c & 0x3f)));
    }
  }
}

// Where libical ends a folded line that starts at from, left bytes before
// the end (CR LF counted): all of them when fewer than 75; else after the
// last ';', ':' or space of the first 74 bytes (from the second on); else
// before the last byte of the first 75 that starts a character; else at 74.
qsizetype FoldEnd(const char* text, qsizetype from, qsizetype left) {
  constexpr qsizetype kMaxLine = 75;
  if (left < kMaxLine) return from + left;
  for (qsizetype k = kMaxLine - 2; k > 0; --k) {
    const char c = text[from + k];
    if (c == ';' || c == ':' || c == ' ') return from + k + 1;
  }
  for (qsizetype k = kMaxLine - 1; k > 0; --k) {
    const auto c = uchar(text[from + k]);
    if ((c & 0x80) == 0 || (c & 0xc0) == 0xc0) return from + k;
  }
  return from + kMaxLine - 1;
}

// The property line (name, ':' and value, without its CR LF) folded as
// libical folds it: lines of at most 75 bytes, a continuation starting with
// a space, never inside a character. Where libical would break between the
// line's own CR and LF (a last piece of 73 bytes without a space, ';' or
// ':'), which no reader takes for a line end, the piece stays whole: it fits.
void AppendFolded(QByteArray& out, QByteArray& line) {
  line.append("\r\n", 2);
  const qsizetype size = line.size();
  if (size < 75) {
    out.append(line);
    return;
  }
  const char* text = line.constData();
  for (qsizetype at = 0; at < size;) {
    qsizetype end = FoldEnd(text, at, size - at);
    if (end == size - 1) end = size;
    if (at > 0) out.append("\r\n ", 3);
    out.append(text + at, end - at);
    at = end;
  }
}

// The RRULE line of each rule text, and the TRIGGER line of each notice, as
// libical writes them: ten thousand reminders share a few hundred.
class TLineCache {
 public:
  const QByteArray& Rule(const QByteArray& text) {
    auto found = FRules.find(text);
    if (found == FRules.end())
      found = FRules.insert(text, PropertyText(icalproperty_new_rrule(icalrecurrencetype_from_string(text.constData()))));
    return *found;
  }
  const QByteArray& Trigger(int32_t minutesBefore) {
    auto found = FTriggers.find(minutesBefore);
    if (found == FTriggers.end()) {
      icaltriggertype trigger{};
      trigger.time = icaltime_null_time();
      trigger.duration = icaldurationtype_from_int(-minutesBefore * 60);
      found = FTriggers.insert(minutesBefore, PropertyText(icalproperty_new_trigger(trigger)));
    }
    return *found;
  }

 private:
  QHash<QByteArray, QByteArray> FRules;
  QHash<int32_t, QByteArray> FTriggers;
};

// The rule text of a mode from its start, or empty for a once reminder.
QByteArray ModeRule(int32_t mode, const icaltimetype& start) {
  switch (mode) {
    case rmHourly:
      return "FREQ=HOURLY";
    case rmDaily:
      return "FREQ=DAILY";
    case rmWeekly:
      return "FREQ=WEEKLY";
    case rmMonthly:
      // Months without that day are skipped, as ours skips them.
      return "FREQ=MONTHLY;BYMONTHDAY=" + QByteArray::number(start.day);
    case rmYearly:
      return "FREQ=YEARLY;BYMONTH=" + QByteArray::number(start.month) + ";BYMONTHDAY=" + QByteArray::number(start.day);
    default:
      return {};
  }
}

// A floating DATE-TIME value as libical writes it: 20260701T080000.
void AppendFloating(QByteArray& out, const icaltimetype& t) {
  if (t.year < 0 || t.year > 9999) {
    char text[64];
    const int size =
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    out.append(text, std::clamp(size, 0, int(sizeof text) - 1));
    return;
  }
  char digits[15];
  auto put = [&](int at, int value, int width) {
    for (int k = width - 1; k >= 0; --k, value /= 10) digits[at + k] = char('0' + value % 10);
  };
  put(0, t.year, 4);
  put(4, t.month, 2);
  put(6, t.day, 2);
  digits[8] = 'T';
  put(9, t.hour, 2);
  put(11, t.minute, 2);
  put(13, t.second, 2);
  out.append(digits, sizeof digits);
}

QByteArray TextOf(icalcomponent* component) {
  char* text = icalcomponent_as_ical_string_r(component);
  QByteArray result(text);
  icalmemory_free_buffer(text);
  return result;
}

// ---------------------------------------------------------------- import

struct TTimes {
  bool HasStart = false, HasEnd = false;
  icaltimetype Start{}, End{};
};

// A date-time property with its zone attached: a VTIMEZONE of the file, or a
// zone the system knows. An all-day date is its day at 00:00, floating.
bool ReadTime(icalcomponent* calendar, icalproperty* prop, icaltimetype value, icaltimetype& out, QString& problem) {
  if (icalparameter* param = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
    const char* tzid = icalparameter_get_tzid(param);
    icaltimezone* zone = tzid ? icalcomponent_get_timezone(calendar, tzid) : nullptr;
    if (!zone && tzid) zone = icaltimezone_get_builtin_timezone(tzid);
    if (!zone && tzid) zone = icaltimezone_get_builtin_timezone_from_tzid(tzid);
    if (!zone) {
      problem = QCoreApplication::translate("ical", "不认识的时区“%1”").arg(Utf8(tzid));
      return false;
    }
    if (!value.is_date) value = icaltime_set_timezone(&value, zone);
  }
  if (value.is_date) {
    value.is_date = 0;
    value.hour = value.minute = value.second = 0;
    value.zone = nullptr;
  }
  if (icaltime_is_null_time(value) || !IsRealWallTime(value)) {
    problem = QCoreApplication::translate("ical", "日期或时间无效");
    return false;
  }
  out = value;
  return true;
}

bool ReadTimes(icalcomponent* calendar, icalcomponent* item, TTimes& times, QString& problem) {
  const bool todo = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
  if (icalproperty* p = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY)) {
    if (!ReadTime(calendar, p, icalproperty_get_dtstart(p), times.Start, problem)) return false;
    times.HasStart = true;
  }
  if (todo) {
    if (icalproperty* p = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY)) {
      if (!ReadTime(calendar, p, icalproperty_get_due(p), times.End, problem)) return false;
      times.HasEnd = true;
    }
  } else if (icalproperty* p = icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY)) {
    if (!ReadTime(calendar, p, icalproperty_get_dtend(p), times.End, problem)) return false;
    times.HasEnd = true;
  } else if (icalproperty* d = icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY); d && times.HasStart) {
    times.End = icaltime_add(times.Start, icalproperty_get_duration(d));
    times.HasEnd = true;
  }
  if (!times.HasStart && !times.HasEnd) {
    problem = todo ? QCoreApplication::translate("ical", "没有开始时间和截止时间")
                   : QCoreApplication::translate("ical", "没有开始时间");
    return false;
  }
  return true;
}

// One alarm: where it rings relative to an occurrence's start, or once at an
// absolute moment.
struct TAlarm {
  bool Absolute = false;
  icaltimetype At{};
  int OffsetSeconds = 0;  // from the occurrence's start
};

// The DISPLAY and AUDIO alarms of an item.
std::vector<TAlarm> ReadAlarms(icalcomponent* calendar, icalcomponent* item, const TTimes& times) {
  std::vector<TAlarm> alarms;
  for (icalcomponent* a = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
    icalproperty* action = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY);
    icalproperty* trigger = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
    if (!action || !trigger) continue;
    const icalproperty_action kind = icalproperty_get_action(action);
    if (kind != ICAL_ACTION_DISPLAY && kind != ICAL_ACTION_AUDIO) continue;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    TAlarm alarm;
    if (!icaltime_is_null_time(value.time)) {
      QString ignored;
      if (!ReadTime(calendar, trigger, value.time, alarm.At, ignored)) continue;
      alarm.Absolute = true;
    } else {
      icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
      const bool toEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
      alarm.OffsetSeconds = icaldurationtype_as_int(value.duration);
      // A to-do without a start has its alarm at the due moment whatever it is related to.
      if (toEnd && times.HasStart && times.HasEnd)
        alarm.OffsetSeconds += icaldurationtype_as_int(icaltime_subtract(times.End, times.Start));
      else if (!toEnd && !times.HasStart && !times.HasEnd)
        continue;
    }
    alarms.push_back(alarm);
  }
  return alarms;
}

enum class TSeriesEnd { Open, Ended, TooFar, Unreadable };

TSeriesEnd RuleAlarmMoments(const TAlarm& alarm, const icaltimetype& start, const icalrecurrencetype* rule,
                            icaltimezone* local, TDateTime now, int limit, std::vector<TDateTime>& moments,
                            bool byIterator);

// The alarm moments (local wall time) of an alarm at or after now, at most
// limit of them, from libical's own recurrence iterator.
TSeriesEnd AlarmMoments(const TAlarm& alarm, const icaltimetype& start, const icalrecurrencetype* rule,
                        const std::vector<icaltimetype>& extra, icaltimezone* local, TDateTime now, int limit,
                        std::vector<TDateTime>& moments, bool byIterator) {
  const TSeriesEnd end = RuleAlarmMoments(alarm, start, rule, local, now, limit, moments, byIterator);
  if (alarm.Absolute) return end;
  const icaldurationtype offset = icaldurationtype_from_int(alarm.OffsetSeconds);
  for (const icaltimetype& occurrence : extra) {
    TDateTime moment;
    if (WallMoment(icaltime_add(occurrence, offset), local, moment) && SecondOf(moment) >= SecondOf(now))
      moments.push_back(moment);
  }
  std::sort(moments.begin(), moments.end());
  moments.erase(
      std::unique(moments.begin(), moments.end(), [](TDateTime a, TDateTime b) { return SecondOf(a) == SecondOf(b); }),
      moments.end());
  if (int(moments.size()) > limit) moments.resize(size_t(limit));
  return end;
}

bool Unset(const short* parts) {
  return parts[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

bool Just(const short* parts, int value) {
  return parts[0] == value && parts[1] == ICAL_RECURRENCE_ARRAY_MAX;
}

// True for the shapes most calendars are made of, ours among them: a
// floating start and every hour, day or week, or every month or year on the
// start's own day (one every month or year has), with no end. Their
// occurrences are plain arithmetic; libical's iterator, which works through
// a full calendar library at every step, is kept for everything else.
bool FollowsPlainly(const icalrecurrencetype& rule, const icaltimetype& start) {
  if (start.zone != nullptr || icaltime_is_utc(start) || start.is_date || !IsRealWallTime(start) || start.second > 59 ||
      start.year < 1900 || start.year > 2400)
    return false;
  if (rule.interval != 1 || rule.count != 0 || !icaltime_is_null_time(rule.until) || rule.rscale != nullptr)
    return false;
  if (!Unset(rule.by_second) || !Unset(rule.by_minute) || !Unset(rule.by_hour) || !Unset(rule.by_day) ||
      !Unset(rule.by_year_day) || !Unset(rule.by_week_no) || !Unset(rule.by_set_pos))
    return false;
  switch (rule.freq) {
    case ICAL_HOURLY_RECURRENCE:
    case ICAL_DAILY_RECURRENCE:
    case ICAL_WEEKLY_RECURRENCE:
      return Unset(rule.by_month) && Unset(rule.by_month_day);
    case ICAL_MONTHLY_RECURRENCE:
      return Unset(rule.by_month) && Just(rule.by_month_day, start.day) && start.day <= 28;
    case ICAL_YEARLY_RECURRENCE:
      return Just(rule.by_month, start.month) && Just(rule.by_month_day, start.day) &&
             !(start.month == 2 && start.day == 29);
    default:
      return false;
  }
}

int64_t WallSecond(int year, int month, int day, int hour, int minute, int second) {
  return int64_t(std::llround(EncodeDate(year, month, day))) * kSecondsPerDay + int64_t(hour) * 3600 +
         int64_t(minute) * 60 + second;
}

icaltimetype FloatingAt(int64_t second) {
  const int64_t day = second >= 0 ? second / kSecondsPerDay : -((-second + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t inDay = second - day * kSecondsPerDay;
  icaltimetype t = icaltime_null_time();
  DecodeDate(double(day), t.year, t.month, t.day);
  t.hour = int(inDay / 3600);
  t.minute = int(inDay / 60 % 60);
  t.second = int(inDay % 60);
  t.is_date = 0;
  return t;
}

// Hands the occurrences of a plain series (see FollowsPlainly) to take, in
// order, from the last one before fromSecond on, while take wants more.
template <typename TTake>
void PlainOccurrences(const icalrecurrencetype& rule, const icaltimetype& start, int64_t fromSecond, TTake&& take) {
  const int64_t first = WallSecond(start.year, start.month, start.day, start.hour, start.minute, start.second);
  int64_t period = 0;
  if (rule.freq == ICAL_HOURLY_RECURRENCE) period = 3600;
  if (rule.freq == ICAL_DAILY_RECURRENCE) period = kSecondsPerDay;
  if (rule.freq == ICAL_WEEKLY_RECURRENCE) period = 7 * kSecondsPerDay;
  if (period > 0) {
    const int64_t steps = fromSecond > first ? (fromSecond - first) / period : 0;
    for (int64_t k = std::max<int64_t>(0, steps - 1); take(first + k * period); ++k) {
    }
    return;
  }
  // Months counted from year 0; a year is twelve of them.
  const int step = rule.freq == ICAL_MONTHLY_RECURRENCE ? 1 : 12;
  const icaltimetype from = FloatingAt(std::max(first, fromSecond));
  const int fromMonth = from.year * 12 + from.month - 1;
  int month = start.year * 12 + start.month - 1;
  // Whole steps on, to two steps before the month of fromSecond.
  if (fromMonth - 2 * step > month) month += (fromMonth - 2 * step - month) / step * step;
  // Past the calendar's last year nothing more can ring.
  for (; month / 12 <= 9999; month += step)
    if (!take(WallSecond(month / 12, month % 12 + 1, start.day, start.hour, start.minute, start.second))) return;
}

// The moment of a second as WallSecond counts them, made as WallMoment makes
// it from the fields; false outside the years 1 to 9999.
bool MomentOfWallSecond(int64_t second, TDateTime& moment) {
  static const int64_t kFirst = WallSecond(1, 1, 1, 0, 0, 0), kLast = WallSecond(9999, 12, 31, 23, 59, 59);
  if (second < kFirst || second > kLast) return false;
  const int64_t day = second >= 0 ? second / kSecondsPerDay : -((-second + kSecondsPerDay - 1) / kSecondsPerDay);
  const int64_t inDay = second - day * kSecondsPerDay;
  moment = ComposeDateTime(double(day), double(inDay * 1000) / double(kMsPerDay));
  return true;
}

// The same for the rule (or the start alone) without the extra dates.
TSeriesEnd RuleAlarmMoments(const TAlarm& alarm, const icaltimetype& start, const icalrecurrencetype* rule,
                            icaltimezone* local, TDateTime now, int limit, std::vector<TDateTime>& moments,
                            bool byIterator) {
  const icaldurationtype offset = icaldurationtype_from_int(alarm.OffsetSeconds);
  auto consider = [&](icaltimetype occurrence) {
    TDateTime moment;
    const icaltimetype at = alarm.Absolute ? occurrence : icaltime_add(occurrence, offset);
    if (WallMoment(at, local, moment) && SecondOf(moment) >= SecondOf(now)) moments.push_back(moment);
  };
  if (alarm.Absolute || !rule) {
    consider(alarm.Absolute ? alarm.At : start);
    return TSeriesEnd::Ended;
  }
  if (!byIterator && FollowsPlainly(*rule, start)) {
    // In wall seconds throughout: a floating time plus an offset is plain arithmetic.
    const int64_t nowSecond = SecondOf(now);
    PlainOccurrences(*rule, start, nowSecond - alarm.OffsetSeconds, [&](int64_t occurrence) {
      const int64_t second = occurrence + alarm.OffsetSeconds;
      TDateTime moment;
      const bool real = MomentOfWallSecond(second, moment);
      if (real && second >= nowSecond) moments.push_back(moment);
      // Past the calendar's end nothing more can ring.
      return int(moments.size()) < limit && (real || second < nowSecond);
    });
    return TSeriesEnd::Open;
  }
  std::unique_ptr<icalrecur_iterator, TIteratorFree> it(icalrecur_iterator_new(*rule, start));
  if (!it) return TSeriesEnd::Unreadable;
  if (rule->count == 0) {
    // Straight to a little before today: the first alarm of interest may
    // belong to an occurrence up to the offset and a day of zones later.
    icaltimetype from = icaltime_add(Floating(now), icaldurationtype_from_int(-alarm.OffsetSeconds - 2 * 86400));
    if (start.zone) from = icaltime_set_timezone(&from, start.zone);
    if (icaltime_compare(from, start) > 0) icalrecur_iterator_set_start(it.get(), from);
  }
  for (int step = 0; step < kMaxSteps; ++step) {
    icaltimetype occurrence = icalrecur_iterator_next(it.get());
    if (icaltime_is_null_time(occurrence)) return TSeriesEnd::Ended;
    if (start.zone) occurrence = icaltime_set_timezone(&occurrence, start.zone);
    consider(occurrence);
    if (int(moments.size()) >= limit) return TSeriesEnd::Open;
  }
  return TSeriesEnd::TooFar;
}

int ModeOfRule(const icalrecurrencetype& rule) {
  switch (rule.freq) {
    case ICAL_HOURLY_RECURRENCE:
      return rmHourly;
    case ICAL_DAILY_RECURRENCE:
      return rmDaily;
    case ICAL_WEEKLY_RECURRENCE:
      return rmWeekly;
    case ICAL_MONTHLY_RECURRENCE:
      return rmMonthly;
    case ICAL_YEARLY_RECURRENCE:
      return rmYearly;
    default:
      return -1;
  }
}

// True when our calendar, stepped from the first moment, gives all the others.
bool OursRingsAlike(int mode, const std::vector<TDateTime>& moments) {
  TDateTime ours = moments.front();
  for (size_t i = 1; i < moments.size(); ++i) {
    ours = NextOccurrenceFrom(mode, ours);
    if (SecondOf(ours) != SecondOf(moments[i])) return false;
  }
  return true;
}

QString RuleText(icalrecurrencetype rule) {
  char* text = icalrecurrencetype_as_string_r(&rule);
  QString result = Utf8(text);
  icalmemory_free_buffer(text);
  return result;
}

// The text without the characters GBK cannot hold, each put as "?".
QString GbkOrQuestionMark(const QString& text, int& replaced) {
  // One round trip for the whole text; character by character only when it fails.
  if (GbkOnly(text).size() == text.size()) return text;
  QString out;
  out.reserve(text.size());
  for (int i = 0; i < text.size(); ++i) {
    const int width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString one = text.mid(i, width);
    if (GbkCanEncode(one)) {
      out += one;
    } else {
      out += QLatin1Char('?');
      ++replaced;
    }
    i += width - 1;
  }
  return out;
}

struct TWhat {
  QByteArray Title, Content;
  int32_t Mode = rmOnce;
  TDateTime Next = 0;
  TRepeatRule Rule;  // Text empty: Mode says how it repeats
  int32_t NoticeMinutes = 0;
};

// Ours go out as an alarm at the start and one before it: when an item has
// an alarm at its start and others earlier (relative to it, not fixed), the
// one at the start leads and the earliest of the others is the notice in
// advance, kept to the minute whatever its distance. Any other set of alarms
// keeps the rule that the first to ring leads.
int32_t SplitNotice(std::vector<TAlarm>& alarms) {
  const auto atStart =
      std::find_if(alarms.begin(), alarms.end(), [](const TAlarm& a) { return !a.Absolute && a.OffsetSeconds == 0; });
  if (atStart == alarms.end()) return 0;
  int lead = 0;
  for (const TAlarm& a : alarms)
    if (!a.Absolute && a.OffsetSeconds < lead) lead = a.OffsetSeconds;
  if (lead == 0) return 0;
  const TAlarm start = *atStart;
  alarms.erase(
      std::remove_if(alarms.begin(), alarms.end(), [](const TAlarm& a) { return !a.Absolute && a.OffsetSeconds < 0; }),
      alarms.end());
  if (std::none_of(alarms.begin(), alarms.end(), [](const TAlarm& a) { return !a.Absolute && a.OffsetSeconds == 0; }))
    alarms.push_back(start);
  // At least a minute: a notice of seconds is no notice.
  return std::max(1, (-lead + 30) / 60);
}

// The rule of the series as ours, when our rule engine rings at exactly the
// moments libical's iterator gave (and ends where they end); nothing otherwise.
std::optional<TRepeatRule> OurRule(const icalrecurrencetype& rule, const TAlarm& alarm, const icaltimetype& start,
                                   icaltimezone* local, const std::vector<TDateTime>& moments, bool ended) {
  TRepeatRule ours;
  ours.Text = RuleText(rule).toLatin1();
  if (!RuleProblem(ours.Text).isEmpty()) return std::nullopt;
  if (!WallMoment(icaltime_add(start, icaldurationtype_from_int(alarm.OffsetSeconds)), local, ours.Start))
    return std::nullopt;
  std::optional<TDateTime> at = RuleMomentFrom(ours, SecondOf(moments.front()));
  for (const TDateTime moment : moments) {
    if (!at || SecondOf(*at) != SecondOf(moment)) return std::nullopt;
    at = RuleMomentAfter(ours, *at);
  }
  if (ended && at) return std::nullopt;
  return ours;
}

QByteArray SetTimeOf(TDateTime moment) {
  return FormatDateTime(QStringLiteral("mmddhhnnss"), moment, ProgramFormatSettings()).toLatin1();
}

bool SameReminder(const TReminderRecord& record, const TWhat& what) {
  return record.Active == 1 && record.Mode == (what.Rule.Text.isEmpty() ? what.Mode : NearestMode(what.Rule.Text)) &&
         SlotView(record.Title) == what.Title && SlotView(record.Content) == what.Content &&
         SlotView(record.SetTime) == SetTimeOf(what.Next) && record.NextTime == what.Next;
}

class TImporter {
 public:
  TImporter(TDataImage& image, TUidMap& uids, TDateTime now, icaltimezone* local, TImportReport& report,
            TRuleBook* rules, bool byIterator)
      : FImage(image),
        FUids(uids),
        FNow(now),
        FLocal(local),
        FReport(report),
        FRules(rules),
        FByIterator(byIterator) {
    const uint32_t present = image.RecordsPresent();
    for (uint32_t i = 0; i < present; ++i) FIndex[RecordId(ReadRecord(image, i))] = i;
  }

  void Item(icalcomponent* calendar, icalcomponent* item) {
    const QString summary = Utf8(icalcomponent_get_summary(item));
    const QString title = summary.isEmpty() ? QCoreApplication::translate("ical", "（无标题）") : summary;
    auto skip = [&](const QString& reason) { FReport.Skipped.push_back({title, reason}); };

    if (icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY))
      return skip(QCoreApplication::translate("ical", "只改了重复中的一次，无法保持"));
    TTimes times;
    QString problem;
    if (!ReadTimes(calendar, item, times, problem)) return skip(problem);
    std::vector<TAlarm> alarms = ReadAlarms(calendar, item, times);
    if (alarms.empty()) return skip(QCoreApplication::translate("ical", "没有提醒（DISPLAY 或 AUDIO 的 VALARM）"));
    // Only a reminder with an entry beside the file keeps a notice.
    const int32_t notice = FRules ? SplitNotice(alarms) : 0;

    icalproperty* ruleProp = icalcomponent_get_first_property(item, ICAL_RRULE_PROPERTY);
    if (icalcomponent_get_first_property(item, ICAL_EXDATE_PROPERTY) ||
        (ruleProp && icalcomponent_get_next_property(item, ICAL_RRULE_PROPERTY)))
      return skip(QCoreApplication::translate("ical", "重复规则无法保持：有 EXDATE 或不止一条 RRULE"));
    std::vector<icaltimetype> extra;
    for (icalproperty* p = icalcomponent_get_first_property(item, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype date = icalproperty_get_rdate(p);
      icaltimetype at{};
      if (!icalperiodtype_is_null_period(date.period) || !ReadTime(calendar, p, date.time, at, problem))
        return skip(QCoreApplication::translate("ical", "重复规则无法保持：RDATE"));
      extra.push_back(at);
    }
    icalrecurrencetype rule{};
    if (ruleProp) rule = icalproperty_get_rrule(ruleProp);
    // Every second day or week is not a mode of ours; only a rule keeps it.
    if (ruleProp && rule.interval > 1 && !FRules)
      return skip(QCoreApplication::translate("ical", "重复规则无法保持：%1").arg(RuleText(rule)));
    const icaltimetype start = times.HasStart ? times.Start : times.End;

    // The alarm that rings first leads; a reminder rings once at a time.
    std::vector<TDateTime> moments;
    const TAlarm* leading = nullptr;
    TSeriesEnd end = TSeriesEnd::Ended;
    for (const TAlarm& alarm : alarms) {
      std::vector<TDateTime> these;
      const TSeriesEnd thisEnd = AlarmMoments(alarm, start, ruleProp ? &rule : nullptr, extra, FLocal, FNow,
                                              kComparedAlarms, these, FByIterator);
      if (thisEnd == TSeriesEnd::TooFar) return skip(QCoreApplication::translate("ical", "重复规则无法保持：次数太多"));
      if (thisEnd == TSeriesEnd::Unreadable)
        return skip(QCoreApplication::translate("ical", "重复规则无法保持：%1")
                        .arg(Utf8(icalproperty_get_value_as_string(ruleProp))));
      if (!these.empty() && (moments.empty() || these.front() < moments.front())) {
        moments = std::move(these);
        leading = &alarm;
        end = thisEnd;
      }
    }
    if (moments.empty())
      return skip(ruleProp ? QCoreApplication::translate("ical", "重复已经结束")
                           : QCoreApplication::translate("ical", "一次性提醒的时间已过"));

    TWhat what;
    what.Next = moments.front();
    if ((ruleProp || !extra.empty()) && !leading->Absolute && moments.size() > 1) {
      what.Mode = ruleProp ? ModeOfRule(rule) : -1;
      // Our modes never end: a rule with an end is not one, however far off the end is.
      const bool ends = ruleProp && (rule.count != 0 || !icaltime_is_null_time(rule.until));
      if (ends || end != TSeriesEnd::Open || what.Mode < 0 || rule.interval > 1 ||
          !OursRingsAlike(what.Mode, moments)) {
        std::optional<TRepeatRule> ours;
        if (FRules && ruleProp && extra.empty())
          ours = OurRule(rule, *leading, start, FLocal, moments, end == TSeriesEnd::Ended);
        if (!ours) return skip(QCoreApplication::translate("ical", "重复规则无法保持：%1").arg(RuleText(rule)));
        what.Rule = *ours;
      }
    }
    what.NoticeMinutes = notice;
    Compose(summary, Utf8(icalcomponent_get_description(item)), what);
    Store(Utf8(icalcomponent_get_uid(item)), summary, start, what);
  }

 private:
  void Compose(const QString& summary, QString description, TWhat& what) {
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (ComposedWhole(summary, description, what)) return;
    const QString title = GbkOrQuestionMark(summary, FReport.Replaced);
    QString content = GbkOrQuestionMark(description, FReport.Replaced);
    const TTextFit fitTitle = FitTitle(title);
    // A title cut short is kept whole at the start of the text.
    if (fitTitle.Text != title) content = content.isEmpty() ? title : title + QLatin1Char('\n') + content;
    what.Title = TitleBytes(fitTitle.Text);
    what.Content = ContentBytes(FitContent(content).Text);
  }

  // Texts that GBK holds whole and that fit, as nearly all do, are their
  // own bytes: one conversion each instead of the checks, cuts and counts
  // below (which would keep them as they are).
  static bool ComposedWhole(const QString& summary, const QString& description, TWhat& what) {
    QByteArray title = ToGbk(summary);
    if (title.size() > kMaxTitleBytes || FromGbk(title) != summary) return false;
    QString crlf = description;
    crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QByteArray content = ToGbk(crlf);
    if (content.size() > kMaxContentBytes || FromGbk(content) != crlf) return false;
    what.Title = std::move(title);
    what.Content = std::move(content);
    return true;
  }

  void Store(const QString& uid, const QString& summary, const icaltimetype& start, const TWhat& what) {
    QString key = uid;
    if (key.isEmpty()) {
      char* startText = icaltime_as_ical_string_r(start);
      key = QStringLiteral("no uid\n%1\n%2").arg(summary, Utf8(startText));
      icalmemory_free_buffer(startText);
    }
    const uint64_t id = IdForUid(key);
    if (!uid.isEmpty() && !uid.endsWith(kOwnUidSuffix)) FUids[id] = uid;
    const auto found = FIndex.find(id);
    TReminderRecord record{};
    uint32_t index = 0;
    if (found != FIndex.end()) {
      index = found->second;
      record = ReadRecord(FImage, index);
      const TRepeatRule* had = FRules ? RuleOf(*FRules, record) : nullptr;
      const TRuleEntry* entry = FRules ? EntryOf(*FRules, record) : nullptr;
      const bool sameRule = (had ? what.Rule.Text == had->Text && SecondOf(what.Rule.Start) == SecondOf(had->Start)
                                 : what.Rule.Text.isEmpty()) &&
                            (entry ? entry->NoticeMinutes : 0) == what.NoticeMinutes;
      if (SameReminder(record, what) && sameRule) {
        ++FReport.Unchanged;
        return;
      }
      ++FReport.Updated;
    } else {
      index = FImage.RecordsPresent();
      SetRecordId(record, id);
      ++FReport.Added;
    }
    SetSlotText(record.Title, what.Title);
    record.Active = 1;
    record.Mode = what.Rule.Text.isEmpty() ? what.Mode : NearestMode(what.Rule.Text);
    SetSlotText(record.SetTime, SetTimeOf(what.Next));
    record.NextTime = what.Next;
    SetSlotText(record.Content, what.Content);
    WriteRecord(FImage, index, record);
    if (FRules) {
      if (!what.Rule.Text.isEmpty() || what.NoticeMinutes > 0)
        (*FRules)[id] = EntryFor(what.Rule, record, what.NoticeMinutes);
      else
        FRules->erase(id);
    }
    if (found == FIndex.end()) {
      TDataHeader header = ReadHeader(FImage);
      header.Count = index + 1;
      WriteHeader(FImage, header);
      FIndex[id] = index;
    }
  }

  TDataImage& FImage;
  TUidMap& FUids;
  TDateTime FNow;
  icaltimezone* FLocal;
  TImportReport& FReport;
  TRuleBook* FRules;
  bool FByIterator;
  std::unordered_map<uint64_t, uint32_t> FIndex;
};

// The text with every unfolded line cut to kLineKept bytes; the text itself
// when no line is that long.
QByteArray CutLongLines(const QByteArray& text) {
  bool needed = false;
  qsizetype logical = 0;
  for (qsizetype start = 0; start < text.size() && !needed;) {
    qsizetype end = text.indexOf('\n', start);
    if (end < 0) end = text.size();
    const bool folded = start > 0 && (text[start] == ' ' || text[start] == '\t');
    logical = (folded ? logical : 0) + (end - start);
    needed = logical > kLineKept;
    start = end + 1;
  }
  if (!needed) return text;
  QByteArray cut;
  cut.reserve(text.size() < 16 * kLineKept ? text.size() : 16 * kLineKept);
  logical = 0;
  for (qsizetype start = 0; start < text.size();) {
    qsizetype end = text.indexOf('\n', start);
    const bool last = end < 0;
    if (last) end = text.size();
    const bool folded = start > 0 && (text[start] == ' ' || text[start] == '\t');
    if (!folded) logical = 0;
    qsizetype body = end - start;
    const bool cr = body > 0 && text[end - 1] == '\r';
    if (cr) --body;
    const qsizetype kept = std::min(body, std::max<qsizetype>(0, kLineKept - logical));
    logical += kept;
    // A continuation with nothing left of it goes; the fold's space stays otherwise.
    if (kept > 0 || !folded) {
      cut.append(text.constData() + start, kept);
      if (cr) cut.append('\r');
      if (!last) cut.append('\n');
    }
    start = end + 1;
  }
  return cut;
}

// Whether the text holds the word (capitals), its letters in either case;
// looked for from the end when fromEnd, where a calendar's end is: no
// upper-case copy of a whole calendar for two words.
bool HoldsCaseless(QByteArrayView text, QByteArrayView word, bool fromEnd) {
  const qsizetype last = text.size() - word.size();
  auto at = [&](qsizetype i) {
    for (qsizetype k = 0; k < word.size(); ++k) {
      const char c = text[i + k];
      if ((c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) != word[k]) return false;
    }
    return true;
  };
  for (qsizetype n = 0; n <= last; ++n)
    if (at(fromEnd ? last - n : n)) return true;
  return false;
}

// The calendars in what libical parsed: one, or several under its root.
std::vector<icalcomponent*> Calendars(icalcomponent* root) {
  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root);
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
      calendars.push_back(c);
  }
  return calendars;
}

}  // namespace

QString ReminderUid(uint64_t id, const TUidMap& uids) {
  const auto found = uids.find(id);
  return found != uids.end() ? found->second : IdText(id) + kOwnUidSuffix;
}

uint64_t IdForUid(const QString& uid) {
  if (uid.endsWith(kOwnUidSuffix))
    if (const uint64_t own = ParseIdText(uid.chopped(kOwnUidSuffix.size()))) return own;
  const QByteArray hash = QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256);
  const uint64_t id = qFromBigEndian<uint64_t>(hash.constData());
  return id != 0 ? id : 1;
}

TDateTime UpcomingMoment(const TReminderRecord& record, TDateTime now, const TRuleBook& rules) {
  if (!IsValidDateTime(record.NextTime) || !IsKnownMode(record.Mode) || !(record.NextTime < now))
    return record.NextTime;
  if (const TRepeatRule* rule = RuleOf(rules, record)) return UpcomingMoment(*rule, record.NextTime, now);
  return UpcomingMoment(record.Mode, record.NextTime, now);
}

TDateTime UpcomingMoment(const TRepeatRule& rule, TDateTime next, TDateTime now) {
  if (!IsValidDateTime(next) || !(next < now)) return next;
  if (const std::optional<TDateTime> moment = RuleMomentAfter(rule, now)) return *moment;
  // Run out: the catch-up leaves a once reminder that has rung.
  QString dateText, timeText;
  SplitMoment(next, dateText, timeText);
  return NextOccurrence(rmOnce, dateText, timeText, now);
}

TDateTime UpcomingMoment(int32_t mode, TDateTime next, TDateTime now) {
  if (!IsValidDateTime(next) || !IsKnownMode(mode) || !(next < now)) return next;
  QString dateText, timeText;
  SplitMoment(next, dateText, timeText);
  return NextOccurrence(mode, dateText, timeText, now);
}

QByteArray ExportCalendar(const TDataImage& image, const TUidMap& uids, TDateTime now, const TExchangeZone& zone,
                          int* exported, const TRuleBook& rules) {
  icalerror_set_errors_are_fatal(0);
  TComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Koravel//Koravel//ZH"));
  icaltimetype stamp = Floating(now);
  stamp = icaltime_set_timezone(&stamp, ZoneOf(zone));
  stamp = icaltime_convert_to_zone(stamp, icaltimezone_get_utc_timezone());
  const QByteArray stampLine = PropertyText(icalproperty_new_dtstamp(stamp));

  // The calendar's text is its own head, the events' texts and its end, as
  // libical writes a calendar with its events.
  const QByteArray end = "END:VCALENDAR\r\n";
  QByteArray result = TextOf(calendar.get());
  if (result.endsWith(end)) result.chop(end.size());
  const uint32_t present = image.RecordsPresent();
  result.reserve(result.size() + qsizetype(present) * 400);
  int count = 0;
  TLineCache lines;
  QByteArray line, title;
  std::u16string scratch;
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord record = ReadRecord(image, i);
    const uint64_t id = RecordId(record);
    if (id == 0 || !IsKnownMode(record.Mode) || !IsValidDateTime(record.NextTime)) continue;
    const TRepeatRule* ownRule = RuleOf(rules, record);
    const TDateTime next = UpcomingMoment(record, now, rules);
    const bool rung = HasRung(record.Mode, next, now) || (ownRule && record.Mode == rmOnce);
    title.clear();
    AppendGbkEscaped(title, SlotView(record.Title), scratch);

    result.append("BEGIN:VEVENT\r\n");
    line = "UID:";
    AppendEscaped(line, ReminderUid(id, uids).toUtf8());
    AppendFolded(result, line);
    result.append(stampLine);
    const icaltimetype start = Floating(rung ? WhenItRang(next) : next);
    icaltimetype ruleStart = start;
    const bool leapDay = !ownRule && record.Mode == rmYearly && start.month == 2 && start.day == 29;
    if (leapDay) {
      ruleStart.year += 1;
      ruleStart.day = 28;
    }
    // A rule goes out as it is, from its own start (COUNT counts from there).
    if (ownRule) ruleStart = Floating(ownRule->Start);
    result.append("DTSTART:");
    AppendFloating(result, ruleStart);
    result.append("\r\n");
    line = "SUMMARY:";
    line.append(title);
    AppendFolded(result, line);
    if (const QByteArrayView content = SlotView(record.Content); !content.isEmpty()) {
      line = "DESCRIPTION:";
      // A CR LF is one break: the escaping leaves the CR out.
      AppendGbkEscaped(line, content, scratch);
      AppendFolded(result, line);
    }
    if (ownRule)
      result.append(lines.Rule(ownRule->Text));
    else if (const QByteArray rule = ModeRule(record.Mode, ruleStart); !rule.isEmpty())
      result.append(lines.Rule(rule));
    // Ours rings on 29 February once and on 28 February from the next year
    // on, also in leap years: the rule starts on the next 28th and the one
    // 29th is named apart.
    if (leapDay) {
      icaldatetimeperiodtype date{};
      date.time = start;
      date.period = icalperiodtype_null_period();
      result.append(PropertyText(icalproperty_new_rdate(date)));
    }
    if (!rung) {
      auto addAlarm = [&](int32_t minutesBefore) {
        result.append("BEGIN:VALARM\r\nACTION:DISPLAY\r\n");
        line = "DESCRIPTION:";
        line.append(title);
        AppendFolded(result, line);
        result.append(lines.Trigger(minutesBefore));
        result.append("END:VALARM\r\n");
      };
      addAlarm(0);
      // The notice in advance is a second alarm before the start.
      if (const TRuleEntry* entry = EntryOf(rules, record); entry && entry->NoticeMinutes > 0)
        addAlarm(entry->NoticeMinutes);
    }
    result.append("END:VEVENT\r\n");
    ++count;
  }
  if (exported) *exported = count;
  result += end;
  return result;
}

TImportReport ImportCalendar(const QByteArray& text, TDataImage& image, TUidMap& uids, TDateTime now,
                             const TExchangeZone& zone, TRuleBook* rules) {
  return ImportCalendarStepwise(text, image, uids, now, zone, rules, false);
}

TImportReport ImportCalendarStepwise(const QByteArray& text, TDataImage& image, TUidMap& uids, TDateTime now,
                                     const TExchangeZone& zone, TRuleBook* rules, bool byIterator) {
  icalerror_set_errors_are_fatal(0);
  TImportReport report;
  // libical takes what it can of anything; a file that never says it is a
  // calendar, or stops before its end, is not one.
  const QByteArrayView upTo(text.constData(), qsizetype(qstrnlen(text.constData(), size_t(text.size()))));
  if (!HoldsCaseless(upTo, "BEGIN:VCALENDAR", false)) {
    report.Error = QCoreApplication::translate("ical", "这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）");
    return report;
  }
  if (!HoldsCaseless(upTo, "END:VCALENDAR", true)) {
    report.Error = QCoreApplication::translate("ical", "iCalendar 文件不完整（没有 END:VCALENDAR）");
    return report;
  }
  TComponentPtr root(icalparser_parse_string(CutLongLines(text).constData()));
  const std::vector<icalcomponent*> calendars = root ? Calendars(root.get()) : std::vector<icalcomponent*>{};
  if (calendars.empty()) {
    report.Error = QCoreApplication::translate("ical", "这不是 iCalendar 文件（读不出 VCALENDAR）");
    return report;
  }
  TDataImage changed = image;
  TUidMap changedUids = uids;
  std::optional<TRuleBook> changedRules;
  if (rules) changedRules = *rules;
  TImporter importer(changed, changedUids, now, ZoneOf(zone), report, changedRules ? &*changedRules : nullptr,
                     byIterator);
  for (icalcomponent* calendar : calendars)
    for (const icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
      for (icalcomponent* item = icalcomponent_get_first_component(calendar, kind); item;
           item = icalcomponent_get_next_component(calendar, kind))
        importer.Item(calendar, item);
  image = std::move(changed);
  uids = std::move(changedUids);
  if (rules) *rules = std::move(*changedRules);
  return report;
}

QString ImportSummary(const TImportReport& report) {
  if (!report.Error.isEmpty()) return report.Error;
  QString text = QCoreApplication::translate("ical", "已导入 %1 条提醒").arg(report.Imported());
  if (report.Replaced > 0)
    text += QCoreApplication::translate("ical", "（%1 个字符 GBK 无法保存，换成了“?”）").arg(report.Replaced);
  if (!report.Skipped.empty()) {
    text += QCoreApplication::translate("ical", "\n跳过 %1 项：").arg(report.Skipped.size());
    for (const TImportSkip& skip : report.Skipped)
      text += QCoreApplication::translate("ical", "\n%1：%2").arg(skip.Title, skip.Reason);
  }
  return text;
}
