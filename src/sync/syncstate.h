// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the last sync agreed with the server, kept in Koravel-sync.json beside
// the data file and saved whole like the other files there:
//
//   {"collection": "https://host/user/koravel/", "token": "<sync token>",
//    "items": {"<UID>": {"href": "/user/koravel/x.ics", "etag": "\"1a\"", "hash": "<32 hex>",
//                        "notice": 10}}}
//
// hash is ReminderHash of the reminder both sides held; empty for an object
// the server keeps that Koravel cannot hold (no alarm, a rule not ours).
// notice, when it had one, is its notice in advance, which tells a change
// here of the notice alone.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

struct TSyncEntry {
  QString Href;  // the path, decoded
  QByteArray Etag;
  QByteArray Hash;
  int32_t Notice = 0;
  bool Foreign() const { return Hash.isEmpty(); }
  bool operator==(const TSyncEntry&) const = default;
};

struct TSyncState {
  QString Collection;
  QString Token;
  std::map<QString, TSyncEntry> Items;  // by UID
  bool operator==(const TSyncState&) const = default;
};

TSyncState LoadSyncState(const QString& path);
void SaveSyncState(const QString& path, const TSyncState& state);
