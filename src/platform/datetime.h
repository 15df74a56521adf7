// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's date and time routines: Now, DecodeDate,
// DecodeTime, EncodeDate, DayOfWeek, FormatDateTime, DateTimeToStr, StrToDate,
// StrToTime and the process-wide date settings. QDateTime is not used for the
// moments themselves: the data file stores a day count as a double, and the
// texts, their patterns and their error texts ("'%s' is not a valid date")
// must be exactly the old ones.
//
// A moment is a double counting days since 1899-12-30 00:00 local time, its
// fraction the time of day: 37773.5 is 2003-06-01 12:00:00. Only moments in
// years 1 to 9999 are real; anything else (a damaged file) raises the date
// error before it reaches the calendar arithmetic.

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

class QLocale;

using TDateTime = double;

// A moment counts days; seconds and milliseconds become days through these.
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kMsPerDay = kSecondsPerDay * 1000;

// The process-wide date settings. The main window and the editor set the date
// separator and the short date format; the time settings come from the system
// locale and can be set directly (tests do).
struct TFormatSettings {
  QChar DateSeparator = QLatin1Char('-');
  QString ShortDateFormat = QStringLiteral("yyyy-mm-dd");
  QChar TimeSeparator = QLatin1Char(':');
  bool LongTimeLeadingZero = true;  // "09:05:00" rather than "9:05:00"
  bool TwelveHourClock = false;
  QString TimeAMString = QStringLiteral("AM");
  QString TimePMString = QStringLiteral("PM");
  bool DesignatorBeforeTime = false;  // "PM 9:05:00" rather than "9:05:00 PM"
};

TFormatSettings& FormatSettings();
// The settings of the texts the program composes and reads back for its own
// use ("yyyy-mm-dd", "hh:mm:ss": the save, the next-occurrence rule): always
// these, whatever the locale. Only texts shown to a person follow
// FormatSettings(); under da_DK the list shows "21.05.00" while the save
// still reads "21:05:00".
const TFormatSettings& ProgramFormatSettings();
// The date settings every conversion of the program relies on: separator "-"
// and short date format "yyyy-mm-dd". The main window and the editor set them
// when they are created.
void SetProgramDateFormats();
// Reads the time settings of the system locale into FormatSettings(), keeping
// the date separator and short date format.
void LoadSystemTimeSettings();
// The same from a given locale's long time format.
void LoadTimeSettings(const QLocale& locale);

// The clock. Everything that reads the time reads it through a TClock that is
// handed in, so tests set the time instead of sleeping.
class TClock {
 public:
  virtual ~TClock() = default;
  virtual TDateTime Now() const = 0;
};

// Local wall-clock time with milliseconds.
class TSystemClock : public TClock {
 public:
  TDateTime Now() const override;
};

// The local moment the clock shows at a wall-clock time (milliseconds since
// 1970, UTC): what TSystemClock reads.
TDateTime LocalMomentOf(int64_t msSinceEpoch);

// A clock that shows whatever it was set to.
class TFixedClock : public TClock {
 public:
  explicit TFixedClock(TDateTime now = 0) : FNow(now) {}
  TDateTime Now() const override { return FNow; }
  void Set(TDateTime now) { FNow = now; }
  void Advance(double seconds) { FNow += seconds / double(kSecondsPerDay); }

 private:
  TDateTime FNow;
};

bool IsLeapYear(int year);
// 28 to 31; 30 for a number that names no month.
int DaysInMonth(int month, int year);
// True when the value is finite and lies in years 1 to 9999.
bool IsValidDateTime(TDateTime value);
// The date error that formatting or decoding the value would raise, if any.
void CheckDateTime(TDateTime value);

// EConvertError when the fields name no real day / time.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// A date plus a time of day. Before 1899-12-30 the time counts away from zero
// (-1.25 is 1899-12-29 06:00), so a plain sum would be wrong there.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// Round to the nearest millisecond first, so a hair below a second splits as
// that second. EConvertError for a value that IsValidDateTime rejects.
void DecodeDate(TDateTime value, int& year, int& month, int& day);
void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime value);

// Patterns: yyyy yy m mm d dd h hh n nn s ss z zzz, "mm" after an hour is
// minutes; ":" is the time separator, "/" the date separator, anything else
// stands as written. Without settings the conversions below follow
// FormatSettings().
QString FormatDateTime(const QString& pattern, TDateTime value);
QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& settings);
// The date in the short date format, then, unless the time of day is exactly
// 00:00:00, a blank and the time in the long time format.
QString DateTimeToStr(TDateTime value);
// The same text appended to text, for callers that build a longer one.
void AppendDateTimeToStr(QString& text, TDateTime value);
// Three numbers separated by the date separator, in the short date format's
// order; EConvertError "'%s' is not a valid date" otherwise.
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, const TFormatSettings& settings);
// Hour, minute and optionally second separated by the time separator;
// EConvertError "'%s' is not a valid time" otherwise.
TDateTime StrToTime(const QString& text);
TDateTime StrToTime(const QString& text, const TFormatSettings& settings);
// "yyyy-mm-dd hh:nn:ss" whatever the locale (ProgramFormatSettings): the
// moment texts the program writes for its own use.
QString MomentText(TDateTime moment);
// The same 19 characters written at out, for texts composed in place; false
// (nothing written) for a moment outside the years 0 to 9999 or none at all.
constexpr int kMomentTextLength = 19;
bool PutMomentText(TDateTime moment, char16_t* out);
// The same as ASCII bytes for many moments, keeping the text of the last
// one's day: the moments of a list often share their days.
class TMomentTextWriter {
 public:
  bool Put(TDateTime moment, char* out);
  // count moments' texts one after another at out, 19 bytes each, whether
  // each was written in written[i] (a moment not written leaves its 19
  // bytes as they were).
  void PutAll(const TDateTime* moments, size_t count, char* out, bool* written);

 private:
  bool Put(int64_t day, int64_t ms, char* out);

  int64_t FDay = std::numeric_limits<int64_t>::min();
  char FDate[10] = {};
};
// Reads such a text back; nothing for any other text or a day that does not exist.
std::optional<TDateTime> ParseMomentText(const QString& text);
// The same from Latin-1 bytes, as the rule file holds them, without a QString
// for each of thousands.
std::optional<TDateTime> ParseMomentText(QByteArrayView latin1);
// Today's date in the short date format.
QString DateToday(const TClock& clock);

// Whole seconds since 1899-12-30, after rounding to the millisecond; the unit
// in which the alarm tick compares moments.
int64_t SecondOf(TDateTime value);
