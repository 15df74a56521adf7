// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/occurrences.h"

#include <cmath>

#include "calendar/calendar.h"
#include "platform/errors.h"

namespace {

// Moments as whole milliseconds, so that a moment exactly on the hour is
// neither before nor after it by a rounding error.
int64_t Milliseconds(TDateTime moment) {
  return std::llround(moment * double(kMsPerDay));
}

}  // namespace

int64_t OccurrencesBefore(int32_t mode, TDateTime due, TDateTime end) {
  if (!IsValidDateTime(due) || !IsValidDateTime(end)) return 0;
  const int64_t span = Milliseconds(end) - Milliseconds(due);
  if (span <= 0) return 0;

  int64_t step = 0;
  switch (mode) {
    case rmHourly:
      step = kMsPerDay / 24;
      break;
    case rmDaily:
      step = kMsPerDay;
      break;
    case rmWeekly:
      step = 7 * kMsPerDay;
      break;
    case rmMonthly:
    case rmYearly: {
      // Months and years differ in length: walk the series itself.
      int64_t count = 0;
      const int64_t endMs = Milliseconds(end);
      try {
        for (TDateTime moment = due; Milliseconds(moment) < endMs; ++count) {
          QString dateText, timeText;
          SplitMoment(moment, dateText, timeText);
          moment = NextOccurrence(mode, dateText, timeText, moment);
        }
      } catch (const EConvertError&) {
        // The series ran past the last day there is (9999-12-31): nothing
        // after it comes before the end either.
        ++count;
      }
      return count;
    }
    default:
      return 1;
  }
  // Hours, days and weeks are fixed steps of the moment (it counts local
  // wall-clock time): every step that starts before the end.
  return (span + step - 1) / step;
}

TDateTime NextOccurrenceFrom(int mode, TDateTime moment) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(moment, year, month, day);
  DecodeTime(moment, hour, minute, second, msec);
  // Years near the texts' four digits, and unknown modes, go by the texts.
  if (year < 1 || year > 9899 || !IsKnownMode(mode)) {
    QString dateText, timeText;
    SplitMoment(moment, dateText, timeText);
    return NextOccurrence(mode, dateText, timeText, moment);
  }
  switch (mode) {
    case rmOnce:
      year += 100;
      if (month == 2 && day == 29 && !IsLeapYear(year)) day = 28;
      break;
    case rmHourly:
      if (++hour > 23) {
        hour = 0;
        AdvanceOneDay(year, month, day);
      }
      break;
    case rmDaily:
      AdvanceOneDay(year, month, day);
      break;
    case rmWeekly:
      for (int step = 0; step < 7; ++step) AdvanceOneDay(year, month, day);
      break;
    case rmMonthly:
      AdvanceOneMonth(day, year, month);
      break;
    default:
      ++year;
      if (month == 2 && day == 29 && !IsLeapYear(year)) day = 28;
      break;
  }
  // A sum, as the texts' date and time are added.
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, 0);
}
