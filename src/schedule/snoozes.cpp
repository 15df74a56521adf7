// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/snoozes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "platform/logging.h"

namespace {

const QString kSnoozes = QStringLiteral("snoozes");
const QString kTitle = QStringLiteral("title");
const QString kContent = QStringLiteral("content");
const QString kDue = QStringLiteral("due");
const QString kAt = QStringLiteral("at");

// Thousands of snoozes with the longest texts stay well under this. A larger
// file is no list of ours, and parsing it would take many times its size in
// memory, so it is neither read nor copied: a save moves it aside whole.
constexpr int64_t kMaxFileBytes = int64_t{8} << 20;

bool TooLarge(const QString& path) {
  const std::optional<TFileStamp> stamp = FileStampOf(path);
  return stamp && stamp->Size > kMaxFileBytes;
}

std::optional<TDateTime> ParseMoment(const QJsonValue& value) {
  if (!value.isString()) return std::nullopt;
  return ParseMomentText(value.toString());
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
  if (TooLarge(FPath)) {
    FRefusal =
        QCoreApplication::translate("snoozes", "这个文件太大（%1 字节），不是稍后提醒的列表，Koravel 没有读取它：\n%2")
            .arg(FileStampOf(FPath)->Size)
            .arg(QDir::toNativeSeparators(FPath));
    qCDebug(lcAlarm) << "snooze file too large, none kept:" << FPath;
    FDamaged = true;
    return;
  }
  QByteArray bytes;
  try {
    bytes = LoadFileImage(FPath);
  } catch (const EPlatformError& e) {
    qCDebug(lcAlarm) << "snooze file cannot be read, none kept:" << FPath << e.Message();
    FDamaged = true;
    return;
  }
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  const QJsonValue list = document.object().value(kSnoozes);
  if (error.error != QJsonParseError::NoError || !document.isObject() || !list.isArray()) {
    qCDebug(lcAlarm) << "snooze file damaged, none kept:" << FPath;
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
  if (FDamaged) qCDebug(lcAlarm) << "snooze file damaged, the entries that can be read kept:" << FPath;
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
  if (FDamaged && FileExists(FPath)) {
    if (!TooLarge(FPath))
      SaveFileImage(BackupPath(), LoadFileImage(FPath));
    else if (std::rename(QFile::encodeName(FPath).constData(), QFile::encodeName(BackupPath()).constData()) != 0)
      throw EFCreateError(BackupPath(), errno);
  }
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
  return double(SecondOf(now) + int64_t(minutes) * 60) / double(kSecondsPerDay);
}

void RingDueSnoozes(TSnoozeList& snoozes, TAlarmOpener& alarms, TDateTime now) {
  const std::vector<TSnooze> due = snoozes.TakeDue(now);
  if (due.empty()) return;
  for (const TSnooze& snooze : due) alarms.OpenAlarm(snooze.Title, snooze.Content, snooze.Due);
  snoozes.Save();
}
