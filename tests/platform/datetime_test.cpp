// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datetime.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QLocale>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "testutil.h"

namespace {

// The settings are process-wide: every test starts from the program's own.
class DateTimeTest : public ::testing::Test {
 protected:
  // Resetting in both SetUp and TearDown keeps a test that changes separators or formats, and then
  // fails before undoing them, from reaching the next test.
  void SetUp() override { FormatSettings() = TFormatSettings(); }
  void TearDown() override { FormatSettings() = TFormatSettings(); }
};

// It lies far below the half millisecond at which decoding rounds, so a moment moved by it must
// decode as the moment itself.
constexpr double kHair = 1e-9;  // about 0.09 ms

}  // namespace

// The rows cover each century rule: 1900 and 2100 are divisible by 100 and not leap, while 1600
// and 2000 are divisible by 400 and leap.
TEST_F(DateTimeTest, LeapYears) {
  const struct {
    int year;
    bool leap;
  } kCases[] = {{1900, false}, {2000, true}, {2003, false}, {2004, true}, {2100, false}, {1600, true}, {1, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(c.leap, IsLeapYear(c.year));
  }
}

TEST_F(DateTimeTest, MonthLengths) {
  const struct {
    int month, year, days;
  } kMonths[] = {{2, 2003, 28}, {2, 2004, 29}, {4, 2003, 30}, {4, 2004, 30},  {12, 2003, 31}, {12, 2004, 31},
                 {1, 2003, 31}, {6, 2003, 30}, {9, 2003, 30}, {11, 2003, 30}, {7, 2003, 31},  {8, 2003, 31},
                 {2, 1900, 28}, {2, 2000, 29}, {0, 2003, 30}, {13, 2003, 30}};
  // Months 0 and 13 are expected to give 30 rather than to raise.
  for (const auto& c : kMonths) EXPECT_EQ(c.days, DaysInMonth(c.month, c.year)) << c.month << "/" << c.year;
  // Qt's calendar as an independent oracle, over whole centuries.
  for (int year = 1599; year <= 2401; ++year) {
    // 1599 to 2401 takes in 1600, 2000 and 2400 (leap) and 1700, 1800, 1900, 2100, 2200 and 2300
    // (not leap). ASSERT stops at the first mismatch instead of reporting thousands.
    for (int month = 1; month <= 12; ++month)
      ASSERT_EQ(QDate(year, month, 1).daysInMonth(), DaysInMonth(month, year)) << month << "/" << year;
    ASSERT_EQ(QDate::isLeapYear(year), IsLeapYear(year)) << year;
  }
}

TEST_F(DateTimeTest, MomentTextsReadBackWhateverTheLocale) {
  // Settings a person may have chosen must not reach the program's own texts.
  FormatSettings().DateSeparator = QLatin1Char('.');
  // With '.' separators and a dd.mm.yyyy format set, MomentText and ParseMomentText must still
  // write and read the fixed yyyy-mm-dd hh:nn:ss form.
  FormatSettings().TimeSeparator = QLatin1Char('.');
  FormatSettings().ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  const struct {
    int y, mo, d, h, mi, s;
    const char* text;
  } kMoments[] = {
      {2003, 6, 1, 10, 5, 0, "2003-06-01 10:05:00"},     {1, 1, 1, 0, 0, 0, "0001-01-01 00:00:00"},
      {9999, 12, 31, 23, 59, 59, "9999-12-31 23:59:59"}, {1899, 12, 29, 6, 0, 0, "1899-12-29 06:00:00"},
      {2004, 2, 29, 12, 30, 1, "2004-02-29 12:30:01"},
  };
  // Each moment is composed from its fields, written, and read back, and the result must be the
  // very same value; 1899-12-29 06:00 is the negative moment -1.25.
  for (const auto& c : kMoments) {
    SCOPED_TRACE(c.text);
    const TDateTime moment = ComposeDateTime(EncodeDate(c.y, c.mo, c.d), EncodeTime(c.h, c.mi, c.s, 0));
    EXPECT_EQ(QString::fromLatin1(c.text), MomentText(moment));
    const std::optional<TDateTime> back = ParseMomentText(QString::fromLatin1(c.text));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(moment, *back);
  }
  // Rejected are a 'T' separator, missing seconds, fields of the wrong width, 30 February, hour
  // 24, year 0, other separators, a trailing space, an empty text and a letter in the hour.
  const char* const kNotMoments[] = {
      "2003-06-01T10:05:00",
      "2003-06-01 10:05",
      "2003-6-01 10:05:000",
      "2003-06-01 10:5:000",
      "2003-02-30 10:00:00",
      "2003-06-01 24:00:00",
      "0000-01-01 00:00:00",
      "2003/06/01 10:00:00",
      "01.06.2003 10.05.00",
      "2003-06-01 10:05:00 ",
      "",
      "2003-06-01 1a:05:00",
  };
  for (const char* text : kNotMoments) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(ParseMomentText(QString::fromLatin1(text)).has_value());
  }
}

