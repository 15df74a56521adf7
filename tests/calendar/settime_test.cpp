// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/settime.h"

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "testutil.h"

namespace {

TEST(SetTime, ComposedFromTheFieldsAsTheyShow) {
  // Each row: month, day, hour, minute, second as the spin fields show them, the stored text.
  const struct {
    const char *month, *day, *hour, *minute, *second, *want;
  } kCases[] = {
      {"5", "7", "9", "0", "3", "0507090003"},
      {"05", "07", "09", "00", "03", "0507090003"},
      {"12", "31", "23", "59", "59", "1231235959"},
      {"1", "10", "0", "5", "45", "0110000545"},
  };
  for (const auto& c : kCases) {
    const TSetTimeFields fields{QString::fromLatin1(c.month), QString::fromLatin1(c.day), QString::fromLatin1(c.hour),
                                QString::fromLatin1(c.minute), QString::fromLatin1(c.second)};
    EXPECT_EQ(QByteArray(c.want), ComposeSetTime(fields)) << c.want;
  }
}

TEST(SetTime, ReadBackAsFieldsAndAsTheDateAndTimeTexts) {
  const TSetTimeFields fields = SplitSetTime("0507090003");
  EXPECT_EQ(QStringList({"05", "07", "09", "00", "03"}),
            QStringList({fields.Month, fields.Day, fields.Hour, fields.Minute, fields.Second}));
  EXPECT_EQ(QString("2026-05-07"), SetTimeDateText("0507090003", QStringLiteral("2026")));
  EXPECT_EQ(QString("09:00:03"), SetTimeTimeText("0507090003"));
  // A slot that holds no text splits into empty fields, as the editor then shows them.
  const TSetTimeFields empty = SplitSetTime(QByteArray());
  EXPECT_TRUE(empty.Month.isEmpty() && empty.Second.isEmpty());
  EXPECT_EQ(QString("2026--"), SetTimeDateText(QByteArray(), QStringLiteral("2026")));
}

TEST(SetTime, WeekdayOfAMonthAndDayInAYear) {
  const TFormatSettings saved = FormatSettings();
  SetProgramDateFormats();
  // Each row: year, month and day as the fields show them, the weekday.
  const struct {
    const char *year, *month, *day, *want;
  } kCases[] = {
      {"2026", "1", "1", "星期四"}, {"2026", "03", "10", "星期二"}, {"2024", "2", "29", "星期四"},
      {"2003", "6", "1", "星期天"}, {"2003", "06", "07", "星期六"},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(QString::fromUtf8(c.want),
              WeekdayText(QString::fromLatin1(c.year), QString::fromLatin1(c.month), QString::fromLatin1(c.day)))
        << c.year << "-" << c.month << "-" << c.day;
  // A day the month lacks is the date error with the composed date text.
  EXPECT_EQ(QString("'2026-04-31' is not a valid date"),
            ErrorText([] { WeekdayText(QStringLiteral("2026"), QStringLiteral("4"), QStringLiteral("31")); }));
  EXPECT_EQ(QString("'2026-02-29' is not a valid date"),
            ErrorText([] { WeekdayText(QStringLiteral("2026"), QStringLiteral("02"), QStringLiteral("29")); }));
  FormatSettings() = saved;
}

}  // namespace
