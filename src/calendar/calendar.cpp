// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/calendar.h"

#include "platform/errors.h"

bool IsKnownMode(int32_t mode) {
  return mode >= rmOnce && mode <= rmYearly;
}

void AdvanceOneDay(int& year, int& month, int& day) {
  const int last = DaysInMonth(month, year);
  if (++day > last) {
    day = 1;
    if (++month > 12) {
      month = 1;
      ++year;
    }
  }
}

void AdvanceOneMonth(int day, int& year, int& month) {
  ++month;
  const bool thirtyDays = month == 4 || month == 6 || month == 9 || month == 11;
  if ((thirtyDays && day > 30) || (month == 2 && day > DaysInMonth(2, year))) ++month;
  if (month > 12) {
    month = 1;
    ++year;
  }
}

namespace {

QString TwoDigits(int value) {
  return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void PutYear(QString& date, int year) {
  date.replace(0, 4, QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')));
}
void PutMonth(QString& date, int month) {
  date.replace(5, 2, TwoDigits(month));
}
void PutDay(QString& date, int day) {
  date.replace(8, 2, TwoDigits(day));
}
void PutDate(QString& date, int year, int month, int day) {
  PutYear(date, year);
  PutMonth(date, month);
  PutDay(date, day);
}

// 29 February carried into a common year would name no day; such a reminder
// takes 28 February of that year instead, so it keeps ringing every year.
void KeepLeapDayInRange(QString& date, int year) {
  if (date.mid(5, 2) == QLatin1String("02") && date.mid(8, 2) == QLatin1String("29") && !IsLeapYear(year))
    PutDay(date, 28);
}

}  // namespace

TDateTime NextOccurrence(int mode, const QString& dateText, const QString& timeText, TDateTime reference) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(reference, year, month, day);
  DecodeTime(reference, hour, minute, second, msec);

  QString date = dateText;
  QString time = timeText;
  if (date.size() < 10 || time.size() < 8) throw EConvertError::InvalidDate(date);

  switch (static_cast<unsigned>(mode)) {
    case rmOnce:
      PutYear(date, year + 100);
      KeepLeapDayInRange(date, year + 100);
      break;
    case rmHourly:
      if (++hour > 23) {
        hour = 0;
        AdvanceOneDay(year, month, day);
      }
      PutDate(date, year, month, day);
      time.replace(0, 2, TwoDigits(hour));
      break;
    case rmDaily:
      AdvanceOneDay(year, month, day);
      PutDate(date, year, month, day);
      break;
    case rmWeekly:
      for (int step = 0; step < 7; ++step) AdvanceOneDay(year, month, day);
      PutDate(date, year, month, day);
      break;
    case rmMonthly:
      AdvanceOneMonth(date.mid(8, 2).toInt(), year, month);
      PutYear(date, year);
      PutMonth(date, month);
      break;
    case rmYearly:
      PutYear(date, year + 1);
      KeepLeapDayInRange(date, year + 1);
      break;
    default:
      break;
  }
  return StrToDate(date, ProgramFormatSettings()) + StrToTime(time, ProgramFormatSettings());
}

TDateTime FirstOccurrence(int mode, const QString& dateText, const QString& timeText, TDateTime now) {
  const TFormatSettings& own = ProgramFormatSettings();
  if ((mode == rmOnce || mode == rmYearly) && dateText.mid(4) == QStringLiteral("-02-29")) {
    // A 29 February rings on the next one there is.
    int year = dateText.left(4).toInt();
    while (!IsLeapYear(year)) ++year;
    QString date = dateText;
    PutYear(date, year);
    const TDateTime leapDay = ComposeDateTime(StrToDate(date, own), StrToTime(timeText, own));
    if (leapDay >= now || year != dateText.left(4).toInt()) return leapDay;
    if (mode == rmOnce) {
      do ++year;
      while (!IsLeapYear(year));
      PutYear(date, year);
      return ComposeDateTime(StrToDate(date, own), StrToTime(timeText, own));
    }
  }
  const TDateTime entered = ComposeDateTime(StrToDate(dateText, own), StrToTime(timeText, own));
  if (entered >= now) return entered;
  if (mode == rmOnce) {
    QString date = dateText;
    const int year = date.left(4).toInt() + 1;
    PutYear(date, year);
    KeepLeapDayInRange(date, year);
    const TDateTime nextYear = ComposeDateTime(StrToDate(date, own), StrToTime(timeText, own));
    if (nextYear >= now) return nextYear;
  }
  return NextOccurrence(mode, dateText, timeText, now);
}

bool HasRung(int32_t mode, TDateTime next, TDateTime now) {
  return mode == rmOnce && next > now + kRungAheadDays;
}

TDateTime WhenItRang(TDateTime next) {
  int year, month, day;
  DecodeDate(next, year, month, day);
  year -= 100;
  if (month == 2 && day == 29 && !IsLeapYear(year)) day = 28;
  return EncodeDate(year, month, day) + (next - static_cast<double>(static_cast<int64_t>(next)));
}

void SplitMoment(TDateTime moment, QString& dateText, QString& timeText) {
  const QString text = MomentText(moment);
  dateText = text.left(10);
  timeText = text.mid(11, 8);
}
