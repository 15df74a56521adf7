// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datetime.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/errors.h"

namespace {

// Day numbers of 0001-01-01 and 9999-12-31.
constexpr int64_t kFirstDay = -693593;
constexpr int64_t kLastDay = 2958465;
// Days from 1970-01-01 back to 1899-12-30.
constexpr int64_t kEpochShift = 25569;

// A moment split into its day and the millisecond of that day, after rounding
// to the millisecond. A negative moment counts its day back from 1899-12-30 and
// its time forward from that day's midnight: -1.25 is 1899-12-29 06:00.
struct TSplit {
  int64_t Day;
  int64_t Ms;
};

bool Split(TDateTime value, TSplit& split) {
  // Bounds first, so no integer conversion ever sees NaN, inf or a huge value.
  if (!std::isfinite(value) || value <= double(kFirstDay - 2) || value >= double(kLastDay + 2)) return false;
  // Within those bounds a conversion truncates as std::trunc would, and the
  // millisecond is rounded half away from zero as std::llround would, both
  // without a call into the maths library: a list formats a hundred thousand.
  int64_t day = int64_t(value);
  const double fraction = std::fabs(value - double(day)) * double(kMsPerDay);
  int64_t ms = int64_t(fraction);
  if (fraction - double(ms) >= 0.5) ++ms;
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;
  }
  if (day < kFirstDay || day > kLastDay) return false;
  split = {day, ms};
  return true;
}

QString NumberText(TDateTime value) {
  return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

TSplit SplitOrThrow(TDateTime value) {
  TSplit split;
  if (!Split(value, split)) throw EConvertError::InvalidDate(NumberText(value));
  return split;
}

bool IsRealDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(month, year);
}

// The proleptic Gregorian calendar counted in days from 1970-01-01.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = int(doy - (153 * mp + 2) / 5 + 1);
  month = int(mp < 10 ? mp + 3 : mp - 9);
  year = int(yoe + era * 400 + (month <= 2));
}

struct TFields {
  int Year, Month, Day, Hour, Minute, Second, Msec;
};

TFields FieldsOf(TDateTime value) {
  const TSplit split = SplitOrThrow(value);
  TFields f;
  CivilFromDays(split.Day - kEpochShift, f.Year, f.Month, f.Day);
  f.Hour = int(split.Ms / 3600000);
  f.Minute = int(split.Ms / 60000 % 60);
  f.Second = int(split.Ms / 1000 % 60);
  f.Msec = int(split.Ms % 1000);
  return f;
}

QString Padded(int number, int width) {
  return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

// Collects a short text in place and hands it over in one append, so a
// moment is formatted without temporary strings: the list formats one per
// row it draws.
class TTextBuilder {
 public:
  TTextBuilder& operator+=(QChar c) {
    if (FCount == kSize) Flush();
    FBuf[FCount++] = c;
    return *this;
  }
  TTextBuilder& operator+=(QLatin1Char c) { return *this += QChar(c); }
  TTextBuilder& operator+=(const QString& text) {
    for (QChar c : text) *this += c;
    return *this;
  }
  void AppendTo(QString& out) {
    if (FOut.isEmpty()) {
      out.append(FBuf, FCount);
    } else {
      Flush();
      out += FOut;
    }
  }

 private:
  void Flush() {
    FOut.append(FBuf, FCount);
    FCount = 0;
  }
  static constexpr int kSize = 64;
  QChar FBuf[kSize];
  int FCount = 0;
  QString FOut;
};

// The number with at least width digits, leading zeros filling.
void AppendNumber(TTextBuilder& out, int number, int width) {
  char16_t digits[12];
  int n = 0;
  unsigned value = number < 0 ? 0u - unsigned(number) : unsigned(number);
  do {
    digits[n++] = char16_t(u'0' + value % 10);
    value /= 10;
  } while (value != 0 && n < 11);
  while (n < width && n < 11) digits[n++] = u'0';
  if (number < 0) out += QLatin1Char('-');
  while (n > 0) out += QChar(digits[--n]);
}

void AppendLongTime(TTextBuilder& out, const TFields& f) {
  const TFormatSettings& fs = FormatSettings();
  int hour = f.Hour;
  QString designator;
  if (fs.TwelveHourClock) {
    designator = f.Hour < 12 ? fs.TimeAMString : fs.TimePMString;
    hour = f.Hour % 12 == 0 ? 12 : f.Hour % 12;
  }
  const bool before = !designator.isEmpty() && fs.DesignatorBeforeTime;
  if (before) {
    out += designator;
    out += QLatin1Char(' ');
  }
  AppendNumber(out, hour, fs.LongTimeLeadingZero ? 2 : 1);
  out += fs.TimeSeparator;
  AppendNumber(out, f.Minute, 2);
  out += fs.TimeSeparator;
  AppendNumber(out, f.Second, 2);
  if (!designator.isEmpty() && !before) {
    out += QLatin1Char(' ');
    out += designator;
  }
}

// Reads numbers of 1 to maxDigits ASCII digits separated by one separator,
// and nothing else; false when the text is not that shape.
bool ScanNumbers(const QString& text, QChar separator, int maxDigits, int minCount, int maxCount, int* numbers,
                 int& count) {
  count = 0;
  qsizetype at = 0;
  for (;;) {
    int value = 0;
    int digits = 0;
    while (at < text.size() && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9')) {
      if (++digits > maxDigits) return false;
      value = value * 10 + (text.at(at).unicode() - '0');
      ++at;
    }
    if (digits == 0 || count == maxCount) return false;
    numbers[count++] = value;
    if (at == text.size()) return count >= minCount;
    if (text.at(at) != separator) return false;
    ++at;
  }
}

}  // namespace

