// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When the program syncs: a few seconds after the start, then every Interval
// minutes, when the network comes back (QNetworkInformation) and on
// "立即同步". Each sync runs on a thread of its own, so neither the alarm tick
// nor the window ever waits for the server; the data file's lock is taken
// there only for the short read and write steps of the sync itself. Between
// syncs one timer is armed, for the next one: an idle program wakes no more
// often for it.

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>

#include "sync/account.h"
#include "sync/sync.h"

class QThread;

class TSyncScheduler : public QObject {
  Q_OBJECT

 public:
  // keys: where the account's password is kept.
  TSyncScheduler(TDataDir dir, const TClock& clock, TExchangeZone zone, QObject* parent = nullptr,
                 TKeyStore& keys = SystemKeyStore());
  // Stops a running sync (its request on the way is abandoned) and waits
  // for it: quitting never waits for the server.
  ~TSyncScheduler() override;
  TSyncScheduler(const TSyncScheduler&) = delete;
  TSyncScheduler& operator=(const TSyncScheduler&) = delete;

  // Syncs after firstDelayMs, then every Interval minutes; follows the network.
  void Start(int firstDelayMs);
  void SyncNow();
  // Stops the running sync or search at once; Synced follows as it ends,
  // with what was done kept.
  void Stop();
  bool Stopping() const { return Busy() && FStop->load(); }
  // The settings changed: the next sync is armed from now.
  void SettingsChanged();
  bool Busy() const { return FThread != nullptr; }
  // The status line: the last sync's time and outcome, or that one runs.
  const QString& Status() const { return FStatus; }
  const TSyncReport& LastReport() const { return FLast; }
  TKeyStore& Keys() const { return FKeys; }
  // The limits of each request (the tests shorten or lengthen them).
  void SetLimits(const TDavLimits& limits) { FLimits = limits; }

  // Finds the calendars of an account (for the settings dialog) on a thread
  // of its own; Discovered says what came of it.
  void Discover(const TSyncSettings& settings, const QString& password);

 signals:
  void StatusChanged(const QString& status);
  // After each sync, in the thread of the scheduler.
  void Synced();
  void Discovered(const QString& error, const QStringList& urls, const QStringList& names);

 private:
  void Arm();
  void RunOnThread(std::function<void()> work, std::function<void()> done);
  void Finish(const TSyncReport& report);

  TDataDir FDir;
  const TClock& FClock;
  TExchangeZone FZone;
  TKeyStore& FKeys;
  TDavLimits FLimits;
  QTimer FTimer;
  QThread* FThread = nullptr;
  // The stop of the running thread's work; a new one for each.
  std::shared_ptr<std::atomic_bool> FStop = std::make_shared<std::atomic_bool>(false);
  bool FAgain = false;  // asked while one ran: once more when it ends
  bool FStarted = false;
  QString FStatus;
  TSyncReport FLast;
};