// The reading of a moment text through the general conversions, as it was
// before texts of the usual form were read field by field.
std::optional<TDateTime> GeneralMomentReading(const QString& text) {
  // Only texts of exactly 19 characters with a space at index 10 reach the general conversions,
  // which then read the date and the time halves apart.
  if (text.size() != 19 || text.at(10) != QLatin1Char(' ')) return std::nullopt;
  try {
    const TDateTime moment = ComposeDateTime(StrToDate(text.left(10), ProgramFormatSettings()),
                                             StrToTime(text.mid(11), ProgramFormatSettings()));
    // Writing the moment back must give the same text, so a text the general conversions read
    // loosely is refused. For example, "2003-6-01 10:05:000" has 19 characters and its space at
    // index 10, but it would not come back as itself.
    if (MomentText(moment) == text) return moment;
  } catch (const EConvertError&) {
  }
  return std::nullopt;
}

// ParseMomentText must agree with the oracle on about 8 × 14 × 33 × 3 = 11088 generated texts plus
// the odd ones. Values are compared through bit_cast, so even a difference in the last bit or in
// the sign of zero fails.
TEST_F(DateTimeTest, MomentTextsReadFieldByFieldAsTheGeneralConversionsReadThem) {
  std::vector<QString> texts;
  // Every day around two year ends and a 29 February, days that no month
  // has, times past the day's end, the calendar's edges.
  for (const char* year : {"1899", "1900", "2023", "2024", "0001", "9999", "0000", "2100"})
    for (int month = 0; month <= 13; ++month)
      for (int day = 0; day <= 32; ++day)
        for (const char* time : {"00:00:00", "23:59:59", "07:30:05"})
          texts.push_back(QStringLiteral("%1-%2-%3 %4")
                              .arg(QString::fromLatin1(year))
                              .arg(month, 2, 10, QLatin1Char('0'))
                              .arg(day, 2, 10, QLatin1Char('0'))
                              .arg(QString::fromLatin1(time)));
  // These cover time fields out of range, wrong separators, a sign in the year, space-padded
  // fields, a missing space and full-width digits.
  for (const char* odd :
       {"2024-02-29 24:00:00", "2024-02-29 12:60:00", "2024-02-29 12:00:60", "2024-02-29 99:99:99",
        "2024-02-29T12:00:00", "2024-02-29 12-00-00", "2024/02/29 12:00:00", "+024-02-29 12:00:00",
        "2024-02-29 12:00: 0", " 2024-02-29 12:00:0", "2024-02-2912:00:00 ", "２０２４-02-29 12:00:00"})
    texts.push_back(QString::fromUtf8(odd));
  int read = 0;
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const std::optional<TDateTime> oracle = GeneralMomentReading(text);
    const std::optional<TDateTime> quick = ParseMomentText(text);
    ASSERT_EQ(oracle.has_value(), quick.has_value());
    if (oracle) {
      EXPECT_EQ(std::bit_cast<uint64_t>(*oracle), std::bit_cast<uint64_t>(*quick));
      ++read;
    }
    // The same from the bytes a rule file holds.
    const QByteArray latin1 = text.toLatin1();
    // Texts that do not survive Latin-1, such as the one with full-width digits, are skipped for
    // the byte overload, since toLatin1 would replace their characters.
    if (QString::fromLatin1(latin1) != text) continue;
    const std::optional<TDateTime> bytes = ParseMomentText(QByteArrayView(latin1));
    ASSERT_EQ(oracle.has_value(), bytes.has_value());
    if (oracle) {
      EXPECT_EQ(std::bit_cast<uint64_t>(*oracle), std::bit_cast<uint64_t>(*bytes));
    }
  }
  // Most days of most years are real.
  EXPECT_GT(read, int(texts.size()) / 3);
}