TFormatSettings& FormatSettings() {
  static TFormatSettings settings;
  return settings;
}

const TFormatSettings& ProgramFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

void SetProgramDateFormats() {
  FormatSettings().DateSeparator = QLatin1Char('-');
  FormatSettings().ShortDateFormat = QStringLiteral("yyyy-mm-dd");
}

void LoadSystemTimeSettings() {
  LoadTimeSettings(QLocale::system());
}

void LoadTimeSettings(const QLocale& locale) {
  const QString format = locale.timeFormat(QLocale::LongFormat);
  TFormatSettings& fs = FormatSettings();
  qsizetype hourAt = -1, designatorAt = -1;
  int hourDigits = 0;
  QChar separator;
  bool quoted = false;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format.at(i);
    if (c == QLatin1Char('\'')) {
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if ((c == QLatin1Char('h') || c == QLatin1Char('H')) && hourAt < 0) {
      hourAt = i;
      while (i < format.size() && format.at(i) == c) ++hourDigits, ++i;
      // A locale that writes "9時05分" has no single separator; ':' stands in.
      if (i < format.size() && !format.at(i).isLetter() && format.at(i) != QLatin1Char('\'')) separator = format.at(i);
      --i;
    } else if ((c == QLatin1Char('a') || c == QLatin1Char('A')) && designatorAt < 0) {
      designatorAt = i;
    }
  }
  if (hourAt < 0) return;
  fs.LongTimeLeadingZero = hourDigits >= 2;
  fs.TwelveHourClock = designatorAt >= 0;
  fs.DesignatorBeforeTime = designatorAt >= 0 && designatorAt < hourAt;
  fs.TimeSeparator = separator.isNull() ? QLatin1Char(':') : separator;
  fs.TimeAMString = locale.amText();
  fs.TimePMString = locale.pmText();
}

TDateTime TSystemClock::Now() const {
  return LocalMomentOf(QDateTime::currentMSecsSinceEpoch());
}

TDateTime LocalMomentOf(int64_t msSinceEpoch) {
  const QDateTime now = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime);
  const double day = double(QDate(1899, 12, 30).daysTo(now.date()));
  return ComposeDateTime(day, double(now.time().msecsSinceStartOfDay()) / double(kMsPerDay));
}

bool IsLeapYear(int year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int month, int year) {
  switch (month) {
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12:
      return 31;
    case 2:
      return IsLeapYear(year) ? 29 : 28;
    default:
      return 30;
  }
}

bool IsValidDateTime(TDateTime value) {
  TSplit split;
  return Split(value, split);
}

void CheckDateTime(TDateTime value) {
  // Well inside the bounds no rounding can leave them; the list refresh
  // checks every moment it shows, so this stays cheap.
  if (value > double(kFirstDay + 1) && value < double(kLastDay - 1)) return;
  SplitOrThrow(value);
}

