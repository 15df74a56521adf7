// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/settime.h"

#include <QCoreApplication>

#include "platform/datetime.h"

namespace {

// Pads a one-character field to two with a leading "0"; empty or longer text passes through
// unchanged, so a field of three characters would lengthen the stored text.
QByteArray TwoDigitText(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return bytes.size() == 1 ? "0" + bytes : bytes;
}

// The QString twin of TwoDigitText, used where the date text is built rather than stored.
QString TwoCharText(const QString& text) {
  return text.size() == 1 ? QLatin1Char('0') + text : text;
}

}  // namespace

// Fields "5", "7", "9", "0", "3" give "0507090003".
QByteArray ComposeSetTime(const TSetTimeFields& fields) {
  return TwoDigitText(fields.Month) + TwoDigitText(fields.Day) + TwoDigitText(fields.Hour) +
         TwoDigitText(fields.Minute) + TwoDigitText(fields.Second);
}

// Slices at fixed offsets with no padding or check, so an eight-character text leaves Second
// empty.
TSetTimeFields SplitSetTime(const QByteArray& setTime) {
  const QString text = QString::fromLatin1(setTime);
  return {text.mid(0, 2), text.mid(2, 2), text.mid(4, 2), text.mid(6, 2), text.mid(8, 2)};
}

// "0507090003" in year "2026" gives "2026-05-07".
QString SetTimeDateText(const QByteArray& setTime, const QString& year) {
  const QString monthDay = QString::fromLatin1(setTime.left(4));
  return year + QLatin1Char('-') + monthDay.left(2) + QLatin1Char('-') + monthDay.mid(2);
}

// Bytes 4 to 9: "0507090003" gives "09:00:03".
QString SetTimeTimeText(const QByteArray& setTime) {
  const QString hms = QString::fromLatin1(setTime.mid(4, 6));
  return hms.left(2) + QLatin1Char(':') + hms.mid(2, 2) + QLatin1Char(':') + hms.mid(4);
}

namespace {
// Index 0 is Sunday; the macro only marks the words for translation, and Weekday translates them
// when called.
const char* const kWeekdayNames[] = {QT_TRANSLATE_NOOP("settime", "星期天"), QT_TRANSLATE_NOOP("settime", "星期一"),
                                     QT_TRANSLATE_NOOP("settime", "星期二"), QT_TRANSLATE_NOOP("settime", "星期三"),
                                     QT_TRANSLATE_NOOP("settime", "星期四"), QT_TRANSLATE_NOOP("settime", "星期五"),
                                     QT_TRANSLATE_NOOP("settime", "星期六")};

// Day 1 is Sunday.
QString Weekday(int day) {
  // Shifts the 1-based day to the table's 0-based index.
  return QCoreApplication::translate("settime", kWeekdayNames[day - 1]);
}
}  // namespace

QString WeekdayText(const QString& year, const QString& month, const QString& day) {
  const QString date = year + QLatin1Char('-') + TwoCharText(month) + QLatin1Char('-') + TwoCharText(day);
  return Weekday(DayOfWeek(StrToDate(date, ProgramFormatSettings())));
}

// Only a moment outside thisYear gets the translated year prefix before its weekday.
QString WeekdayLabelText(TDateTime moment, int thisYear) {
  int year, month, day;
  DecodeDate(moment, year, month, day);
  const QString weekday = Weekday(DayOfWeek(moment));
  return year == thisYear ? weekday : QCoreApplication::translate("settime", "%1年 ").arg(year) + weekday;
}
