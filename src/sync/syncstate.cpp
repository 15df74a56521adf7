// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/syncstate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

#include "platform/filestream.h"

TSyncState LoadSyncState(const QString& path) {
  TSyncState state;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return state;
  const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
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
