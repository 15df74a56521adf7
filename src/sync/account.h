// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sync account: the settings of group [Sync] in Koravel.ini, and where
// its password comes from. The password is never in the file and never in a
// log: it is the first line a command prints (PasswordCommand, run without a
// shell, as calendar command-line tools do), or it lives in the desktop's key
// store (QtKeychain: Secret Service or KWallet).
//
//   [Sync]
//   Url=https://cloud.example.com/     ; the server as the person gave it
//   User=anna
//   Calendar=https://cloud.example.com/remote.php/dav/calendars/anna/koravel/
//   Interval=15                        ; minutes; 0: only at start and on 立即同步
//   PasswordCommand=pass show dav/anna ; optional
//   Trusted=AB:CD:...                  ; certificates trusted for this server

#include <QString>
#include <QStringList>
#include <atomic>

#include "exchange/actions.h"
#include "sync/sync.h"

struct TSyncSettings {
  static constexpr int kDefaultInterval = 15;
  static constexpr int kMaxInterval = 24 * 60;
  QString Url;
  QString User;
  QString Calendar;
  int Interval = kDefaultInterval;
  QString PasswordCommand;
  QStringList Trusted;
  bool Configured() const { return !Url.isEmpty(); }
  bool operator==(const TSyncSettings&) const = default;
};

TSyncSettings LoadSyncSettings(const QString& iniPath);
// Writes group [Sync] only; the other groups stay as they are. Raises the
// platform's file error when the file cannot be written.
void SaveSyncSettings(const QString& iniPath, const TSyncSettings& settings);

// The password of the command's first line of output; error says why not.
// The command is split like a shell would split it, and run without one.
// stop, set from another thread, kills the command at once (error: StoppedError()).
QString RunPasswordCommand(const QString& command, QString& error, int timeoutMs = 10000,
                           const std::atomic_bool* stop = nullptr);

// The desktop's key store (QtKeychain: Secret Service or KWallet) behind a
// seam, so that the account's logic is tried without a desktop session.
class TKeyStore {
 public:
  enum class TResult { Ok, Missing, NoAnswer, Unavailable };
  TKeyStore() = default;
  virtual ~TKeyStore() = default;
  TKeyStore(const TKeyStore&) = delete;
  TKeyStore& operator=(const TKeyStore&) = delete;
  // detail: the store's own words when it is unavailable. stop (may be
  // null), set from another thread, abandons the wait: NoAnswer at once.
  virtual TResult Read(const QString& key, QString& password, QString& detail, const std::atomic_bool* stop) = 0;
  virtual TResult Write(const QString& key, const QString& password, QString& detail) = 0;
};
// The desktop's; usable from any thread (each call is a job of its own).
TKeyStore& SystemKeyStore();

// The entry of this account in the key store (service "Koravel", key user@host).
QString StoredPasswordKey(const TSyncSettings& settings);
QString ReadStoredPassword(TKeyStore& store, const QString& key, QString& error);
bool WriteStoredPassword(TKeyStore& store, const QString& key, const QString& password, QString& error);

// The password of the account: from its command, else the key store; empty
// with error set when neither gives one. No user: no password. stop, set
// from another thread, ends the command or the store's wait at once.
QString AccountPassword(const TSyncSettings& settings, TKeyStore& store, QString& error,
                        const std::atomic_bool* stop = nullptr, int commandTimeoutMs = 10000);

TSyncAccount AccountOf(const TSyncSettings& settings, const QString& password);

// koravel --sync: one sync with the configured account. Saves the calendar
// it found or made. 0 done, 1 an error (the message on standard error).
TActionResult SyncAction(const TExchangeContext& context);