TDateTime EncodeDate(int year, int month, int day) {
  if (!IsRealDate(year, month, day))
    throw EConvertError::InvalidDate(Padded(year, 4) + QLatin1Char('-') + Padded(month, 2) + QLatin1Char('-') +
                                     Padded(day, 2));
  return double(DaysFromCivil(year, month, day) + kEpochShift);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
    throw EConvertError::InvalidTime(Padded(hour, 2) + QLatin1Char(':') + Padded(minute, 2) + QLatin1Char(':') +
                                     Padded(second, 2) + QLatin1Char('.') + Padded(msec, 3));
  return double(((int64_t(hour) * 60 + minute) * 60 + second) * 1000 + msec) / double(kMsPerDay);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - time : date + time;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  const TFields f = FieldsOf(value);
  year = f.Year;
  month = f.Month;
  day = f.Day;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  const TFields f = FieldsOf(value);
  hour = f.Hour;
  minute = f.Minute;
  second = f.Second;
  msec = f.Msec;
}

int DayOfWeek(TDateTime value) {
  // 1899-12-30 was a Saturday.
  const int64_t day = SplitOrThrow(value).Day;
  return int(((day + 6) % 7 + 7) % 7) + 1;
}

namespace {

void AppendFormatted(TTextBuilder& out, const QString& pattern, const TFields& f, const TFormatSettings& fs) {
  QChar lastLetter;
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      const qsizetype close = pattern.indexOf(c, i + 1);
      const qsizetype end = close < 0 ? pattern.size() : close;
      for (qsizetype k = i + 1; k < end; ++k) out += pattern.at(k);
      i = end + 1;
      continue;
    }
    if (c == QLatin1Char(':')) {
      out += fs.TimeSeparator;
      ++i;
      continue;
    }
    if (c == QLatin1Char('/')) {
      out += fs.DateSeparator;
      ++i;
      continue;
    }
    if (!c.isLetter() || c.unicode() > 127) {
      out += c;
      ++i;
      continue;
    }
    // Pattern letters are ASCII: lower case by the ASCII rule.
    const auto lower = [](QChar ch) {
      return ch >= QLatin1Char('A') && ch <= QLatin1Char('Z') ? QChar(ch.unicode() | 0x20) : ch;
    };
    QChar token = lower(c);
    qsizetype run = 1;
    while (i + run < pattern.size() && lower(pattern.at(i + run)) == token) ++run;
    // "m" right after an hour means minutes.
    if (token == QLatin1Char('m') && lastLetter == QLatin1Char('h')) token = QLatin1Char('n');
    lastLetter = token;
    const bool two = run >= 2;
    switch (token.unicode()) {
      case 'y':
        AppendNumber(out, run <= 2 ? f.Year % 100 : f.Year, run <= 2 ? 2 : 4);
        break;
      case 'm':
        AppendNumber(out, f.Month, two ? 2 : 1);
        break;
      case 'd':
        AppendNumber(out, f.Day, two ? 2 : 1);
        break;
      case 'h':
        AppendNumber(out, f.Hour, two ? 2 : 1);
        break;
      case 'n':
        AppendNumber(out, f.Minute, two ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, f.Second, two ? 2 : 1);
        break;
      case 'z':
        AppendNumber(out, f.Msec, two ? 3 : 1);
        break;
      default:
        for (qsizetype k = i; k < i + run; ++k) out += pattern.at(k);
        break;
    }
    i += run;
  }
}

}  // namespace

QString FormatDateTime(const QString& pattern, TDateTime value) {
  return FormatDateTime(pattern, value, FormatSettings());
}

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& settings) {
  const TFields f = FieldsOf(value);
  TTextBuilder out;
  AppendFormatted(out, pattern, f, settings);
  QString text;
  out.AppendTo(text);
  return text;
}

void AppendDateTimeToStr(QString& text, TDateTime value) {
  const TFields f = FieldsOf(value);
  TTextBuilder out;
  AppendFormatted(out, FormatSettings().ShortDateFormat, f, FormatSettings());
  if (f.Hour != 0 || f.Minute != 0 || f.Second != 0) {
    out += QLatin1Char(' ');
    AppendLongTime(out, f);
  }
  out.AppendTo(text);
}

