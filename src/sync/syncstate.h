// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the last sync agreed with the server, kept in Koravel-sync.json beside
// the data file and saved whole like the other files there:
//
//   {"collection": "https://host/user/koravel/", "token": "<sync token>",
//    "items": {"<UID>": {"href": "/user/koravel/x.ics", "etag": "\"1a\"", "hash": "<32 hex>",
//                        "notice": 10, "rrule": "FREQ=WEEKLY;BYDAY=MO,WE", "start": "2026-06-01 07:30:00"}}}
//
// hash is ReminderHash of the reminder both sides held; empty for an object
// the server keeps that Koravel cannot hold (no alarm, a rule not ours).
// notice and rrule with start, when it had them, are its notice in advance
// and its rule, which tell a change here of those alone. "rules": true says
// that the objects left to the server were judged by a sync that takes
// rules in (see TSyncState::RulesRead).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>

#include "calendar/repeatrule.h"

struct TSyncEntry {
  QString Href;  // the path, decoded
  QByteArray Etag;
  QByteArray Hash;
  int32_t Notice = 0;
  TRepeatRule Rule;  // an empty text for none
  bool Foreign() const { return Hash.isEmpty(); }
  bool operator==(const TSyncEntry& other) const {
    return Href == other.Href && Etag == other.Etag && Hash == other.Hash && Notice == other.Notice &&
           Rule.Text == other.Rule.Text && SecondOf(Rule.Start) == SecondOf(other.Rule.Start);
  }
};

struct TSyncState {
  QString Collection;
  QString Token;
  std::map<QString, TSyncEntry> Items;  // by UID
  // False in a state saved before the sync took rules in: its objects left
  // to the server may hold a rule it takes now, and are read once more.
  bool RulesRead = true;
  bool operator==(const TSyncState&) const = default;
};

TSyncState LoadSyncState(const QString& path);
void SaveSyncState(const QString& path, const TSyncState& state);
