// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rulebook.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <list>
#include <optional>
#include <utility>

#include "platform/jsonscan.h"
#include "platform/logging.h"
#include "store/recordid.h"

namespace {

const QString kRule = QStringLiteral("rrule");
const QString kStart = QStringLiteral("start");
const QString kMode = QStringLiteral("mode");
const QString kSet = QStringLiteral("set");
const QString kNotice = QStringLiteral("notice");

using TEntry = TRuleFileReading::TEntry;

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

// A rule file in the plain shape SaveRules writes, read straight from its
// bytes: a file of ten thousand rules costs a JSON document many times what
// reading the data file does. Ids to objects of the five known fields,
// strings of printable ASCII without escapes, small whole numbers; anything
// else, and any entry that would not hold, makes it give up (false), and the
// JSON document reads the file as it always has.
class TPlainRuleReader {
 public:
  explicit TPlainRuleReader(QByteArrayView bytes) : FScan(bytes) {}

  // The entries into entries, their rule texts each once into texts.
  bool Read(std::vector<TEntry>& entries, std::list<QByteArray>& texts, TRuleVerdicts& verdicts) {
    if (!FScan.Skip('{')) return false;
    bool inOrder = true;
    if (!FScan.Skip('}')) {
      do {
        QByteArrayView key;
        TEntry entry;
        if (!FScan.String(key) || key.size() != 16 || !FScan.Skip(':') || !Entry(entry, texts, verdicts))
          return false;
        entry.Id = IdOf(key);
        if (entry.Id == 0) return false;
        inOrder = inOrder && (entries.empty() || entries.back().Id < entry.Id);
        entries.push_back(entry);
      } while (FScan.Skip(','));
      if (!FScan.Skip('}')) return false;
    }
    // Saved ids come in order; others are looked at for one given twice.
    if (!inOrder) {
      std::vector<uint64_t> ids;
      ids.reserve(entries.size());
      for (const TEntry& entry : entries) ids.push_back(entry.Id);
      std::sort(ids.begin(), ids.end());
      if (std::adjacent_find(ids.begin(), ids.end()) != ids.end()) return false;
    }
    return FScan.AtEnd();
  }

 private:
  // 1 rrule, 2 start, 4 mode, 8 set, 16 notice, 0 another name.
  static unsigned FieldOf(QByteArrayView name) {
    const char* const at = name.data();
    switch (name.size()) {
      case 3: return std::memcmp(at, "set", 3) == 0 ? 8U : 0U;
      case 4: return std::memcmp(at, "mode", 4) == 0 ? 4U : 0U;
      case 5: return std::memcmp(at, "rrule", 5) == 0 ? 1U : std::memcmp(at, "start", 5) == 0 ? 2U : 0U;
      case 6: return std::memcmp(at, "notice", 6) == 0 ? 16U : 0U;
      default: return 0U;
    }
  }
  static uint64_t IdOf(QByteArrayView key) {
    uint64_t id = 0;
    for (const char c : key) {
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) return 0;
      id = id << 4 | uint64_t(digit);
    }
    return id;
  }
  bool Entry(TEntry& entry, std::list<QByteArray>& texts, TRuleVerdicts& verdicts) {
    if (!FScan.Skip('{')) return false;
    QByteArrayView rule, start, set;
    int32_t mode = -1, notice = 0;
    unsigned seen = 0;
    if (!FScan.Skip('}')) {
      do {
        QByteArrayView name;
        if (!FScan.String(name) || !FScan.Skip(':')) return false;
        const unsigned field = FieldOf(name);
        // An unknown or repeated field is the general reading's to judge.
        if (field == 0 || (seen & field) != 0) return false;
        seen |= field;
        const bool read = field == 1U   ? FScan.String(rule)
                          : field == 2U ? FScan.String(start)
                          : field == 4U ? FScan.Number(mode)
                          : field == 8U ? FScan.String(set)
                                        : FScan.Number(notice);
        if (!read) return false;
      } while (FScan.Skip(','));
      if (!FScan.Skip('}')) return false;
    }
    // The checks of ParseEntry; an entry they refuse is left to it.
    const std::optional<TDateTime> moment = ParseMomentText(start);
    if (!IsKnownMode(mode) || set.isEmpty()) return false;
    if (!rule.isEmpty()) {
      if (!moment) return false;
      // Most entries share a few rules: each text is judged and kept once.
      if (!FLastRule || rule != *FLastRule) {
        const auto known = FTextIndex.constFind(rule.toByteArray());
        if (known != FTextIndex.cend()) {
          FLastRule = *known;
        } else {
          const QByteArray text = rule.toByteArray();
          if (!RuleKept(text, verdicts)) return false;
          FLastRule = &texts.emplace_back(text);
          FTextIndex.insert(text, FLastRule);
        }
      }
      entry.RuleText = FLastRule;
    }
    entry.Mode = mode;
    entry.SetTime = set;
    entry.NoticeMinutes = notice;
    entry.Start = moment ? *moment : 0;
    return true;
  }

  TJsonScanner FScan;
  const QByteArray* FLastRule = nullptr;
  QHash<QByteArray, const QByteArray*> FTextIndex;
};

// The file's bytes; none when it is missing or cannot be read.
QByteArray RuleFileBytes(const QString& path) {
  if (!NotARegularFile(path).isEmpty() || !QFileInfo::exists(path)) return {};
  try {
    return LoadFileImage(path);
  } catch (const EPlatformError& e) {
    qCDebug(lcStore) << "rule file cannot be read, reminders keep their modes:" << path << e.Message();
    return {};
  }
}

// The file as the JSON document reads it, entry by entry: what the plain
// reading leaves to it.
TRuleBook RulesFromDocument(const QByteArray& bytes, TRuleVerdicts& verdicts) {
  TRuleBook rules;
  const QJsonObject object = QJsonDocument::fromJson(bytes).object();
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

}  // namespace

QString RuleFilePath(const QString& dataPath) {
  return QFileInfo(dataPath).dir().filePath(QStringLiteral("Koravel-rules.json"));
}

TRuleBook LoadRules(const QString& path) {
  const QByteArray bytes = RuleFileBytes(path);
  if (bytes.isEmpty()) return {};
  TRuleVerdicts verdicts;
  std::vector<TEntry> entries;
  std::list<QByteArray> texts;
  if (!TPlainRuleReader(bytes).Read(entries, texts, verdicts)) return RulesFromDocument(bytes, verdicts);
  TRuleBook rules;
  for (const TEntry& e : entries)
    rules.emplace_hint(rules.end(), e.Id,
                       TRuleEntry{{e.RuleText ? *e.RuleText : QByteArray(), e.Start}, e.Mode, e.SetTime.toByteArray(),
                                  e.NoticeMinutes});
  return rules;
}

TRuleFileReading::TRuleFileReading(const QString& path) : FBytes(RuleFileBytes(path)) {
  if (FBytes.isEmpty()) return;
  TRuleVerdicts verdicts;
  if (TPlainRuleReader(FBytes).Read(FEntries, FTexts, verdicts)) return;
  FEntries.clear();
  FBook = RulesFromDocument(FBytes, verdicts);
  FEntries.reserve(FBook.size());
  for (const auto& [id, entry] : FBook)
    FEntries.push_back({id, entry.Rule.Text.isEmpty() ? nullptr : &entry.Rule.Text, entry.Rule.Start, entry.Mode,
                        entry.SetTime, entry.NoticeMinutes});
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
