// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/calendar.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/occurrences.h"
#include "platform/errors.h"
#include "testutil.h"

namespace {

QString Next(int mode, const QString& base, const QString& reference) {
  return Text(NextOccurrence(mode, base.left(10), base.mid(11, 8), Moment(reference)));
}

TEST(Calendar, AdvanceOneDay) {
  const struct {
    int y, m, d;
    int wy, wm, wd;
  } kCases[] = {{2003, 2, 28, 2003, 3, 1}, {2004, 2, 28, 2004, 2, 29}, {2004, 2, 29, 2004, 3, 1},
                {2003, 4, 30, 2003, 5, 1}, {2003, 12, 31, 2004, 1, 1}, {2003, 6, 14, 2003, 6, 15}};
  for (const auto& c : kCases) {
    int y = c.y, m = c.m, d = c.d;
    AdvanceOneDay(y, m, d);
    EXPECT_EQ(c.wy, y);
    EXPECT_EQ(c.wm, m);
    EXPECT_EQ(c.wd, d);
  }
}

TEST(Calendar, NextOccurrenceCountsFromTheReference) {
  // Each row: mode, base moment, reference moment, expected moment.
  const struct {
    int mode;
    const char* base;
    const char* ref;
    const char* want;
  } kCases[] = {
      {rmOnce, "2003-05-20 08:00:00", "2003-06-01 12:00:00", "2103-05-20 08:00:00"},
      {rmHourly, "2003-06-01 09:45:10", "2003-06-01 10:30:00", "2003-06-01 11:45:10"},
      {rmHourly, "2003-12-01 07:20:30", "2003-12-31 23:05:00", "2004-01-01 00:20:30"},
      {rmDaily, "2003-05-01 07:00:00", "2003-06-01 06:00:00", "2003-06-02 07:00:00"},
      {rmDaily, "2003-05-01 07:00:00", "2003-02-28 18:00:00", "2003-03-01 07:00:00"},
      {rmDaily, "2003-01-01 07:00:00", "2003-01-08 18:00:00", "2003-01-09 07:00:00"},
      {rmWeekly, "2003-06-02 09:00:00", "2003-06-18 10:00:00", "2003-06-25 09:00:00"},
      {rmWeekly, "2003-06-02 09:00:00", "2003-12-29 10:00:00", "2004-01-05 09:00:00"},
      {rmMonthly, "2003-01-20 09:00:00", "2003-03-05 00:00:00", "2003-04-20 09:00:00"},
      {rmMonthly, "2003-01-31 00:00:00", "2003-03-05 00:00:00", "2003-05-31 00:00:00"},
      {rmMonthly, "2002-12-29 06:00:00", "2003-01-10 00:00:00", "2003-03-29 06:00:00"},
      {rmMonthly, "2002-12-29 06:00:00", "2004-01-10 00:00:00", "2004-02-29 06:00:00"},
      {rmMonthly, "2002-12-30 06:00:00", "2004-01-10 00:00:00", "2004-03-30 06:00:00"},
      {rmMonthly, "2003-11-15 06:00:00", "2003-12-20 00:00:00", "2004-01-15 06:00:00"},
      {rmMonthly, "2002-12-15 10:00:00", "2003-01-20 08:00:00", "2003-02-15 10:00:00"},
      {rmYearly, "2002-07-01 08:00:00", "2003-03-01 00:00:00", "2004-07-01 08:00:00"},
      {rmYearly, "2004-02-29 08:00:00", "2004-03-01 00:00:00", "2005-02-28 08:00:00"},
      {rmYearly, "2004-02-29 08:00:00", "2007-03-01 00:00:00", "2008-02-29 08:00:00"},
      {rmOnce, "2004-02-29 08:00:00", "2004-03-01 00:00:00", "2104-02-29 08:00:00"},
      {rmOnce, "2003-02-28 08:00:00", "2003-03-01 00:00:00", "2103-02-28 08:00:00"},
      {6, "2003-05-20 08:00:00", "2003-06-01 12:00:00", "2003-05-20 08:00:00"},
      {-1, "2003-05-20 08:00:00", "2003-06-01 12:00:00", "2003-05-20 08:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.base) + " / " + c.ref);
    EXPECT_EQ(QString(c.want), Next(c.mode, c.base, c.ref));
  }
}

// A yearly reminder on 29 February used to fail in every common year, which
// left the timer off after start-up; it now falls on 28 February.
TEST(Calendar, LeapDayInACommonYearFallsOnTheTwentyEighth) {
  EXPECT_EQ(QString("2027-02-28 23:59:59"), Next(rmYearly, "2024-02-29 23:59:59", "2026-12-15 10:00:00"));
  EXPECT_EQ(QString("2125-02-28 06:30:00"), Next(rmOnce, "2024-02-29 06:30:00", "2025-03-01 10:00:00"));
}

QString First(int mode, const QString& entered, const QString& now) {
  return Text(FirstOccurrence(mode, entered.left(10), entered.mid(11, 8), Moment(now)));
}

// A one-time reminder for 5 January saved in December used to go 100 years
// on and never ring; it now rings next January.
TEST(Calendar, FirstOccurrenceOfASavedReminder) {
  // Each row: mode, the moment entered (in the current year), now, the moment stored.
  const struct {
    int mode;
    const char* entered;
    const char* now;
    const char* want;
  } kCases[] = {
      // Still ahead: as entered, whatever the mode.
      {rmOnce, "2026-06-15 18:45:00", "2026-06-15 12:00:00.250", "2026-06-15 18:45:00"},
      {rmYearly, "2026-12-24 18:00:00", "2026-06-15 12:00:00.250", "2026-12-24 18:00:00"},
      {rmOnce, "2026-06-15 12:00:00", "2026-06-15 12:00:00.000", "2026-06-15 12:00:00"},
      // Past this year: a one-time reminder takes the same moment next year.
      {rmOnce, "2026-01-05 09:00:00", "2026-12-15 20:00:00", "2027-01-05 09:00:00"},
      {rmOnce, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2027-06-15 09:30:15"},
      {rmOnce, "2026-06-15 12:00:00", "2026-06-15 12:00:00.250", "2027-06-15 12:00:00"},
      {rmOnce, "2026-12-31 23:59:59", "2026-12-31 23:59:59.500", "2027-12-31 23:59:59"},
      // 29 February rings on the next 29 February (it used to take the 28th of next year).
      {rmOnce, "2024-02-29 06:00:00", "2024-03-05 10:00:00", "2028-02-29 06:00:00"},
      {rmOnce, "2026-02-29 06:00:00", "2026-03-05 10:00:00", "2028-02-29 06:00:00"},
      {rmYearly, "2026-02-29 06:00:00", "2026-03-05 10:00:00", "2028-02-29 06:00:00"},
      {rmOnce, "2028-02-29 06:00:00", "2028-02-01 10:00:00", "2028-02-29 06:00:00"},
      // A yearly one past this year's 29th moves on by the yearly rule.
      {rmYearly, "2028-02-29 06:00:00", "2028-03-05 10:00:00", "2029-02-28 06:00:00"},
      {rmOnce, "2027-02-28 06:00:00", "2027-03-05 10:00:00", "2028-02-28 06:00:00"},
      // Should next year be past too (a year other than now's), the 100 years stand.
      {rmOnce, "2020-01-05 09:00:00", "2026-12-15 20:00:00", "2126-01-05 09:00:00"},
      // The repeating modes move on once from now.
      {rmHourly, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2026-06-15 13:30:15"},
      {rmDaily, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2026-06-16 09:30:15"},
      {rmWeekly, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2026-06-22 09:30:15"},
      {rmMonthly, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2026-07-15 09:30:15"},
      {rmYearly, "2026-01-01 00:00:00", "2026-06-15 12:00:00.250", "2027-01-01 00:00:00"},
      {6, "2026-01-01 00:00:00", "2026-06-15 12:00:00.250", "2026-01-01 00:00:00"},
      // Rows the save's own tests once ran through the whole save.
      {rmHourly, "2026-06-15 18:45:00", "2026-06-15 12:00:00.250", "2026-06-15 18:45:00"},
      {rmYearly, "2026-06-15 18:45:00", "2026-06-15 12:00:00.250", "2026-06-15 18:45:00"},
      {rmDaily, "2026-12-24 18:00:00", "2026-06-15 12:00:00.250", "2026-12-24 18:00:00"},
      {rmOnce, "2028-02-29 06:00:00", "2028-03-05 10:00:00", "2032-02-29 06:00:00"},
      {rmYearly, "2026-06-15 09:30:15", "2026-06-15 12:00:00.250", "2027-06-15 09:30:15"},
      // The current second is past once now carries milliseconds.
      {rmDaily, "2026-06-15 12:00:00", "2026-06-15 12:00:00.250", "2026-06-16 12:00:00"},
      {rmDaily, "2026-06-15 12:00:00", "2026-06-15 12:00:00.000", "2026-06-15 12:00:00"},
      {rmYearly, "2028-02-29 06:00:00", "2028-01-10 08:00:00", "2028-02-29 06:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.entered) + " at " + c.now);
    EXPECT_EQ(QString(c.want), First(c.mode, c.entered, c.now));
  }
  // A day the month does not have is the date error, in any mode.
  for (int mode : {rmOnce, rmDaily})
    EXPECT_EQ(QString("'2026-04-31' is not a valid date"),
              ErrorText([&] { FirstOccurrence(mode, "2026-04-31", "10:00:00", Moment("2026-06-15 12:00:00")); }));
}

TEST(Calendar, NextOccurrenceRejectsTextsThatNameNoDay) {
  // A mode outside 0 to 5 keeps the base, so a damaged base reaches the conversion.
  try {
    NextOccurrence(7, "2003-02-30", "10:00:00", Moment("2003-05-05 00:00:00"));
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(QString("'2003-02-30' is not a valid date"), e.Message());
  }
}

// The base texts are the program's own: "hh:mm:ss" also where the locale
// writes "09.05.07"; only what the list shows follows the locale.
TEST(Calendar, TheRuleGivesTheSameMomentsInEveryLocale) {
  // Each row: mode, base moment, reference moment, expected moment.
  const struct {
    int mode;
    const char* base;
    const char* ref;
    const char* want;
  } kCases[] = {
      {rmOnce, "2003-05-20 08:00:00", "2003-06-01 12:00:00", "2103-05-20 08:00:00"},
      {rmHourly, "2003-06-01 09:45:10", "2003-06-01 21:30:00", "2003-06-01 22:45:10"},
      {rmDaily, "2003-05-01 19:05:07", "2003-06-01 06:00:00", "2003-06-02 19:05:07"},
      {rmWeekly, "2003-06-02 09:00:00", "2003-06-18 10:00:00", "2003-06-25 09:00:00"},
      {rmMonthly, "2003-01-31 23:59:59", "2003-03-05 00:00:00", "2003-05-31 23:59:59"},
      {rmYearly, "2004-02-29 12:00:00", "2004-03-01 00:00:00", "2005-02-28 12:00:00"},
  };
  for (const char* locale : kTimeLocales) {
    SCOPED_TRACE(locale);
    const TFormatSettingsGuard guard;
    LoadTimeSettings(QLocale(QString::fromLatin1(locale)));
    QString date, time;
    SplitMoment(Moment("2003-06-02 21:05:07"), date, time);
    EXPECT_EQ(QString("2003-06-02"), date);
    EXPECT_EQ(QString("21:05:07"), time);
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.base);
      EXPECT_EQ(QString(c.want), Next(c.mode, c.base, c.ref));
      // As the catch-up and the tick call it: the base split from a stored moment.
      SplitMoment(Moment(c.base), date, time);
      EXPECT_EQ(QString(c.want), Text(NextOccurrence(c.mode, date, time, Moment(c.ref))));
    }
  }
}

TEST(Calendar, NextOccurrenceFromAMomentIsTheOneOfItsOwnTexts) {
  // Every mode from every day of a span with a 29 February, month ends and
  // year ends, at several times (one a hair below a second), and moments
  // where the numbers hand over to the texts.
  std::vector<TDateTime> moments;
  const TDateTime first = Moment("2023-11-25 00:00:00");
  for (int day = 0; first + day < Moment("2025-03-05 00:00:00"); ++day)
    for (const TDateTime time : {0.0, EncodeTime(23, 30, 15, 0), EncodeTime(12, 0, 0, 999)})
      moments.push_back(first + day + time);
  for (const char* text : {"1899-12-29 06:00:00", "1600-02-29 23:59:59", "0001-01-31 00:00:00", "9899-12-31 23:59:59",
                           "9900-02-28 08:00:00", "9998-12-31 23:00:00", "9999-12-31 23:00:00"})
    moments.push_back(Moment(text));
  for (int mode = rmOnce; mode <= 7; ++mode)
    for (const TDateTime moment : moments) {
      SCOPED_TRACE(Text(moment).toStdString() + " mode " + std::to_string(mode));
      QString date, time;
      SplitMoment(moment, date, time);
      std::optional<TDateTime> general, numbers;
      try {
        general = NextOccurrence(mode, date, time, moment);
      } catch (const EConvertError&) {
      }
      try {
        numbers = NextOccurrenceFrom(mode, moment);
      } catch (const EConvertError&) {
      }
      ASSERT_EQ(general.has_value(), numbers.has_value());
      if (general) {
        EXPECT_EQ(std::bit_cast<uint64_t>(*general), std::bit_cast<uint64_t>(*numbers));
      }
    }
}

TEST(Calendar, SplitMomentGivesTheBaseTexts) {
  QString date, time;
  SplitMoment(Moment("2003-06-02 09:05:00"), date, time);
  EXPECT_EQ(QString("2003-06-02"), date);
  EXPECT_EQ(QString("09:05:00"), time);
}

}  // namespace

// A one-time reminder that rang stays one that rang as the years go by (it
// was once taken for pending some 290 days after it rang); one set ahead is
// pending however far off.
TEST(Calendar, AOneTimeReminderThatRangStaysRungAsTheYearsPass) {
  const QString rang = QStringLiteral("2026-01-01 09:00:00");
  const TDateTime moved = NextOccurrence(rmOnce, rang.left(10), rang.mid(11, 8), Moment(rang));
  ASSERT_EQ(QString("2126-01-01 09:00:00"), Text(moved));
  EXPECT_EQ(QString("2026-01-01 09:00:00"), Text(WhenItRang(moved)));
  // Each row: mode, its moment, now, whether it counts as rung.
  const struct {
    int Mode;
    const char* Next;
    const char* Now;
    bool Rung;
  } kCases[] = {
      {rmOnce, "2126-01-01 09:00:00", "2026-01-01 09:00:01", true},
      {rmOnce, "2126-01-01 09:00:00", "2026-10-28 09:00:00", true},
      {rmOnce, "2126-01-01 09:00:00", "2046-01-01 09:00:00", true},
      {rmOnce, "2103-06-01 10:00:00", "2026-12-17 12:00:00", true},
      {rmOnce, "2126-01-01 09:00:00", "2075-06-01 00:00:00", true},
      {rmOnce, "2026-12-18 12:00:00", "2026-12-17 12:00:00", false},
      {rmOnce, "2036-12-17 12:00:00", "2026-12-17 12:00:00", false},
      {rmOnce, "2066-12-17 12:00:00", "2026-12-17 12:00:00", false},
      {rmYearly, "2126-01-01 09:00:00", "2026-01-01 09:00:01", false},
      {rmDaily, "2126-01-01 09:00:00", "2026-01-01 09:00:01", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.Next) + " at " + c.Now);
    EXPECT_EQ(HasRung(c.Mode, Moment(c.Next), Moment(c.Now)), c.Rung);
  }
}