TEST_F(DateTimeTest, AWriterPutsManyMomentsAsTheGeneralFormatWritesThem) {
  // The oracle: FormatDateTime's general path; a moment outside the
  // calendar is not written and leaves its bytes alone.
  const TDateTime kNan = std::numeric_limits<double>::quiet_NaN();
  // Adding whole seconds to 23:59:58 crosses midnight after two of them, so the days change. Rows
  // where i % 3 == 0 all get base plus 5 s, so the same text repeats.
  const TDateTime base = Moment(QStringLiteral("2026-06-15 23:59:58"));
  // NaN, the huge values and the one that rounds past 9999 are the invalid ones; the others are
  // valid edge cases of rounding and of the calendar's ends.
  const TDateTime kOdd[] = {
      kNan,
      1e300,
      -1e300,
      Moment(QStringLiteral("9999-12-31 23:59:59.999")),
      Moment(QStringLiteral("9999-12-31 23:59:59.999")) + 0.0009 / 86400,  // rounds out of the calendar
      Moment(QStringLiteral("2026-06-15 12:00:00.999")) + 0.0004 / 86400,  // rounds to .999, not up
      Moment(QStringLiteral("2026-06-15 12:00:00.999")) + 0.0006 / 86400,  // rounds up to the next second
      EncodeDate(1, 1, 1),
      -1.25,  // 1899-12-29 06:00:00
      0,
  };
  std::vector<TDateTime> moments;
  // More than one block of the writer's, the days changing and repeating.
  moments.reserve(700);
  // Every seventh moment is taken from kOdd in turn, so i = 6 gives kOdd[0] and i = 13 gives
  // kOdd[1].
  for (int i = 0; i < 700; ++i)
    moments.push_back(i % 7 == 6 ? kOdd[size_t(i / 7) % std::size(kOdd)] : base + (i % 3 == 0 ? 5.0 : double(i)) / 86400);
  // 256 and 257 lie on either side of what the test calls one block of the writer's, and 700 spans
  // several blocks.
  for (const size_t count : {size_t(0), size_t(1), size_t(256), size_t(257), moments.size()}) {
    SCOPED_TRACE(count);
    // Slots prefilled with '#' show which ones the writer left alone.
    std::vector<char> out(count * kMomentTextLength, '#');
    // The flag buffer has one byte more than count, filled with 2, which is neither false nor
    // true; if that byte still holds 2 afterwards, no flag was written past the count.
    std::vector<char> written(count + 1, 2);
    auto* flags = reinterpret_cast<bool*>(written.data());
    TMomentTextWriter writer;
    writer.PutAll(moments.data(), count, out.data(), flags);
    // A fresh writer fed one moment at a time must produce the same text as the batch.
    TMomentTextWriter one;
    int valid = 0;
    for (size_t i = 0; i < count; ++i) {
      const QByteArray text(out.data() + i * kMomentTextLength, kMomentTextLength);
      char single[kMomentTextLength];
      const bool alone = one.Put(moments[i], single);
      if (IsValidDateTime(moments[i])) {
        ++valid;
        ASSERT_TRUE(flags[i]) << i;
        EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), moments[i], ProgramFormatSettings()).toLatin1(),
                  text)
            << i;
        EXPECT_TRUE(alone);
        EXPECT_EQ(text, QByteArray(single, kMomentTextLength));
      } else {
        EXPECT_FALSE(flags[i]) << i;
        EXPECT_FALSE(alone);
        EXPECT_EQ(QByteArray(kMomentTextLength, '#'), text) << i;
      }
    }
    EXPECT_EQ(2, written[count]);  // nothing beyond the count
    // With 257 moments, 36 come from kOdd, and 16 of those are invalid (4 in every 10), leaving
    // 241 valid. That is more than 192 and fewer than 257, so both bounds hold; with 700, 40 of
    // 100 are invalid.
    if (count > 256) {
      EXPECT_GT(valid, int(count) * 3 / 4);
      EXPECT_LT(valid, int(count));
    }
  }
}

TEST_F(DateTimeTest, MomentsCountDaysFrom18991230) {
  // Day 0 is 1899-12-30, 2003-06-01 is day 37773, and noon adds half a day.
  EXPECT_EQ(0.0, EncodeDate(1899, 12, 30));
  EXPECT_EQ(37773.5, EncodeDate(2003, 6, 1) + EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(-1.0, EncodeDate(1899, 12, 29));
}

// Encoding from fields, formatting, and decoding back must all agree from year 1 to 9999,
// including a last millisecond and a half second.
TEST_F(DateTimeTest, EncodeAndFormatRoundTrip) {
  // Each row: the fields, as text, across the whole range of years.
  const char* kCases[] = {
      "0001-01-01 00:00:00.000", "1600-02-29 13:14:15.016", "1899-12-29 06:00:00.000",
      "1899-12-30 00:00:00.000", "1899-12-30 23:59:59.999", "1900-03-01 00:00:01.000",
      "2003-06-01 12:00:00.000", "2004-02-29 09:05:07.500", "9999-12-31 23:59:59.999",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    const QString t = QString::fromLatin1(text);
    // The fields are cut from fixed positions of the text: the year at 0, the month at 5, the day
    // at 8, then the hour, minute, second and millisecond.
    const TDateTime value = ComposeDateTime(
        EncodeDate(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt()),
        EncodeTime(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt(), t.mid(20, 3).toInt()));
    EXPECT_EQ(t, FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), value));
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    EXPECT_EQ(t, QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms));
  }
}