QString DateTimeToStr(TDateTime value) {
  QString text;
  text.reserve(32);
  AppendDateTimeToStr(text, value);
  return text;
}

TDateTime StrToDate(const QString& text) {
  return StrToDate(text, FormatSettings());
}

TDateTime StrToDate(const QString& text, const TFormatSettings& fs) {
  int numbers[3];
  int count = 0;
  if (!ScanNumbers(text, fs.DateSeparator, 4, 3, 3, numbers, count)) throw EConvertError::InvalidDate(text);
  // The order of the fields is the order of their letters in the short date format.
  int year = numbers[0], month = numbers[1], day = numbers[2];
  for (const QChar c : fs.ShortDateFormat) {
    const QChar lower = c.toLower();
    if (lower == QLatin1Char('m')) {
      month = numbers[0], day = numbers[1], year = numbers[2];
      break;
    }
    if (lower == QLatin1Char('d')) {
      day = numbers[0], month = numbers[1], year = numbers[2];
      break;
    }
    if (lower == QLatin1Char('y')) break;
  }
  if (!IsRealDate(year, month, day)) throw EConvertError::InvalidDate(text);
  return double(DaysFromCivil(year, month, day) + kEpochShift);
}

TDateTime StrToTime(const QString& text) {
  return StrToTime(text, FormatSettings());
}

TDateTime StrToTime(const QString& text, const TFormatSettings& settings) {
  int numbers[3] = {0, 0, 0};
  int count = 0;
  if (!ScanNumbers(text, settings.TimeSeparator, 2, 2, 3, numbers, count) || numbers[0] > 23 || numbers[1] > 59 ||
      numbers[2] > 59)
    throw EConvertError::InvalidTime(text);
  return double((numbers[0] * 3600 + numbers[1] * 60 + numbers[2]) * 1000) / double(kMsPerDay);
}

namespace {

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

template <typename TChar>
void PutTwoDigits(TChar* out, int64_t value) {
  out[0] = TChar(kTwoDigits[2 * value]);
  out[1] = TChar(kTwoDigits[2 * value + 1]);
}

// "yyyy-mm-dd" of a day; false outside the years 0 to 9999.
template <typename TChar>
bool PutDateText(int64_t day, TChar* out) {
  int year, month, dayOfMonth;
  CivilFromDays(day - kEpochShift, year, month, dayOfMonth);
  if (year < 0 || year > 9999) return false;
  PutTwoDigits(out, year / 100);
  PutTwoDigits(out + 2, year % 100);
  out[4] = TChar('-');
  PutTwoDigits(out + 5, month);
  out[7] = TChar('-');
  PutTwoDigits(out + 8, dayOfMonth);
  return true;
}

// " hh:nn:ss" of a time of day in milliseconds. In 32 bits and stored in
// one go: a list writes the digits of a hundred thousand times.
template <typename TChar>
void PutTimeText(int64_t ms, TChar* out) {
  const auto second = uint32_t(ms) / 1000;
  const size_t hour = second / 3600, minute = second / 60 % 60, rest = second % 60;
  const TChar time[9] = {TChar(' '),
                         TChar(kTwoDigits[2 * hour]),
                         TChar(kTwoDigits[2 * hour + 1]),
                         TChar(':'),
                         TChar(kTwoDigits[2 * minute]),
                         TChar(kTwoDigits[2 * minute + 1]),
                         TChar(':'),
                         TChar(kTwoDigits[2 * rest]),
                         TChar(kTwoDigits[2 * rest + 1])};
  std::memcpy(out, time, sizeof time);
}

}  // namespace

bool PutMomentText(TDateTime moment, char16_t* out) {
  TSplit split;
  if (!Split(moment, split) || !PutDateText(split.Day, out)) return false;
  PutTimeText(split.Ms, out + 10);
  return true;
}

bool TMomentTextWriter::Put(TDateTime moment, char* out) {
  TSplit split;
  return Split(moment, split) && Put(split.Day, split.Ms, out);
}

