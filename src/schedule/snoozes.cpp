// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/snoozes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/gbk.h"

namespace {

const QString kSnoozes = QStringLiteral("snoozes");
const QString kTitle = QStringLiteral("title");
const QString kContent = QStringLiteral("content");
const QString kDue = QStringLiteral("due");
const QString kAt = QStringLiteral("at");

QString MomentText(TDateTime moment) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(moment, year, month, day);
  DecodeTime(moment, hour, minute, second, msec);
  return QStringLiteral("%1-%2-%3 %4:%5:%6")
      .arg(year, 4, 10, QLatin1Char('0'))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'))
      .arg(second, 2, 10, QLatin1Char('0'));
}

std::optional<TDateTime> ParseMoment(const QJsonValue& value) {
  static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2})$"));
  if (!value.isString()) return std::nullopt;
  const QRegularExpressionMatch match = pattern.match(value.toString());
  if (!match.hasMatch()) return std::nullopt;
  const auto field = [&](int i) { return match.capturedView(i).toInt(); };
  try {
    return ComposeDateTime(EncodeDate(field(1), field(2), field(3)), EncodeTime(field(4), field(5), field(6), 0));
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// An entry as the file holds it, or nothing when a field is of the wrong
// kind. Texts may be left out; the moment it rings may not.
std::optional<TSnooze> ParseEntry(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  TSnooze snooze;
  for (const auto& [key, target] : {std::pair{kTitle, &snooze.Title}, std::pair{kContent, &snooze.Content}}) {
    if (!object.contains(key)) continue;
    if (!object.value(key).isString()) return std::nullopt;
    *target = ToGbk(object.value(key).toString());
  }
  const std::optional<TDateTime> at = ParseMoment(object.value(kAt));
  if (!at) return std::nullopt;
  snooze.At = *at;
  snooze.Due = *at;
  if (object.contains(kDue)) {
    const std::optional<TDateTime> due = ParseMoment(object.value(kDue));
    if (!due) return std::nullopt;
    snooze.Due = *due;
  }
  return snooze;
}

}  // namespace

TSnoozeList::TSnoozeList(QString path) : FPath(std::move(path)) {
  Load();
}

void TSnoozeList::Load() {
  FEntries.clear();
  FDamaged = false;
  FRefusal = NotARegularFile(FPath);
  if (!FRefusal.isEmpty() || !FileExists(FPath)) return;
  QByteArray bytes;
  try {
    bytes = LoadFileImage(FPath);
  } catch (const EPlatformError&) {
    FDamaged = true;
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  const QJsonValue list = document.object().value(kSnoozes);
  if (error.error != QJsonParseError::NoError || !document.isObject() || !list.isArray()) {
    FDamaged = true;
    return;
  }
  const QJsonArray entries = list.toArray();
  for (const auto& value : entries) {
    if (const std::optional<TSnooze> snooze = ParseEntry(value))
      Insert(*snooze);
    else
      FDamaged = true;
  }
}

void TSnoozeList::Insert(const TSnooze& snooze) {
  const auto later = std::upper_bound(FEntries.begin(), FEntries.end(), snooze.At,
                                      [](TDateTime at, const TSnooze& entry) { return at < entry.At; });
  FEntries.insert(later, snooze);
}

void TSnoozeList::Changed() {
  if (OnChange) OnChange();
}

void TSnoozeList::Add(const TSnooze& snooze) {
  Add(std::vector<TSnooze>{snooze});
}

void TSnoozeList::Add(const std::vector<TSnooze>& snoozes) {
  for (const TSnooze& snooze : snoozes) Insert(snooze);
  Changed();
  Save();
}

std::vector<TSnooze> TSnoozeList::Due(TDateTime now) const {
  const auto end = std::find_if(FEntries.begin(), FEntries.end(), [now](const TSnooze& s) { return s.At > now; });
  return std::vector<TSnooze>(FEntries.begin(), end);
}

std::vector<TSnooze> TSnoozeList::TakeDue(TDateTime now) {
  std::vector<TSnooze> due = Due(now);
  if (due.empty()) return due;
  FEntries.erase(FEntries.begin(), FEntries.begin() + std::ptrdiff_t(due.size()));
  Changed();
  return due;
}

std::optional<TDateTime> TSnoozeList::NextDue() const {
  if (FEntries.empty()) return std::nullopt;
  return FEntries.front().At;
}

void TSnoozeList::Save() {
  if (FDamaged && FileExists(FPath)) SaveFileImage(BackupPath(), LoadFileImage(FPath));
  QJsonArray list;
  for (const TSnooze& snooze : FEntries) {
    QJsonObject entry;
    entry.insert(kTitle, FromGbk(snooze.Title));
    entry.insert(kContent, FromGbk(snooze.Content));
    entry.insert(kDue, MomentText(snooze.Due));
    entry.insert(kAt, MomentText(snooze.At));
    list.append(entry);
  }
  QJsonObject root;
  root.insert(kSnoozes, list);
  SaveFileImage(FPath, QJsonDocument(root).toJson(QJsonDocument::Indented));
  FDamaged = false;
}

TDateTime SnoozeMoment(TDateTime now, int minutes) {
  return double(SecondOf(now) + int64_t(minutes) * 60) / 86400.0;
}

void RingDueSnoozes(TSnoozeList& snoozes, TAlarmOpener& alarms, TDateTime now) {
  const std::vector<TSnooze> due = snoozes.TakeDue(now);
  if (due.empty()) return;
  for (const TSnooze& snooze : due) alarms.OpenAlarm(snooze.Title, snooze.Content, snooze.Due);
  snoozes.Save();
}