TEST_F(DateTimeTest, NegativeMomentsKeepTheirTimeOfDayForward) {
  // Before 1899-12-30 the day counts back and the time still runs forward.
  EXPECT_EQ(QStringLiteral("1899-12-29 06:00:00"), Text(-1.25));
  EXPECT_EQ(QStringLiteral("1899-12-30 06:00:00"), Text(-0.25));
  // Composing day -1 with a quarter day therefore subtracts, giving -1.25.
  EXPECT_EQ(-1.25, ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)));
}

// A hair below a whole second, or below midnight, must round up and not split as 59.999 of the
// second, day or year before. An extra 0.6 ms on .400 rounds to .401, while 0.4 ms stays .400.
TEST_F(DateTimeTest, DecodeRoundsToTheNearestMillisecond) {
  // Each row: moment, offset in days, the fields after rounding.
  const struct {
    const char* moment;
    double offset;
    const char* want;
  } kCases[] = {
      // A hair below a whole second used to split as the second before it.
      {"2003-06-01 10:30:00", -kHair, "2003-06-01 10:30:00.000"},
      {"2003-06-01 10:30:00", +kHair, "2003-06-01 10:30:00.000"},
      {"2003-06-02 00:00:00", -kHair, "2003-06-02 00:00:00.000"},
      {"2004-01-01 00:00:00", -kHair, "2004-01-01 00:00:00.000"},
      {"2003-06-01 10:30:00.400", 0.0006 / 86400, "2003-06-01 10:30:00.401"},
      {"2003-06-01 10:30:00.400", 0.0004 / 86400, "2003-06-01 10:30:00.400"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moment);
    const TDateTime value = Moment(QString::fromLatin1(c.moment)) + c.offset;
    int y, mo, d, h, mi, s, ms;
    DecodeDate(value, y, mo, d);
    DecodeTime(value, h, mi, s, ms);
    EXPECT_EQ(QString::fromLatin1(c.want),
              QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms));
    // The whole-second text must follow the rounded fields, not the truncated ones.
    EXPECT_EQ(QString::fromLatin1(c.want).left(19), Text(value));
  }
  // A negative moment a hair below the next day's midnight rounds into that day.
  EXPECT_EQ(QStringLiteral("1899-12-30 00:00:00"), Text(-1.0 - (1.0 - kHair)));
}

// '/' and ':' in a pattern become the date and time separators, while '-' stays literal. 'n' is
// minutes, 'z' gives 42 while 'zzz' gives 042, upper-case letters work the same way, and quoted
// text is copied as it stands.
TEST_F(DateTimeTest, FormatPatterns) {
  // Each row: date separator, time separator, pattern, text of 2003-06-01 09:05:07.042.
  const struct {
    char dateSep, timeSep;
    const char* pattern;
    const char* want;
  } kCases[] = {
      {'-', ':', "yyyy-mm-dd hh:nn:ss", "2003-06-01 09:05:07"},
      // "mm" right after an hour means minutes.
      {'-', ':', "yyyy-mm-dd hh:mm:ss", "2003-06-01 09:05:07"},
      {'-', ':', "yyyy-mm-dd", "2003-06-01"},
      {'-', ':', "mm", "06"},
      {'-', ':', "yy m d h n s z", "03 6 1 9 5 7 42"},
      {'-', ':', "hh:nn:ss.zzz", "09:05:07.042"},
      {'-', ':', "YYYY-MM-DD HH:MM", "2003-06-01 09:05"},
      {'.', '.', "yyyy/mm/dd hh:nn", "2003.06.01 09.05"},
      {'.', '.', "yyyy-mm-dd", "2003-06-01"},
      {'-', ':', "d 'of' m", "1 of 6"},
  };
  const TDateTime value = Moment(QStringLiteral("2003-06-01 09:05:07.042"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.pattern);
    FormatSettings().DateSeparator = QLatin1Char(c.dateSep);
    FormatSettings().TimeSeparator = QLatin1Char(c.timeSep);
    EXPECT_EQ(QString::fromUtf8(c.want), FormatDateTime(QString::fromUtf8(c.pattern), value));
  }
}