void TMomentTextWriter::PutAll(const TDateTime* moments, size_t count, char* out, bool* written) {
  // Each split is a chain of conversions, each waiting on the one before; a
  // loop of splits alone lets those of many moments run at once.
  constexpr size_t kBlock = 256;
  TSplit splits[kBlock];
  bool inRange[kBlock];
  for (size_t first = 0; first < count; first += kBlock) {
    const size_t n = std::min(kBlock, count - first);
    for (size_t i = 0; i < n; ++i) inRange[i] = Split(moments[first + i], splits[i]);
    for (size_t i = 0; i < n; ++i) {
      char* const at = out + (first + i) * kMomentTextLength;
      written[first + i] = inRange[i] && Put(splits[i].Day, splits[i].Ms, at);
    }
  }
}

bool TMomentTextWriter::Put(int64_t day, int64_t ms, char* out) {
  if (day != FDay) {
    if (!PutDateText(day, FDate)) return false;
    FDay = day;
  }
  std::memcpy(out, FDate, sizeof FDate);
  PutTimeText(ms, out + 10);
  return true;
}

QString MomentText(TDateTime moment) {
  QString text(kMomentTextLength, Qt::Uninitialized);
  if (PutMomentText(moment, reinterpret_cast<char16_t*>(text.data()))) return text;
  return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), moment, ProgramFormatSettings());
}

namespace {

// The general reading: the locale's conversions, then the text the moment
// writes compared with the one read.
std::optional<TDateTime> ParseMomentTextGenerally(const QString& text) {
  if (text.size() != 19 || text.at(10) != QLatin1Char(' ')) return std::nullopt;
  try {
    const TFormatSettings& own = ProgramFormatSettings();
    const TDateTime moment = ComposeDateTime(StrToDate(text.left(10), own), StrToTime(text.mid(11), own));
    // Only the form MomentText writes: two digits for every field but the year.
    if (MomentText(moment) == text) return moment;
  } catch (const EConvertError&) {
  }
  return std::nullopt;
}

// The value of count digits at text, or -1.
template <typename TChar>
int DigitsAt(const TChar* text, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned digit = unsigned(text[i]) - unsigned('0');
    if (digit > 9) return -1;
    value = value * 10 + int(digit);
  }
  return value;
}

// The moment of a text in exactly the form MomentText writes, read field by
// field: rule and snooze files hold thousands of them. Nothing for a day or
// time that does not exist; otherwise false when the text is in another form
// (the general reading decides those).
template <typename TChar>
bool ParseMomentQuickly(const TChar* text, qsizetype size, std::optional<TDateTime>& moment) {
  if (size != kMomentTextLength || text[4] != TChar('-') || text[7] != TChar('-') || text[10] != TChar(' ') ||
      text[13] != TChar(':') || text[16] != TChar(':'))
    return false;
  const int year = DigitsAt(text, 4), month = DigitsAt(text + 5, 2), day = DigitsAt(text + 8, 2);
  const int hour = DigitsAt(text + 11, 2), minute = DigitsAt(text + 14, 2), second = DigitsAt(text + 17, 2);
  if (year < 1 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return false;
  moment.reset();
  if (!IsRealDate(year, month, day) || hour > 23 || minute > 59 || second > 59) return true;
  const TDateTime read = ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, 0));
  char16_t back[kMomentTextLength];
  if (!PutMomentText(read, back)) return false;
  if (std::equal(back, back + kMomentTextLength, text, [](char16_t a, TChar b) { return a == char16_t(b); }))
    moment = read;
  return true;
}

}  // namespace

std::optional<TDateTime> ParseMomentText(const QString& text) {
  std::optional<TDateTime> moment;
  if (ParseMomentQuickly(text.utf16(), text.size(), moment)) return moment;
  return ParseMomentTextGenerally(text);
}

std::optional<TDateTime> ParseMomentText(QByteArrayView latin1) {
  std::optional<TDateTime> moment;
  if (ParseMomentQuickly(latin1.data(), latin1.size(), moment)) return moment;
  return ParseMomentTextGenerally(QString::fromLatin1(latin1));
}

QString DateToday(const TClock& clock) {
  return FormatDateTime(FormatSettings().ShortDateFormat, clock.Now());
}

int64_t SecondOf(TDateTime value) {
  const TSplit split = SplitOrThrow(value);
  return split.Day * kSecondsPerDay + split.Ms / 1000;
}
