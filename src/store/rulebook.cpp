// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rulebook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "platform/logging.h"
#include "store/recordid.h"

namespace {

const QString kRule = QStringLiteral("rrule");
const QString kStart = QStringLiteral("start");
const QString kMode = QStringLiteral("mode");
const QString kSet = QStringLiteral("set");
const QString kNotice = QStringLiteral("notice");

// Whether each rule text seen so far is one we keep: a book holds few
// distinct rules, and libical reads each of them once.
using TRuleVerdicts = QHash<QByteArray, bool>;

bool RuleKept(const QByteArray& text, TRuleVerdicts& verdicts) {
  const auto found = verdicts.constFind(text);
  if (found != verdicts.cend()) return *found;
  const bool kept = RuleProblem(text).isEmpty();
  verdicts.insert(text, kept);
  return kept;
}

std::optional<TRuleEntry> ParseEntry(const QJsonValue& value, TRuleVerdicts& verdicts) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  TRuleEntry entry;
  entry.Rule.Text = object.value(kRule).toString().toLatin1();
  const std::optional<TDateTime> start = ParseMomentText(object.value(kStart).toString());
  const int mode = object.value(kMode).toInt(-1);
  entry.SetTime = object.value(kSet).toString().toLatin1();
  entry.NoticeMinutes = object.value(kNotice).toInt(0);
  if (!IsKnownMode(mode) || entry.SetTime.isEmpty() || entry.NoticeMinutes < 0) return std::nullopt;
  if (!entry.Rule.Text.isEmpty() && (!start || !RuleKept(entry.Rule.Text, verdicts))) return std::nullopt;
  entry.Mode = mode;
  entry.Rule.Start = start ? *start : 0;
  return entry;
}

}  // namespace

QString RuleFilePath(const QString& dataPath) {
  return QFileInfo(dataPath).dir().filePath(QStringLiteral("Koravel-rules.json"));
}

TRuleBook LoadRules(const QString& path) {
  TRuleBook rules;
  if (!NotARegularFile(path).isEmpty() || !QFileInfo::exists(path)) return rules;
  QByteArray bytes;
  try {
    bytes = LoadFileImage(path);
  } catch (const EPlatformError& e) {
    qCDebug(lcStore) << "rule file cannot be read, reminders keep their modes:" << path << e.Message();
    return rules;
  }
  const QJsonObject object = QJsonDocument::fromJson(bytes).object();
  TRuleVerdicts verdicts;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const uint64_t id = ParseIdText(it.key());
    const std::optional<TRuleEntry> entry = ParseEntry(it.value(), verdicts);
    if (id != 0 && entry)
      rules[id] = *entry;
    else
      qCDebug(lcStore) << "rule entry damaged, its reminder keeps its mode:" << it.key();
  }
  return rules;
}

void SaveRules(const QString& path, const TRuleBook& rules) {
  if (rules.empty()) {
    if (QFileInfo::exists(path) && !QFile::remove(path))
      throw EPlatformError(QCoreApplication::translate("rulebook", "无法删除 %1").arg(path));
    return;
  }
  QJsonObject object;
  for (const auto& [id, entry] : rules) {
    QJsonObject value;
    if (!entry.Rule.Text.isEmpty()) {
      value.insert(kRule, QString::fromLatin1(entry.Rule.Text));
      value.insert(kStart, MomentText(entry.Rule.Start));
    }
    value.insert(kMode, entry.Mode);
    value.insert(kSet, QString::fromLatin1(entry.SetTime));
    if (entry.NoticeMinutes > 0) value.insert(kNotice, entry.NoticeMinutes);
    object.insert(IdText(id), value);
  }
  SaveFileImage(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

const TRuleEntry* EntryOf(const TRuleBook& rules, const TReminderRecord& record) {
  if (rules.empty()) return nullptr;
  const uint64_t id = RecordId(record);
  if (id == 0) return nullptr;
  const auto found = rules.find(id);
  if (found == rules.end()) return nullptr;
  const TRuleEntry& entry = found->second;
  if (entry.Mode != record.Mode || SlotView(record.SetTime) != entry.SetTime) return nullptr;
  return &entry;
}

const TRepeatRule* RuleOf(const TRuleBook& rules, const TReminderRecord& record) {
  const TRuleEntry* entry = EntryOf(rules, record);
  return entry && !entry->Rule.Text.isEmpty() ? &entry->Rule : nullptr;
}

TRuleBook KeptRules(const TRuleBook& rules, const TDataImage& image) {
  TRuleBook kept;
  if (rules.empty()) return kept;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord record = ReadRecord(image, i);
    if (const TRuleEntry* entry = EntryOf(rules, record)) kept.emplace(RecordId(record), *entry);
  }
  return kept;
}

TRuleEntry EntryFor(const TRepeatRule& rule, const TReminderRecord& record, int32_t noticeMinutes) {
  TRuleEntry entry;
  entry.Rule = rule;
  entry.Mode = rule.Text.isEmpty() ? record.Mode : NearestMode(rule.Text);
  entry.SetTime = SlotText(record.SetTime);
  entry.NoticeMinutes = noticeMinutes;
  return entry;
}
