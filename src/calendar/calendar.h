// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calendar and the next-occurrence rule.
//
// NextOccurrence counts from the reference moment, not from the base: the date
// fields a mode moves come from the reference and go one step on, the others
// keep the base's values. So one application always lands after the
// reference: a daily reminder of 07:00 checked at 2003-06-03 10:00 moves to
// 2003-06-04 07:00, however many days it missed.

#include <QString>
#include <cstdint>

#include "platform/datetime.h"

// The repeat mode, stored as a 32-bit integer in the record; also the item
// index of the editor's mode group and what picks the list's mode text.
enum TRemindMode : int32_t { rmOnce = 0, rmHourly = 1, rmDaily = 2, rmWeekly = 3, rmMonthly = 4, rmYearly = 5 };

// True for modes 0 to 5; anything else only a damaged or foreign file holds.
bool IsKnownMode(int32_t mode);

// IsLeapYear and DaysInMonth come from platform/datetime.h.
void AdvanceOneDay(int& year, int& month, int& day);
// The monthly step from month of year for a reminder on day: the next month
// that has that day (a 31st skips the 30-day months, a 29th to 31st a
// February too short for it).
void AdvanceOneMonth(int day, int& year, int& month);

// dateText "yyyy-mm-dd", timeText "hh:mm:ss" with these separators whatever
// the locale (ProgramFormatSettings); EConvertError when the result names no
// day. A mode outside 0 to 5 gives back the base moment.
TDateTime NextOccurrence(int mode, const QString& dateText, const QString& timeText, TDateTime reference);
// The first alarm moment of a reminder being saved: the entered moment
// (dateText in the current year, timeText) when it is not before now, else
// the next occurrence from now. A one-time reminder whose moment has passed
// this year takes the same month, day and time next year (28 February when
// that year has no 29th, as the yearly rule does), so one for 5 January saved
// in December rings next January instead of a hundred years on. Should that
// moment be past as well, the hundred years of NextOccurrence stand.
// A one-time or yearly reminder set on 29 February rings on the next
// 29 February (this year's while it is ahead); a yearly one moves on from
// there by the yearly rule.
TDateTime FirstOccurrence(int mode, const QString& dateText, const QString& timeText, TDateTime now);
// A one-time reminder that rang was moved a hundred years on, as the old
// program did and the file keeps; no other one-time reminder lies as far
// ahead as half of that. (It comes nearer as the years pass: one that rang
// twenty years ago is eighty years ahead.)
inline constexpr double kRungAheadDays = 50 * 366.0;
bool HasRung(int32_t mode, TDateTime next, TDateTime now);
// When such a reminder rang: a hundred years before its moment (28 February
// for a 29th that year lacks).
TDateTime WhenItRang(TDateTime next);
// The base texts of a stored moment: characters 1-10 and 12-19 of
// "yyyy-mm-dd hh:mm:ss".
void SplitMoment(TDateTime moment, QString& dateText, QString& timeText);
