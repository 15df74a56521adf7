// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/refresh.h"

#include <QCoreApplication>
#include <cmath>

#include "calendar/calendar.h"
#include "calendar/occurrences.h"
#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "platform/waketimer.h"

namespace {

// The bracket after a moment, as the language writes it.
QString CloseText() {
  //: closes the bracket the column's text opened, after the moment
  return QCoreApplication::translate("refresh", "）");
}

// The bracket before one.
QString OpenText() {
  //: opens the bracket before the moment, after the rule's words
  return QCoreApplication::translate("refresh", "（");
}

}  // namespace

QString ModeText(int mode) {
  static const char* const kTexts[] = {
      QT_TRANSLATE_NOOP("refresh", "仅此一次（"), QT_TRANSLATE_NOOP("refresh", "每时提醒（"),
      QT_TRANSLATE_NOOP("refresh", "每天提醒（"), QT_TRANSLATE_NOOP("refresh", "每周提醒（"),
      QT_TRANSLATE_NOOP("refresh", "每月提醒（"), QT_TRANSLATE_NOOP("refresh", "每年提醒（")};
  if (!IsKnownMode(mode)) return QString();
  return QCoreApplication::translate("refresh", kTexts[mode]);
}

QString SecondColumnText(int32_t mode, TDateTime moment) {
  if (!IsValidDateTime(moment))
    return (IsKnownMode(mode) ? ModeText(mode) : QCoreApplication::translate("refresh", "（")) +
           QCoreApplication::translate("refresh", "时间已损坏）");
  if (!IsKnownMode(mode)) return QString();
  QString text = ModeText(mode);
  text.reserve(40);
  AppendDateTimeToStr(text, moment);
  text += CloseText();
  return text;
}

QString RungColumnText(TDateTime rangAt) {
  QString text = QCoreApplication::translate("refresh", "已提醒（");
  AppendDateTimeToStr(text, rangAt);
  text += CloseText();
  return text;
}

namespace {

// The real time (milliseconds since 1970) at which the local clock first
// shows the moment or a later one: for a moment in a gap, the jump.
std::optional<int64_t> InstantReaching(TDateTime moment) {
  if (const std::optional<int64_t> wall = WallClockOf(moment)) return wall;
  // The clock jumps at most a few hours; before the jump it shows earlier moments.
  constexpr int64_t kSpanMs = int64_t{3} * 3600 * 1000;
  const std::optional<int64_t> before = WallClockOf(moment - 3.0 / 24);
  if (!before) return std::nullopt;
  int64_t early = *before, late = *before + kSpanMs;
  while (late - early > 1) {
    const int64_t middle = early + (late - early) / 2;
    if (LocalMomentOf(middle) < moment)
      early = middle;
    else
      late = middle;
  }
  return late;
}

}  // namespace

std::optional<int64_t> TimeLeftMs(int32_t mode, TDateTime next, TDateTime now) {
  if (!IsValidDateTime(next) || !IsValidDateTime(now) || HasRung(mode, next, now)) return std::nullopt;
  const std::optional<int64_t> ring = InstantReaching(next), at = InstantReaching(now);
  if (ring && at) return *ring - *at;
  // Beyond what the zone's rules know: the clock's faces.
  return std::llround((next - now) * double(kMsPerDay));
}

QString TimeLeftText(std::optional<int64_t> msLeft) {
  if (!msLeft) return QString();
  if (*msLeft < 0) return QCoreApplication::translate("refresh", "已到期");
  const int64_t minutes = *msLeft / 60000, hours = minutes / 60, days = hours / 24;
  if (minutes == 0) return QCoreApplication::translate("refresh", "不到 1 分");
  if (hours == 0) return QCoreApplication::translate("refresh", "%1 分").arg(minutes);
  if (days == 0)
    return minutes % 60 == 0 ? QCoreApplication::translate("refresh", "%1 小时").arg(hours)
                             : QCoreApplication::translate("refresh", "%1 小时 %2 分").arg(hours).arg(minutes % 60);
  return hours % 24 == 0 ? QCoreApplication::translate("refresh", "%1 天").arg(days)
                         : QCoreApplication::translate("refresh", "%1 天 %2 小时").arg(days).arg(hours % 24);
}

