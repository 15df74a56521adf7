// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncstate.h"

#include <QByteArrayView>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "platform/datetime.h"
#include "platform/filestream.h"
#include "platform/jsonscan.h"

namespace {

// Koravel-sync.json in the shape SaveSyncState writes, read straight from its
// bytes: for ten thousand reminders the JSON document cost more than the rest
// of a sync that found nothing changed. Strings of printable ASCII whose only
// escapes are \" \\ and \/, UIDs in the order the writer puts them (which
// also rules out a UID twice), small whole numbers, true and false, each
// field once; anything else makes it give up (false), and the JSON document
// reads the file as it always has.
class TPlainStateReader {
 public:
  explicit TPlainStateReader(QByteArrayView bytes) : FScan(bytes, TJsonScanner::TEscapes::Undone) {}

  bool Read(TSyncState& state) {
    if (!FScan.Skip('{')) return false;
    // As the JSON reading: a state without "rules" came before rules were synced.
    state.RulesRead = false;
    unsigned seen = 0;
    if (!FScan.Skip('}')) {
      do {
        QByteArrayView name;
        if (!FScan.String(name) || !FScan.Skip(':')) return false;
        const unsigned field = name == "collection" ? 1U
                               : name == "token"    ? 2U
                               : name == "items"    ? 4U
                               : name == "rules"    ? 8U
                                                    : 0U;
        if (field == 0 || (seen & field) != 0) return false;
        seen |= field;
        QByteArrayView text;
        if (field == 4U) {
          if (!Items(state)) return false;
        } else if (field == 8U) {
          if (!FScan.Bool(state.RulesRead)) return false;
        } else if (!FScan.String(text)) {
          return false;
        } else {
          (field == 1U ? state.Collection : state.Token) = QString::fromLatin1(text);
        }
      } while (FScan.Skip(','));
      if (!FScan.Skip('}')) return false;
    }
    return FScan.AtEnd();
  }

 private:
  bool Items(TSyncState& state) {
    if (!FScan.Skip('{')) return false;
    if (FScan.Skip('}')) return true;
    QByteArray last;
    bool first = true;
    do {
      QByteArrayView uid;
      if (!FScan.String(uid) || !FScan.Skip(':') || (!first && !(QByteArrayView(last) < uid))) return false;
      first = false;
      last = uid.toByteArray();
      TSyncEntry entry;
      if (!Entry(entry)) return false;
      if (!entry.Href.isEmpty())
        state.Items.emplace_hint(state.Items.end(), QString::fromLatin1(last), std::move(entry));
    } while (FScan.Skip(','));
    return FScan.Skip('}');
  }
  bool Entry(TSyncEntry& entry) {
    if (!FScan.Skip('{')) return false;
    if (FScan.Skip('}')) return true;
    unsigned seen = 0;
    QByteArray rule;
    std::optional<TDateTime> start;
    do {
      QByteArrayView name;
      if (!FScan.String(name) || !FScan.Skip(':')) return false;
      const unsigned field = name == "href"     ? 1U
                             : name == "etag"   ? 2U
                             : name == "hash"   ? 4U
                             : name == "notice" ? 8U
                             : name == "rrule"  ? 16U
                             : name == "start"  ? 32U
                                                : 0U;
      if (field == 0 || (seen & field) != 0) return false;
      seen |= field;
      QByteArrayView text;
      if (field == 8U) {
        if (!FScan.Number(entry.Notice)) return false;
      } else if (!FScan.String(text)) {
        return false;
      } else if (field == 1U) {
        entry.Href = QString::fromLatin1(text);
      } else if (field == 16U) {
        rule = text.toByteArray();
      } else if (field == 32U) {
        start = ParseMomentText(text);
      } else {
        (field == 2U ? entry.Etag : entry.Hash) = text.toByteArray();
      }
    } while (FScan.Skip(','));
    // A rule without its start is none, as the JSON reading takes it.
    if (!rule.isEmpty() && start) entry.Rule = {rule, *start};
    return FScan.Skip('}');
  }

  TJsonScanner FScan;
};

}  // namespace

TSyncState LoadSyncState(const QString& path) {
  TSyncState state;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return state;
  const QByteArray bytes = file.readAll();
  if (TPlainStateReader(bytes).Read(state)) return state;
  state = TSyncState();
  const QJsonObject root = QJsonDocument::fromJson(bytes).object();
  state.Collection = root.value(QLatin1String("collection")).toString();
  state.Token = root.value(QLatin1String("token")).toString();
  state.RulesRead = root.value(QLatin1String("rules")).toBool(false);
  const QJsonObject items = root.value(QLatin1String("items")).toObject();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QJsonObject item = it.value().toObject();
    TSyncEntry entry;
    entry.Href = item.value(QLatin1String("href")).toString();
    entry.Etag = item.value(QLatin1String("etag")).toString().toUtf8();
    entry.Hash = item.value(QLatin1String("hash")).toString().toLatin1();
    entry.Notice = item.value(QLatin1String("notice")).toInt();
    const QByteArray rule = item.value(QLatin1String("rrule")).toString().toLatin1();
    const std::optional<TDateTime> start = ParseMomentText(item.value(QLatin1String("start")).toString());
    // A rule without its start is none: the next sync sees the reminder changed.
    if (!rule.isEmpty() && start) entry.Rule = {rule, *start};
    if (!entry.Href.isEmpty()) state.Items.emplace(it.key(), entry);
  }
  return state;
}

void SaveSyncState(const QString& path, const TSyncState& state) {
  QJsonObject items;
  for (const auto& [uid, entry] : state.Items) {
    QJsonObject item;
    item.insert(QLatin1String("href"), entry.Href);
    item.insert(QLatin1String("etag"), QString::fromUtf8(entry.Etag));
    item.insert(QLatin1String("hash"), QString::fromLatin1(entry.Hash));
    if (entry.Notice > 0) item.insert(QLatin1String("notice"), entry.Notice);
    if (!entry.Rule.Text.isEmpty()) {
      item.insert(QLatin1String("rrule"), QString::fromLatin1(entry.Rule.Text));
      item.insert(QLatin1String("start"), MomentText(entry.Rule.Start));
    }
    items.insert(uid, item);
  }
  QJsonObject root;
  root.insert(QLatin1String("collection"), state.Collection);
  root.insert(QLatin1String("token"), state.Token);
  root.insert(QLatin1String("items"), items);
  if (state.RulesRead) root.insert(QLatin1String("rules"), true);
  SaveFileImage(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
}
