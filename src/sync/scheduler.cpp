// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/scheduler.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QDateTime>
#include <QNetworkInformation>
#include <QThread>
#include <algorithm>
#include <cerrno>

#include "exchange/actions.h"
#include "store/recordid.h"

namespace {

// How much nicer than the program the thread of a sync or search is.
constexpr int kSyncNice = 10;

}  // namespace

TSyncScheduler::TSyncScheduler(TDataDir dir, const TClock& clock, TExchangeZone zone, QObject* parent, TKeyStore& keys)
    : QObject(parent), FDir(std::move(dir)), FClock(clock), FZone(std::move(zone)), FKeys(keys) {
  FTimer.setSingleShot(true);
  FTimer.setTimerType(Qt::VeryCoarseTimer);
  connect(&FTimer, &QTimer::timeout, this, &TSyncScheduler::SyncNow);
}

TSyncScheduler::~TSyncScheduler() {
  if (FThread) {
    FStop->store(true);
    FStop->notify_all();
    FThread->wait();
    delete FThread;
  }
}

void TSyncScheduler::Start(int firstDelayMs) {
  FStarted = true;
  if (!LoadSyncSettings(FDir.SettingsPath()).Configured()) return;
  FTimer.start(firstDelayMs);
  if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    connect(QNetworkInformation::instance(), &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
              // Back online after a sync that could not reach the server.
              if (reachability == QNetworkInformation::Reachability::Online && !FLast.Ok &&
                  LoadSyncSettings(FDir.SettingsPath()).Configured())
                SyncNow();
            });
}

void TSyncScheduler::SettingsChanged() {
  if (FStarted && !Busy()) Arm();
}

void TSyncScheduler::Arm() {
  const TSyncSettings settings = LoadSyncSettings(FDir.SettingsPath());
  FTimer.stop();
  if (!settings.Configured() || settings.Interval <= 0) return;
  int wait = settings.Interval * 60 * 1000;
  // The server asked to wait longer.
  if (!FLast.Ok && FLast.RetryAfterSeconds * 1000 > wait) wait = std::min(FLast.RetryAfterSeconds, 24 * 3600) * 1000;
  FTimer.start(wait);
}

void TSyncScheduler::Stop() {
  if (!Busy()) return;
  FStop->store(true);
  // Whatever waits on the flag itself (a key store's wait) wakes now.
  FStop->notify_all();
  FAgain = false;
  FStatus = tr("正在停止同步…");
  emit StatusChanged(FStatus);
}

void TSyncScheduler::RunOnThread(std::function<void()> work, std::function<void()> done) {
  FThread = QThread::create([work = std::move(work)] {
    // Thread priorities change nothing for ordinary threads on Linux, a
    // thread's own nice value does: on busy CPUs the tick and the window go
    // first, the sync's hashing and writing of thousands of reminders after.
    const auto self = static_cast<id_t>(::gettid());
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, self);
    if (errno == 0) ::setpriority(PRIO_PROCESS, self, std::min(nice + kSyncNice, 19));
    work();
  });
  connect(FThread, &QThread::finished, this, [this, done = std::move(done)] {
    FThread->deleteLater();
    FThread = nullptr;
    done();
  });
  FThread->start(QThread::LowPriority);
}

void TSyncScheduler::SyncNow() {
  if (Busy()) {
    FAgain = true;
    return;
  }
  FTimer.stop();
  const TSyncSettings settings = LoadSyncSettings(FDir.SettingsPath());
  if (!settings.Configured()) return;
  FStatus = tr("正在同步…");
  emit StatusChanged(FStatus);
  auto report = std::make_shared<TSyncReport>();
  FStop = std::make_shared<std::atomic_bool>(false);
  RunOnThread(
      [report, settings, dir = FDir, zone = FZone, &clock = FClock, &keys = FKeys, limits = FLimits,
       stop = std::shared_ptr<const std::atomic_bool>(FStop)] {
        QString error;
        const QString password = AccountPassword(settings, keys, error, stop.get(), limits.PasswordTimeoutMs);
        if (!error.isEmpty()) {
          report->Stopped = stop->load();
          report->Error = report->Stopped ? StoppedError() : error;
          return;
        }
        const TSyncContext context{dir, clock, zone, RandomId, limits, {}, stop};
        *report = RunSync(context, AccountOf(settings, password));
      },
      [this, report, settings] {
        if (report->Ok && settings.Calendar.isEmpty() && !report->Calendar.isEmpty()) {
          TSyncSettings chosen = LoadSyncSettings(FDir.SettingsPath());
          if (chosen.Url == settings.Url && chosen.Calendar.isEmpty()) {
            chosen.Calendar = report->Calendar;
            try {
              SaveSyncSettings(FDir.SettingsPath(), chosen);
            } catch (const std::exception&) {
              // Found again next time.
            }
          }
        }
        Finish(*report);
      });
}

void TSyncScheduler::Finish(const TSyncReport& report) {
  FLast = report;
  FStatus =
      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")) + QLatin1Char(' ') + report.Summary();
  emit StatusChanged(FStatus);
  emit Synced();
  if (FAgain) {
    FAgain = false;
    SyncNow();
    return;
  }
  Arm();
}

void TSyncScheduler::Discover(const TSyncSettings& settings, const QString& password) {
  if (Busy()) {
    emit Discovered(tr("正在同步，稍后再找"), {}, {});
    return;
  }
  auto found = std::make_shared<TDiscovery>();
  FStop = std::make_shared<std::atomic_bool>(false);
  RunOnThread(
      [found, settings, given = password, &keys = FKeys, limits = FLimits,
       stop = std::shared_ptr<const std::atomic_bool>(FStop)] {
        QString secret = given;
        if (secret.isEmpty() && !settings.User.isEmpty()) {
          QString error;
          secret = AccountPassword(settings, keys, error, stop.get(), limits.PasswordTimeoutMs);
        }
        if (stop->load()) {
          found->Error = StoppedError();
          return;
        }
        const QString refusal = CheckServerUrl(QUrl(settings.Url));
        if (!refusal.isEmpty()) {
          found->Error = refusal;
          return;
        }
        TDavClient client(QUrl(settings.Url), settings.User, secret, settings.Trusted, limits);
        client.Stop = stop;
        *found = DiscoverCalendars(client, QUrl(settings.Url));
      },
      [this, found] {
        QStringList urls, names;
        for (const TCalendarInfo& calendar : found->Calendars) {
          urls << calendar.Url;
          names << calendar.Name;
        }
        emit Discovered(found->Error, urls, names);
        if (FAgain) {
          FAgain = false;
          SyncNow();
        }
      });
}
