// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The moment a user set, as a record's SetTime keeps it: ten digits
// "MMDDhhnnss" and no year. 7 May 09:00:03 is "0507090003"; the year of the
// alarm lives only in NextTime. The editor shows the fields as one or two
// digits ("5" or "05"), and the save and the weekday read them back as the
// date text "yyyy-MM-DD" and the time text "hh:nn:ss" of a given year.

#include <QByteArray>
#include <QString>

#include "platform/datetime.h"

// The five fields as the editor's spin fields show them.
struct TSetTimeFields {
  QString Month, Day, Hour, Minute, Second;
};

// Each field as two characters, a one-character field getting a leading "0".
QByteArray ComposeSetTime(const TSetTimeFields& fields);
// The five two-character pieces of a stored SetTime; a piece past the end of
// a short text is short or empty.
TSetTimeFields SplitSetTime(const QByteArray& setTime);
// "MMDD..." -> "yyyy-MM-DD" in the given year.
QString SetTimeDateText(const QByteArray& setTime, const QString& year);
// "....hhnnss" -> "hh:nn:ss".
QString SetTimeTimeText(const QByteArray& setTime);

// "星期天" .. "星期六" for a month and day (as the fields show them) in the
// given year; the date error "'yyyy-MM-DD' is not a valid date" for a day the
// month does not have.
QString WeekdayText(const QString& year, const QString& month, const QString& day);

// The editor's word on when a reminder rings: "星期五" for a moment this
// year, "2027年 星期五" for one in another year.
QString WeekdayLabelText(TDateTime moment, int thisYear);
