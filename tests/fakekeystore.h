// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A key store of the tests: entries in memory, or every call failing as a
// desktop without a store fails.

#include <QString>
#include <atomic>
#include <functional>
#include <map>

#include "sync/account.h"

class TFakeKeyStore : public TKeyStore {
 public:
  std::map<QString, QString> Entries;
  TResult Failure = TResult::Ok;  // when not Ok, what every call answers
  QString Detail;                 // the store's words with it
  int Reads = 0;
  int Writes = 0;
  // Called at the start of each read with its stop (a store that keeps the caller waiting).
  std::function<void(const std::atomic_bool* stop)> OnRead;

  TResult Read(const QString& key, QString& password, QString& detail, const std::atomic_bool* stop) override {
    ++Reads;
    if (OnRead) OnRead(stop);
    if (Failure != TResult::Ok) {
      detail = Detail;
      return Failure;
    }
    const auto found = Entries.find(key);
    if (found == Entries.end()) return TResult::Missing;
    password = found->second;
    return TResult::Ok;
  }
  TResult Write(const QString& key, const QString& password, QString& detail) override {
    ++Writes;
    if (Failure != TResult::Ok) {
      detail = Detail;
      return Failure;
    }
    Entries[key] = password;
    return TResult::Ok;
  }
};