QString RuleColumnText(const TRepeatRule& rule, TDateTime moment) {
  if (!IsValidDateTime(moment)) return RuleWords(rule) + QCoreApplication::translate("refresh", "（时间已损坏）");
  QString text = RuleWords(rule) + OpenText();
  AppendDateTimeToStr(text, moment);
  text += CloseText();
  return text;
}

QString NextReminderText(const TDataImage& image, TDateTime now) {
  if (!CheckSignature(ReadHeader(image))) return QString();
  const uint32_t present = image.RecordsPresent();
  std::optional<uint32_t> first;
  TDateTime earliest = 0;
  for (uint32_t i = 0; i < present; ++i) {
    const TDateTime next = ReadNextTime(image, i);
    if (!IsValidDateTime(next) || next < now || (first && next >= earliest)) continue;
    if (HasRung(ReadRecord(image, i).Mode, next, now)) continue;
    first = i;
    earliest = next;
  }
  if (!first) return QString();
  const int64_t days = int64_t(std::floor(earliest)) - int64_t(std::floor(now));
  const QString time = FormatDateTime(QStringLiteral("hh:nn:ss"), earliest, ProgramFormatSettings());
  const QString day = days == 0   ? QCoreApplication::translate("refresh", "今天")
                      : days == 1 ? QCoreApplication::translate("refresh", "明天")
                                  : FormatDateTime(QStringLiteral("yyyy-mm-dd"), earliest, ProgramFormatSettings());
  const QByteArray title = SlotText(ReadRecord(image, *first).Title);
  return QCoreApplication::translate("refresh", "下一个提醒：") + FromGbk(title) +
         QCoreApplication::translate("refresh", "，") + day + QLatin1Char(' ') + time;
}

std::vector<uint32_t> DamagedRecords(const TDataImage& image) {
  std::vector<uint32_t> damaged;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i)
    if (!IsValidDateTime(ReadNextTime(image, i))) damaged.push_back(i);
  return damaged;
}

TDateTime MoveOn(int32_t mode, TDateTime moment, TDateTime reference) {
  QString dateText, timeText;
  SplitMoment(moment, dateText, timeText);
  TDateTime next = NextOccurrence(mode, dateText, timeText, reference);
  for (int hours = 0; mode == rmHourly && hours < 3 && IsValidDateTime(next) && !WallClockOf(next); ++hours)
    next += 1.0 / 24;
  return next;
}

int64_t TimesDue(const TCaughtUp& caught, TDateTime end) {
  if (caught.Rule) return RuleMomentsIn(*caught.Rule, caught.Due, end);
  return OccurrencesBefore(caught.Mode, caught.Due, end);
}

void MoveRecordOn(TReminderRecord& record, const TRuleBook& rules, TDateTime reference) {
  if (const TRepeatRule* rule = RuleOf(rules, record)) {
    if (const std::optional<TDateTime> next = RuleMomentAfter(*rule, reference)) {
      record.NextTime = *next;
      return;
    }
    record.Mode = rmOnce;
  }
  record.NextTime = MoveOn(record.Mode, record.NextTime, reference);
}

namespace {

// The moment the mode stepped from to reach the moment: one hour, day, week,
// month or year before it.
TDateTime StepBack(int32_t mode, TDateTime moment) {
  int year, month, day;
  DecodeDate(moment, year, month, day);
  const TDateTime time = moment - double(int64_t(moment));
  switch (mode) {
    case rmHourly:
      return moment - 1.0 / 24;
    case rmDaily:
      return moment - 1;
    case rmWeekly:
      return moment - 7;
    case rmMonthly:
      if (--month < 1) {
        month = 12;
        --year;
      }
      break;
    case rmYearly:
      --year;
      break;
    default:
      return moment;
  }
  if (year < 1) return moment;
  return EncodeDate(year, month, std::min(day, DaysInMonth(month, year))) + time;
}

}  // namespace

