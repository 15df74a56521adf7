// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the last sync agreed with the server, kept in Koravel-sync.json beside
// the data file and saved whole like the other files there:
//
//   {"collection": "https://host/user/koravel/", "fingerprint": "<16 hex>", "rules": true,
//    "steady_from": "2026-06-01 09:00:00", "steady_until": "2026-06-02 07:29:58", "token": "<sync token>",
//    "items": {"<UID>": {"href": "/user/koravel/x.ics", "etag": "\"1a\"", "hash": "<32 hex>",
//                        "notice": 10, "rrule": "FREQ=WEEKLY;BYDAY=MO,WE", "start": "2026-06-01 07:30:00"}}}
//
// hash is ReminderHash of the reminder both sides held; empty for an object
// the server keeps that Koravel cannot hold (no alarm, a rule not ours).
// notice and rrule with start, when it had them, are its notice in advance
// and its rule, which tell a change here of those alone. "rules": true says
// that the objects left to the server were judged by a sync that takes
// rules in (see TSyncState::RulesRead). Everything but the items comes
// first, so that a sync can read that head alone (LoadSyncHead).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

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
  // The local files this state was agreed with (LocalFingerprint; empty:
  // none known), and the whole seconds [SteadyFrom, SteadyUntil) in which
  // their reminders hash as they did then (see HashSteadyUntil): while both
  // hold and the server lists no change since Token, a sync has nothing to do.
  QByteArray Fingerprint{};
  int64_t SteadyFrom = 0;
  int64_t SteadyUntil = 0;
  bool operator==(const TSyncState&) const = default;
};

TSyncState LoadSyncState(const QString& path);
// The state without its items, from the head of the file alone: all but the
// items when the file has the shape SaveSyncState writes, and no Fingerprint
// otherwise (then only the whole reading tells).
TSyncState LoadSyncHead(const QString& path);
void SaveSyncState(const QString& path, const TSyncState& state);

// One digest of the bytes of the local files a sync reads: the data file,
// the rule file and the UID file (nothing: missing). 16 hex digits.
QByteArray LocalFingerprint(const std::optional<QByteArray>& data, const std::optional<QByteArray>& rules,
                            const std::optional<QByteArray>& uids);