// Each row sets the long-time options, then formats one moment. In the 12-hour rows 00:30 shows as
// 12:30 AM and noon as PM, and the designator goes before or after the time. A moment at exactly
// midnight shows only its date.
TEST_F(DateTimeTest, DateTimeToStrFollowsTheLongTimeFormat) {
  struct TCase {
    const char* name;
    bool leadingZero, twelveHour, before;
    const char* am;
    const char* pm;
    const char* moment;
    const char* want;
  };
  const TCase kCases[] = {
      {"24h leading zero", true, false, false, "AM", "PM", "2003-06-02 09:05:00", "2003-06-02 09:05:00"},
      {"24h no leading zero", false, false, false, "AM", "PM", "2003-06-02 09:05:00", "2003-06-02 9:05:00"},
      {"24h afternoon", false, false, false, "AM", "PM", "2003-06-02 21:05:09", "2003-06-02 21:05:09"},
      {"12h after", false, true, false, "AM", "PM", "2003-06-02 21:05:09", "2003-06-02 9:05:09 PM"},
      {"12h after, morning", false, true, false, "AM", "PM", "2003-06-02 09:05:09", "2003-06-02 9:05:09 AM"},
      {"12h just past midnight", false, true, false, "AM", "PM", "2003-06-02 00:30:00", "2003-06-02 12:30:00 AM"},
      {"12h noon", true, true, false, "AM", "PM", "2003-06-02 12:00:00", "2003-06-02 12:00:00 PM"},
      {"12h before", false, true, true, "上午", "下午", "2003-06-02 21:05:09", "2003-06-02 下午 9:05:09"},
      {"12h before, zero", true, true, true, "上午", "下午", "2003-06-02 01:02:03", "2003-06-02 上午 01:02:03"},
      {"midnight", true, false, false, "AM", "PM", "2003-06-02 00:00:00", "2003-06-02"},
      {"midnight 12h", false, true, true, "AM", "PM", "2003-06-02 00:00:00", "2003-06-02"},
      // Milliseconds do not count as a time of day.
      {"midnight and ms", true, false, false, "AM", "PM", "2003-06-02 00:00:00.400", "2003-06-02"},
      {"one second", true, false, false, "AM", "PM", "2003-06-02 00:00:01", "2003-06-02 00:00:01"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TFormatSettings& fs = FormatSettings();
    fs.LongTimeLeadingZero = c.leadingZero;
    fs.TwelveHourClock = c.twelveHour;
    fs.DesignatorBeforeTime = c.before;
    fs.TimeAMString = QString::fromUtf8(c.am);
    fs.TimePMString = QString::fromUtf8(c.pm);
    // The settings are reset before each test but not before each row, so every row sets all five
    // fields it depends on.
    EXPECT_EQ(QString::fromUtf8(c.want), DateTimeToStr(Moment(QString::fromLatin1(c.moment))));
  }
}

// The date follows ShortDateFormat with '/' turned into the date separator, and the time uses the
// time separator.
TEST_F(DateTimeTest, DateTimeToStrUsesTheSeparators) {
  FormatSettings().DateSeparator = QLatin1Char('/');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  FormatSettings().TimeSeparator = QLatin1Char('.');
  EXPECT_EQ(QStringLiteral("02/06/2003 09.05.00"), DateTimeToStr(Moment(QStringLiteral("2003-06-02 09:05:00"))));
}

// Unpadded months and days are read, and so are dates before day 0.
TEST_F(DateTimeTest, StrToDateAcceptsRealDays) {
  const struct {
    const char* text;
    const char* want;
  } kCases[] = {
      {"2003-06-01", "2003-06-01 00:00:00"}, {"2004-02-29", "2004-02-29 00:00:00"},
      {"2000-02-29", "2000-02-29 00:00:00"}, {"0001-01-01", "0001-01-01 00:00:00"},
      {"9999-12-31", "9999-12-31 00:00:00"}, {"2003-6-1", "2003-06-01 00:00:00"},
      {"1899-12-29", "1899-12-29 00:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QString::fromLatin1(c.want), Text(StrToDate(QString::fromLatin1(c.text))));
  }
}

// The message quotes the text exactly as given. Refused are impossible days, year 0, spaces, too
// few or too many fields, other separators, five-digit or signed years and full-width digits.
TEST_F(DateTimeTest, StrToDateRejectsWithTheDateText) {
  const char* kCases[] = {
      "2003-04-31",  "2003-02-29",  "1900-02-29",  "0000-01-01", "2003-13-01",     "2003-00-10", "2003-06-00",
      "2003-06-01x", "2003-06-01 ", " 2003-06-01", "2003-06",    "2003-06-01-02",  "",           "2003/06/01",
      "20030-06-01", "-2003-06-01", "2003--06-01", "2003-06-",   "２００３-06-01",
  };
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    const QString t = QString::fromUtf8(text);
    EXPECT_EQ(QStringLiteral("'%1' is not a valid date").arg(t), ErrorText([&] { StrToDate(t); }));
  }
}

// The order of day, month and year comes from ShortDateFormat and the separator from
// DateSeparator, so with '.' and dd/mm/yyyy, "01.06.2003" is 1 June.
TEST_F(DateTimeTest, StrToDateReadsTheShortDateFormatsOrder) {
  const struct {
    char sep;
    const char* format;
    const char* text;
    const char* want;
  } kCases[] = {
      {'.', "dd/mm/yyyy", "01.06.2003", "2003-06-01 00:00:00"},
      {'/', "m/d/yyyy", "6/1/2003", "2003-06-01 00:00:00"},
      {'-', "yyyy-mm-dd", "2003-06-01", "2003-06-01 00:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    FormatSettings().DateSeparator = QLatin1Char(c.sep);
    FormatSettings().ShortDateFormat = QString::fromLatin1(c.format);
    EXPECT_EQ(QString::fromLatin1(c.want), Text(StrToDate(QString::fromLatin1(c.text))));
  }
}

// Seconds may be left out ("9:05" reads as 09:05:00), but an hour alone is refused. An error is
// caught and compared through its message.
TEST_F(DateTimeTest, StrToTime) {
  const struct {
    const char* text;
    const char* want;  // time of day, or the error
  } kCases[] = {
      {"10:30:00", "10:30:00"},
      {"23:59:59", "23:59:59"},
      {"00:00:00", "00:00:00"},
      {"9:05", "09:05:00"},
      {"24:00:00", "'24:00:00' is not a valid time"},
      {"10:60:00", "'10:60:00' is not a valid time"},
      {"10:30:60", "'10:30:60' is not a valid time"},
      {"10", "'10' is not a valid time"},
      {"10:30:00:00", "'10:30:00:00' is not a valid time"},
      {"10:30x", "'10:30x' is not a valid time"},
      {"10-30-00", "'10-30-00' is not a valid time"},
      {"", "'' is not a valid time"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const QString t = QString::fromLatin1(c.text);
    QString got;
    try {
      got = FormatDateTime(QStringLiteral("hh:nn:ss"), StrToTime(t));
    } catch (const EConvertError& e) {
      got = e.Message();
    }
    EXPECT_EQ(QString::fromLatin1(c.want), got);
  }
}

// The date's whole days plus the time's fraction of a day give the moment.
TEST_F(DateTimeTest, DateAndTimeTextsMakeTheMoment) {
  EXPECT_EQ(QStringLiteral("2003-06-01 10:30:15"),
            Text(StrToDate(QStringLiteral("2003-06-01")) + StrToTime(QStringLiteral("10:30:15"))));
}

TEST_F(DateTimeTest, MomentsOutsideTheCalendarRaiseTheDateError) {
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // Each row: the moment, the text of its error.
  const struct {
    double value;
    const char* want;
  } kCases[] = {
      {kNan, "'nan' is not a valid date"},        {kInf, "'inf' is not a valid date"},
      {-kInf, "'-inf' is not a valid date"},      {1e300, "'1e+300' is not a valid date"},
      {-1e300, "'-1e+300' is not a valid date"},  {2958466, "'2958466' is not a valid date"},  // 10000-01-01
      {-693594, "'-693594' is not a valid date"},                                              // 0000-12-31
      {9.3e18, "'9.3e+18' is not a valid date"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    const QString want = QString::fromLatin1(c.want);
    int a, b, d, e;
    EXPECT_FALSE(IsValidDateTime(c.value));
    // Every function here that takes a moment raises the same message for the same value, quoting
    // the value itself.
    EXPECT_EQ(want, ErrorText([&] { CheckDateTime(c.value); }));
    EXPECT_EQ(want, ErrorText([&] { FormatDateTime(QStringLiteral("yyyy-mm-dd"), c.value); }));
    EXPECT_EQ(want, ErrorText([&] { DateTimeToStr(c.value); }));
    EXPECT_EQ(want, ErrorText([&] { DecodeDate(c.value, a, b, d); }));
    EXPECT_EQ(want, ErrorText([&] { DecodeTime(c.value, a, b, d, e); }));
    EXPECT_EQ(want, ErrorText([&] { DayOfWeek(c.value); }));
    EXPECT_EQ(want, ErrorText([&] { SecondOf(c.value); }));
  }
  // The last millisecond of 9999 rounding up leaves the calendar too.
  const TDateTime lastMs = Moment(QStringLiteral("9999-12-31 23:59:59.999"));
  EXPECT_TRUE(IsValidDateTime(lastMs));
  EXPECT_NO_THROW(CheckDateTime(lastMs));
  // 0.9 ms past the last millisecond rounds up to 10000-01-01, which lies outside the calendar.
  EXPECT_FALSE(IsValidDateTime(lastMs + 0.0009 / 86400));
  EXPECT_THROW(CheckDateTime(lastMs + 0.0009 / 86400), EConvertError);
  // Both the first and the last millisecond of year 1's first day are valid, while one day earlier
  // raises.
  for (const TDateTime first :
       {EncodeDate(1, 1, 1), ComposeDateTime(EncodeDate(1, 1, 1), EncodeTime(23, 59, 59, 999))}) {
    EXPECT_TRUE(IsValidDateTime(first));
    EXPECT_NO_THROW(CheckDateTime(first));
  }
  EXPECT_THROW(CheckDateTime(EncodeDate(1, 1, 1) - 1), EConvertError);
}

TEST_F(DateTimeTest, EncodeRejectsFieldsThatNameNoDay) {
  const struct {
    int y, m, d;
    const char* want;
  } kDates[] = {
      {2003, 2, 29, "'2003-02-29' is not a valid date"}, {2003, 4, 31, "'2003-04-31' is not a valid date"},
      {0, 1, 1, "'0000-01-01' is not a valid date"},     {10000, 1, 1, "'10000-01-01' is not a valid date"},
      {2003, 13, 1, "'2003-13-01' is not a valid date"}, {2003, 6, 0, "'2003-06-00' is not a valid date"},
  };
  for (const auto& c : kDates) {
    SCOPED_TRACE(c.want);
    // The message writes the fields as a moment text would.
    EXPECT_EQ(QString::fromLatin1(c.want), ErrorText([&] { EncodeDate(c.y, c.m, c.d); }));
  }
  const struct {
    int h, m, s, ms;
    const char* want;
  } kTimes[] = {
      {24, 0, 0, 0, "'24:00:00.000' is not a valid time"},
      {10, 60, 0, 0, "'10:60:00.000' is not a valid time"},
      {10, 0, 60, 0, "'10:00:60.000' is not a valid time"},
      {10, 0, 0, 1000, "'10:00:00.1000' is not a valid time"},
  };
  for (const auto& c : kTimes) {
    SCOPED_TRACE(c.want);
    // The millisecond is padded to three digits but not cut, so 1000 shows as ".1000".
    EXPECT_EQ(QString::fromLatin1(c.want), ErrorText([&] { EncodeTime(c.h, c.m, c.s, c.ms); }));
  }
}

// Sunday is 1 and Saturday is 7: 2003-06-01 was a Sunday and 0001-01-01 a Monday. 1899-12-29 18:00
// stays a Friday, so the time of day does not move a negative moment's weekday.
TEST_F(DateTimeTest, DayOfWeekStartsOnSunday) {
  const struct {
    const char* moment;
    int want;
  } kCases[] = {
      {"2003-06-01 23:00:00", 1}, {"2003-06-02 00:00:00", 2}, {"2003-06-07 12:00:00", 7}, {"1899-12-30 00:00:00", 7},
      {"1899-12-29 18:00:00", 6}, {"1800-01-01 00:00:00", 4}, {"0001-01-01 00:00:00", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moment);
    const QString t = QString::fromLatin1(c.moment);
    // Only the hour is read from the text, which is all the weekday rows need.
    const TDateTime value = ComposeDateTime(EncodeDate(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt()),
                                            EncodeTime(t.mid(11, 2).toInt(), 0, 0, 0));
    EXPECT_EQ(c.want, DayOfWeek(value));
  }
}

// Seconds are counted after rounding to the millisecond, so a hair below 10:30:00 counts as
// 10:30:00 and 0.999 s later is still that second.
TEST_F(DateTimeTest, SecondOfCountsWholeSecondsAfterRounding) {
  const TDateTime t = Moment(QStringLiteral("2003-06-01 10:30:00"));
  EXPECT_EQ(SecondOf(t), SecondOf(t - kHair));
  EXPECT_EQ(SecondOf(t), SecondOf(t + 0.999 / 86400));
  EXPECT_EQ(SecondOf(t) + 1, SecondOf(t + 1.0 / 86400));
  // 37773 × 86400 + 36000 + 1800 = 3263625000, which no longer fits in 32 bits.
  EXPECT_EQ(int64_t{37773} * 86400 + int64_t{10} * 3600 + int64_t{30} * 60, SecondOf(t));
  EXPECT_EQ(0, SecondOf(0));
  // Before 1899-12-30 the seconds still run forward within a day.
  EXPECT_EQ(-86400 + 6 * 3600, SecondOf(-1.25));
  // -1.5 is noon of that same day and so counts more seconds, although it is the smaller number.
  EXPECT_LT(SecondOf(-1.25), SecondOf(-1.5));
}

TEST_F(DateTimeTest, ClocksAndToday) {
  TFixedClock clock(Moment(QStringLiteral("2003-06-01 23:59:59")));
  EXPECT_EQ(QStringLiteral("2003-06-01"), DateToday(clock));
  // Advance counts seconds: 1.5 s after 23:59:59 lies half a second into the next day, shown as
  // 00:00:00.
  clock.Advance(1.5);
  EXPECT_EQ(QStringLiteral("2003-06-02 00:00:00"), Text(clock.Now()));
  EXPECT_EQ(QStringLiteral("2003-06-02"), DateToday(clock));
  // DateToday follows the date settings, so the same day reads 02/06/2003.
  FormatSettings().DateSeparator = QLatin1Char('/');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  EXPECT_EQ(QStringLiteral("02/06/2003"), DateToday(clock));
}

// Each row loads one locale's time settings and checks the fields and the text they give to
// 21:05:09.
TEST_F(DateTimeTest, TimeSettingsComeFromTheLocale) {
  struct TCase {
    const char* locale;
    bool leadingZero, twelveHour, before;
    char separator;
    const char* text;  // 2003-06-02 21:05:09
  };
  const TCase kCases[] = {
      {"C", true, false, false, ':', "2003-06-02 21:05:09"},
      {"en_US", false, true, false, ':', "2003-06-02 9:05:09 PM"},
      {"ko_KR", false, true, true, ':', "2003-06-02 오후 9:05:09"},
      {"fi_FI", false, false, false, '.', "2003-06-02 21.05.09"},
      {"zh_CN", true, false, false, ':', "2003-06-02 21:05:09"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    FormatSettings() = TFormatSettings();
    // The leading-zero flag starts opposite to the expected value, so the check proves
    // LoadTimeSettings sets it rather than leaving it.
    FormatSettings().LongTimeLeadingZero = !c.leadingZero;
    LoadTimeSettings(QLocale(QString::fromLatin1(c.locale)));
    const TFormatSettings& fs = FormatSettings();
    EXPECT_EQ(c.leadingZero, fs.LongTimeLeadingZero);
    EXPECT_EQ(c.twelveHour, fs.TwelveHourClock);
    EXPECT_EQ(c.before, fs.DesignatorBeforeTime);
    EXPECT_EQ(QLatin1Char(c.separator), fs.TimeSeparator);
    EXPECT_EQ(QString::fromUtf8(c.text), DateTimeToStr(Moment(QStringLiteral("2003-06-02 21:05:09"))));
  }
}

TEST_F(DateTimeTest, TheProgramsOwnTextsKeepTheirFormWhateverTheLocale) {
  const TDateTime moment = Moment(QStringLiteral("2003-06-02 21:05:09"));
  // da_DK gives the '.' time separator, which shows in what a person reads but not in the
  // program's own texts.
  LoadTimeSettings(QLocale(QStringLiteral("da_DK")));
  FormatSettings().DateSeparator = QLatin1Char('/');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  // What a person reads follows the settings...
  EXPECT_EQ(QStringLiteral("02/06/2003 21.05.09"), DateTimeToStr(moment));
  // ...what the program composes and reads back does not.
  const TFormatSettings& own = ProgramFormatSettings();
  EXPECT_EQ(QStringLiteral("2003-06-02 21:05:09"), FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), moment, own));
  EXPECT_EQ(moment, StrToDate(QStringLiteral("2003-06-02"), own) + StrToTime(QStringLiteral("21:05:09"), own));
  // The program's own settings also refuse the locale's forms rather than reading them.
  EXPECT_EQ(QStringLiteral("'21.05.09' is not a valid time"),
            ErrorText([&] { StrToTime(QStringLiteral("21.05.09"), own); }));
  EXPECT_EQ(QStringLiteral("'02/06/2003' is not a valid date"),
            ErrorText([&] { StrToDate(QStringLiteral("02/06/2003"), own); }));
}

TEST_F(DateTimeTest, LoadingTheTimeSettingsKeepsTheDateSettings) {
  FormatSettings().DateSeparator = QLatin1Char('/');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  // Only the time fields are replaced, so the '/' separator and dd/mm/yyyy stay. The midnight
  // moment then shows as its date alone.
  LoadSystemTimeSettings();
  EXPECT_EQ(QLatin1Char('/'), FormatSettings().DateSeparator);
  EXPECT_EQ(QStringLiteral("dd/mm/yyyy"), FormatSettings().ShortDateFormat);
  EXPECT_EQ(QStringLiteral("02/06/2003"), DateTimeToStr(Moment(QStringLiteral("2003-06-02 00:00:00"))));
}