bool PutRuleRight(TReminderRecord& record, const TRuleBook& rules) {
  const TRepeatRule* rule = RuleOf(rules, record);
  if (!rule || !IsValidDateTime(record.NextTime)) return false;
  const int64_t second = SecondOf(record.NextTime);
  const std::optional<TDateTime> at = RuleMomentFrom(*rule, second);
  if (at && SecondOf(*at) == second) return false;
  MoveRecordOn(record, rules, StepBack(record.Mode, record.NextTime));
  return true;
}

std::vector<TCaughtUp> CatchUp(TDataImage& image, TDateTime reference, const TRuleBook& rules) {
  std::vector<TCaughtUp> moved;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) {
    const TDateTime due = ReadNextTime(image, i);
    // A damaged moment cannot be moved; it stays for a person to see.
    if (!(due < reference) || !IsValidDateTime(due)) continue;
    TReminderRecord record = ReadRecord(image, i);
    // A mode outside 0 to 5 would keep its moment for ever.
    if (!IsKnownMode(record.Mode)) continue;
    const TRepeatRule* rule = RuleOf(rules, record);
    std::optional<TRepeatRule> kept = rule ? std::optional<TRepeatRule>(*rule) : std::nullopt;
    const int32_t mode = record.Mode;
    // One application always lands after the reference.
    MoveRecordOn(record, rules, reference);
    WriteRecord(image, i, record);
    moved.push_back({i, SlotText(record.Title), mode, due, record.NextTime, std::move(kept)});
  }
  return moved;
}

TDataImage RefreshList(TListRows& rows, TListBuffers& buffers, const QString& dataPath, const TClock& clock,
                       bool catchUp, std::optional<TDateTime> reference, std::vector<TCaughtUp>* caughtUp,
                       QString* saveFailure, TRuleBook* rules) {
  TDataImage shown;
  std::optional<TRuleBook> loaded;
  const auto ruleBook = [&]() -> const TRuleBook& {
    if (!loaded) loaded = LoadRules(RuleFilePath(dataPath));
    return *loaded;
  };
  try {
    std::optional<TFileStream> file;
    QString openFailure;
    try {
      file.emplace(dataPath, TFileMode::fmOpenReadWriteExclusive);
    } catch (const EFOpenError& e) {
      if (!saveFailure || !catchUp) throw;
      // Held by a reader, or on a disk we may not write: shown and rung all the same.
      file.emplace(dataPath, TFileMode::fmOpenReadShareRead);
      openFailure = SaveFailureText(dataPath, e);
    }
    TDataImage image = ReadDataImage(*file);
    shown = image;
    buffers.FHeader = ReadHeader(image);
    // A damaged file is shown as it is read and never written.
    if (CheckSignature(buffers.FHeader) && catchUp && !image.LooksDamaged()) {
      const std::vector<TCaughtUp> moved = CatchUp(image, reference ? *reference : clock.Now(), ruleBook());
      if (!moved.empty()) {
        if (!openFailure.isEmpty()) {
          *saveFailure = openFailure;
        } else {
          try {
            SaveDataImage(*file, image);
          } catch (const EPlatformError& e) {
            if (!saveFailure) throw;
            *saveFailure = SaveFailureText(dataPath, e);
          }
        }
        shown = image;
        if (caughtUp) caughtUp->insert(caughtUp->end(), moved.begin(), moved.end());
      }
    }
  } catch (...) {
    // The old rows are gone whatever went wrong.
    rows.Clear();
    throw;
  }
  if (CheckSignature(buffers.FHeader)) {
    rows.ShowRules(ruleBook());
    rows.Show(shown);
  } else
    rows.Clear();
  if (rules) *rules = ruleBook();
  return shown;
}
