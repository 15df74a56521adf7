// SPDX-License-Identifier: GPL-3.0-or-later
// The account's settings, its password and `koravel --sync` of the real
// program against Radicale.
#include "sync/account.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <map>

#include "fakekeystore.h"
#include "faultproxy.h"
#include "sync/scheduler.h"
#include "sync/syncstate.h"
#include "synctest.h"

namespace {

TEST(SyncSettings, GroupSyncRoundTripsAndLeavesTheOthers) {
  TTempDataDir dir;
  const QString ini = dir.Dir().SettingsPath();
  WriteAll(ini, "[Sound]\nOn=false\n[Snooze]\nMinutes=7\n");
  TSyncSettings settings;
  settings.Url = QStringLiteral("https://dav.example.com/");
  settings.User = QStringLiteral("anna");
  settings.Calendar = QStringLiteral("https://dav.example.com/anna/koravel/");
  settings.Interval = 30;
  settings.PasswordCommand = QStringLiteral("pass show dav");
  settings.Trusted = {QStringLiteral("AB:CD")};
  SaveSyncSettings(ini, settings);
  EXPECT_EQ(LoadSyncSettings(ini), settings);
  QSettings read(ini, QSettings::IniFormat);
  EXPECT_EQ(read.value(QStringLiteral("Snooze/Minutes")).toInt(), 7);
  EXPECT_FALSE(read.value(QStringLiteral("Sound/On")).toBool());
}

TEST(SyncSettings, ValuesThatCannotBeReadGiveTheDefaults) {
  TTempDataDir dir;
  const QString ini = dir.Dir().SettingsPath();
  for (const char* interval : {"-5", "abc", "100000"}) {
    WriteAll(ini, QByteArray("[Sync]\nUrl=https://x/\nInterval=") + interval + "\n");
    EXPECT_EQ(LoadSyncSettings(ini).Interval, TSyncSettings::kDefaultInterval) << interval;
  }
  EXPECT_FALSE(LoadSyncSettings(dir.Path(QStringLiteral("none.ini"))).Configured());
}

TEST(SyncPassword, TheCommandRunsWithoutAShellAndGivesItsFirstLine) {
  QString error;
  // No shell: "$HOME" reaches echo as it is written.
  EXPECT_EQ(RunPasswordCommand(QStringLiteral("echo \"$HOME\" x"), error), QStringLiteral("$HOME x"));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(RunPasswordCommand(QStringLiteral("printf \"one\\r\\ntwo\\n\""), error), QStringLiteral("one"));
  struct TCase {
    const char* Command;
    const char* Error;
  } failures[] = {{"", "取密码的命令是空的"},
                  {"/nonexistent/pw", "无法运行取密码的命令“/nonexistent/pw”"},
                  {"false", "取密码的命令“false”失败（退出码 1）"},
                  {"true", "取密码的命令“true”没有输出密码"}};
  for (const TCase& c : failures) {
    error.clear();
    EXPECT_TRUE(RunPasswordCommand(QString::fromUtf8(c.Command), error).isEmpty()) << c.Command;
    EXPECT_EQ(error, QString::fromUtf8(c.Error));
  }
}

struct TRun {
  int Status = -1;
  QString Err;
};

TRun RunKoravel(const QString& home, const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(RealProgramEnvironment(home, QStringLiteral("2026-06-01 09:00:00")));
  process.start(QStringLiteral(KORAVEL_BINARY), arguments);
  TRun run;
  if (!process.waitForFinished(30000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.Err = QString::fromUtf8(process.readAllStandardError());
  return run;
}

TEST(SyncCommandLine, SyncsWithThePasswordOfTheCommandAndKeepsTheCalendar) {
  TDavServer& server = TDavServer::Shared(TDavServerKind::Radicale);
  ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
  QTemporaryDir home;
  TTempDataDir dir;
  const QStringList arguments{QStringLiteral("--sync"), QStringLiteral("--data-dir"), dir.Dir().Dir()};

  const TRun unset = RunKoravel(home.path(), arguments);
  EXPECT_EQ(unset.Status, 1);
  EXPECT_TRUE(unset.Err.startsWith(QStringLiteral("koravel：还没有设置同步"))) << unset.Err.toStdString();

  TSyncSettings settings;
  settings.Url = server.Url().toString();
  settings.User = server.User();
  settings.PasswordCommand = QStringLiteral("echo wrong");
  SaveSyncSettings(dir.Dir().SettingsPath(), settings);
  const TRun refused = RunKoravel(home.path(), arguments);
  EXPECT_EQ(refused.Status, 1);
  // The first line; Qt may add a line of its own at the exit (QThreadStorage).
  EXPECT_TRUE(refused.Err.startsWith(QStringLiteral("koravel：同步失败：服务器不接受这个用户名和密码\n")))
      << refused.Err.toStdString();

  // As a password manager would: the command reads it from where it keeps it.
  WriteAll(home.filePath(QStringLiteral("pw")), server.Password().toUtf8() + "\n");
  settings.PasswordCommand = QStringLiteral("cat ") + home.filePath(QStringLiteral("pw"));
  SaveSyncSettings(dir.Dir().SettingsPath(), settings);
  WriteAll(dir.DataFile(),
           MakeDataFile({MakeRecord("Tea", rmDaily, "0601160000", QStringLiteral("2026-06-01 16:00:00"))}));
  const TRun done = RunKoravel(home.path(), arguments);
  EXPECT_EQ(done.Status, 0) << done.Err.toStdString();
  EXPECT_EQ(done.Err, QStringLiteral("已同步：上传 1\n"));
  const TSyncSettings after = LoadSyncSettings(dir.Dir().SettingsPath());
  EXPECT_TRUE(after.Calendar.endsWith(QLatin1String("/koravel/"))) << after.Calendar.toStdString();
  // The password itself is nowhere in the folder's files.
  for (const QString& name : QDir(dir.Dir().Dir()).entryList(QDir::Files | QDir::Hidden))
    EXPECT_FALSE(ReadAll(dir.Path(name)).contains(server.Password().toUtf8())) << name.toStdString();
  const TRun again = RunKoravel(home.path(), arguments);
  EXPECT_EQ(again.Status, 0);
  EXPECT_EQ(again.Err, QStringLiteral("已同步，没有变化\n"));
}

}  // namespace

namespace {

TEST(SyncScheduler, SyncsOnItsOwnThreadAndSaysHowItWent) {
  TDavServer& server = TDavServer::Shared(TDavServerKind::Radicale);
  ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
  QTemporaryDir home;
  TTempDataDir dir;
  WriteAll(home.filePath(QStringLiteral("pw")), server.Password().toUtf8());
  TSyncSettings settings;
  settings.Url = server.Url().toString();
  settings.User = server.User();
  settings.Calendar = NewCalendar(server);
  settings.PasswordCommand = QStringLiteral("cat ") + home.filePath(QStringLiteral("pw"));
  SaveSyncSettings(dir.Dir().SettingsPath(), settings);
  WriteAll(dir.DataFile(),
           MakeDataFile({MakeRecord("Tea", rmDaily, "0601160000", QStringLiteral("2026-06-01 16:00:00"))}));
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TSyncScheduler scheduler(dir.Dir(), clock, kUtcZone);
  QSignalSpy synced(&scheduler, &TSyncScheduler::Synced);
  scheduler.SyncNow();
  // SyncNow came back before the server was asked anything.
  EXPECT_TRUE(scheduler.Busy());
  EXPECT_EQ(scheduler.Status(), QStringLiteral("正在同步…"));
  // A second request while one runs is one more sync after it, not a second thread.
  scheduler.SyncNow();
  ASSERT_TRUE(synced.wait(20000));
  if (synced.size() < 2) {
    ASSERT_TRUE(synced.wait(20000));
  }
  EXPECT_EQ(synced.size(), 2);
  EXPECT_TRUE(scheduler.LastReport().Ok) << scheduler.LastReport().Error.toStdString();
  EXPECT_TRUE(scheduler.Status().endsWith(QStringLiteral("已同步，没有变化"))) << scheduler.Status().toStdString();
  EXPECT_EQ(TRaw(server).Objects(settings.Calendar).size(), 1u);
}

}  // namespace

namespace {

TEST(SyncKeyStore, ThePasswordComesFromTheCommandElseTheStoreAndEachFailureSaysWhy) {
  const QString hint = QStringLiteral("（可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令）");
  struct TCase {
    const char* User;
    const char* Command;
    bool Entry;  // the store holds "s3cret" for anna@dav.example.com
    TKeyStore::TResult Failure;
    const char* Password;
    QString Error;
    int Reads;
  } cases[] = {
      {"anna", "", true, TKeyStore::TResult::Ok, "s3cret", QString(), 1},
      // The command comes first: the store is not asked, whatever it holds.
      {"anna", "echo from-command", true, TKeyStore::TResult::Ok, "from-command", QString(), 0},
      {"anna", "false", true, TKeyStore::TResult::Ok, "", QStringLiteral("取密码的命令“false”失败（退出码 1）"), 0},
      {"anna", "", false, TKeyStore::TResult::Ok, "", QStringLiteral("密钥库里没有这个帐号的密码"), 1},
      {"anna", "", true, TKeyStore::TResult::Unavailable, "",
       QStringLiteral("无法使用密钥库：The name org.freedesktop.secrets was not provided") + hint, 1},
      {"anna", "", true, TKeyStore::TResult::NoAnswer, "", QStringLiteral("密钥库没有回答") + hint, 1},
      // No user, no password: nothing is asked.
      {"", "", true, TKeyStore::TResult::Ok, "", QString(), 0},
  };
  for (const TCase& c : cases) {
    TFakeKeyStore store;
    if (c.Entry) store.Entries[QStringLiteral("anna@dav.example.com")] = QStringLiteral("s3cret");
    store.Failure = c.Failure;
    store.Detail = QStringLiteral("The name org.freedesktop.secrets was not provided");
    TSyncSettings settings;
    settings.Url = QStringLiteral("https://dav.example.com/dav/");
    settings.User = QString::fromUtf8(c.User);
    settings.PasswordCommand = QString::fromUtf8(c.Command);
    QString error;
    EXPECT_EQ(AccountPassword(settings, store, error), QString::fromUtf8(c.Password)) << c.User << "/" << c.Command;
    EXPECT_EQ(error, c.Error) << c.User << "/" << c.Command << "/" << int(c.Failure);
    EXPECT_EQ(store.Reads, c.Reads) << c.User << "/" << c.Command;
  }
}

TEST(SyncKeyStore, WhatIsWrittenIsReadBackUnderTheAccountsKey) {
  TFakeKeyStore store;
  TSyncSettings settings;
  settings.Url = QStringLiteral("https://Cloud.example.com:8443/remote.php/dav/");
  settings.User = QStringLiteral("anna");
  const QString key = StoredPasswordKey(settings);
  EXPECT_EQ(key, QStringLiteral("anna@cloud.example.com"));
  QString error;
  EXPECT_TRUE(WriteStoredPassword(store, key, QStringLiteral("pa ss"), error));
  EXPECT_EQ(store.Entries.at(key), QStringLiteral("pa ss"));
  EXPECT_EQ(ReadStoredPassword(store, key, error), QStringLiteral("pa ss"));
  EXPECT_TRUE(error.isEmpty());
  EXPECT_EQ(AccountPassword(settings, store, error), QStringLiteral("pa ss"));
  // Another user on the same server has an entry of its own.
  settings.User = QStringLiteral("bob");
  EXPECT_TRUE(AccountPassword(settings, store, error).isEmpty());
  EXPECT_EQ(error, QStringLiteral("密钥库里没有这个帐号的密码"));

  store.Failure = TKeyStore::TResult::Unavailable;
  store.Detail = QStringLiteral("no session bus");
  error.clear();
  EXPECT_FALSE(WriteStoredPassword(store, key, QStringLiteral("new"), error));
  EXPECT_EQ(error, QStringLiteral("无法使用密钥库：no session bus"));
  EXPECT_EQ(store.Entries.at(key), QStringLiteral("pa ss"));
}

// Every file under a folder, hidden ones too, that holds the bytes.
QStringList FilesHolding(const QString& folder, const QByteArray& bytes) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (ReadAll(path).contains(bytes)) found << path;
  }
  return found;
}

// An account on the shared Radicale reached through the proxy, its password
// in a key store of the test's own; three reminders to send.
struct TProxiedAccount {
  TDavServer& Server = TDavServer::Shared(TDavServerKind::Radicale);
  TFaultProxy Proxy{quint16(Server.Port())};
  TTempDataDir Dir;
  TFakeKeyStore Keys;
  TFixedClock Clock{Moment(QStringLiteral("2026-06-01 09:00:00"))};
  QString Calendar;
  TSyncSettings Settings;

  TProxiedAccount() {
    Calendar = NewCalendar(Server);
    QUrl origin = Server.Url();
    origin.setPort(Proxy.Port());
    QUrl proxied(Calendar);
    proxied.setPort(Proxy.Port());
    Settings.Url = origin.toString();
    Settings.User = Server.User();
    Settings.Calendar = proxied.toString();
    SaveSyncSettings(Dir.Dir().SettingsPath(), Settings);
    Keys.Entries[StoredPasswordKey(Settings)] = Server.Password();
    WriteAll(Dir.DataFile(),
             MakeDataFile({MakeRecord("Tea", rmDaily, "0601160000", QStringLiteral("2026-06-01 16:00:00")),
                           MakeRecord("Pay", rmOnce, "0610120000", QStringLiteral("2026-06-10 12:00:00")),
                           MakeRecord("Rent", rmMonthly, "0131090000", QStringLiteral("2026-07-31 09:00:00"))}));
  }
  std::unique_ptr<TSyncScheduler> Scheduler() {
    auto scheduler = std::make_unique<TSyncScheduler>(Dir.Dir(), Clock, kUtcZone, nullptr, Keys);
    // Only a stop can end a held request: its time limit is far beyond the test's waits.
    TDavLimits limits;
    limits.TimeoutMs = 10 * 60 * 1000;
    scheduler->SetLimits(limits);
    return scheduler;
  }
  // The first sync makes a listing, then a PUT for each reminder: the
  // server takes the second PUT, and its answer never comes.
  void HoldTheSecondPut(TSyncScheduler& scheduler) {
    Proxy.Arm(TFault::Hold, 2);
    scheduler.SyncNow();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Proxy.Held(); }, 20000));
    ASSERT_EQ(Proxy.Methods().value(2), "PUT");
    ASSERT_TRUE(scheduler.Busy());
  }
  // One more sync, without faults, then both sides hold the three once.
  void ConvergesOnTheNextSync() {
    Proxy.Arm(TFault::None, -1);
    const auto scheduler = Scheduler();
    QSignalSpy synced(scheduler.get(), &TSyncScheduler::Synced);
    scheduler->SyncNow();
    ASSERT_TRUE(synced.wait(20000));
    ASSERT_TRUE(scheduler->LastReport().Ok) << scheduler->LastReport().Error.toStdString();
    EXPECT_EQ(scheduler->LastReport().Added + scheduler->LastReport().Deleted, 0);
    const TDataImage image = LoadDataImage(Dir.DataFile());
    EXPECT_EQ(image.RecordsPresent(), 3u);
    const std::map<QString, QByteArray> objects = TRaw(Server).Objects(Calendar);
    EXPECT_EQ(objects.size(), 3u);
    // The password went to the server only.
    EXPECT_EQ(FilesHolding(Dir.Dir().Dir(), Server.Password().toUtf8()), QStringList());
  }
};

// Used to wait for the server's answer (up to the request's time limit)
// before the stop was seen.
TEST(SyncScheduler, StopEndsASyncWaitingForTheServerAndTheNextOneLosesNothing) {
  TProxiedAccount account;
  ASSERT_TRUE(account.Server.Problem().isEmpty()) << account.Server.Problem().toStdString();
  const auto scheduler = account.Scheduler();
  QSignalSpy synced(scheduler.get(), &TSyncScheduler::Synced);
  QSignalSpy status(scheduler.get(), &TSyncScheduler::StatusChanged);
  ASSERT_NO_FATAL_FAILURE(account.HoldTheSecondPut(*scheduler));
  scheduler->Stop();
  EXPECT_TRUE(scheduler->Stopping());
  EXPECT_EQ(scheduler->Status(), QStringLiteral("正在停止同步…"));
  // Bounded far below the request's own limit.
  ASSERT_TRUE(synced.wait(10000));
  EXPECT_FALSE(scheduler->Busy());
  EXPECT_TRUE(scheduler->LastReport().Stopped);
  EXPECT_FALSE(scheduler->LastReport().Ok);
  EXPECT_TRUE(scheduler->Status().endsWith(QStringLiteral(" 同步已停止"))) << scheduler->Status().toStdString();
  // What was done before the stop is kept: the first PUT's answer came.
  EXPECT_EQ(LoadSyncState(SyncStatePath(account.Dir.Dir())).Items.size(), 1u);
  ASSERT_NO_FATAL_FAILURE(account.ConvergesOnTheNextSync());
}

// The password command and the key store, waited for up to ten seconds
// each, used to keep a stop (and quitting) waiting with them.
TEST(SyncScheduler, StopOrQuitKillsAPasswordCommandThatWaits) {
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit" : "stop");
    QTemporaryDir home;
    TTempDataDir dir;
    const QString pidFile = home.filePath(QStringLiteral("pid"));
    const QString fifo = home.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Says its process id, then waits for a writer to the FIFO that never comes.
    WriteAll(home.filePath(QStringLiteral("pw.sh")),
             "echo $$ >\"$1.part\" && mv \"$1.part\" \"$1\"\nexec cat \"$2\"\n");
    TSyncSettings settings;
    settings.Url = QStringLiteral("http://127.0.0.1:9/");
    settings.User = QStringLiteral("anna");
    settings.PasswordCommand = QStringLiteral("sh %1 %2 %3").arg(home.filePath(QStringLiteral("pw.sh")), pidFile, fifo);
    SaveSyncSettings(dir.Dir().SettingsPath(), settings);
    TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
    auto scheduler = std::make_unique<TSyncScheduler>(dir.Dir(), clock, kUtcZone);
    // Only a stop can end the command: its time limit is far beyond the test's waits.
    TDavLimits limits;
    limits.PasswordTimeoutMs = 10 * 60 * 1000;
    scheduler->SetLimits(limits);
    QSignalSpy synced(scheduler.get(), &TSyncScheduler::Synced);
    scheduler->SyncNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pidFile); }, 20000));
    const pid_t pid = ReadAll(pidFile).trimmed().toInt();
    ASSERT_GT(pid, 0);
    if (quit) {
      scheduler.reset();
    } else {
      scheduler->Stop();
      ASSERT_TRUE(synced.wait(30000));
      EXPECT_TRUE(scheduler->LastReport().Stopped) << scheduler->LastReport().Error.toStdString();
      EXPECT_TRUE(scheduler->Status().endsWith(QStringLiteral(" 同步已停止"))) << scheduler->Status().toStdString();
    }
    // Killed and reaped: no such process any more.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
  }
}

TEST(SyncScheduler, StopAbandonsAKeyStoreThatDoesNotAnswer) {
  TTempDataDir dir;
  TSyncSettings settings;
  settings.Url = QStringLiteral("http://127.0.0.1:9/");
  settings.User = QStringLiteral("anna");
  SaveSyncSettings(dir.Dir().SettingsPath(), settings);
  TFakeKeyStore keys;
  std::atomic_bool reading = false;
  keys.OnRead = [&](const std::atomic_bool* stop) {
    reading = true;
    reading.notify_all();
    // A store that answers nobody: only the stop ends the wait.
    if (stop) stop->wait(false);
  };
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TSyncScheduler scheduler(dir.Dir(), clock, kUtcZone, nullptr, keys);
  QSignalSpy synced(&scheduler, &TSyncScheduler::Synced);
  scheduler.SyncNow();
  reading.wait(false);
  scheduler.Stop();
  ASSERT_TRUE(synced.wait(30000));
  EXPECT_TRUE(scheduler.LastReport().Stopped) << scheduler.LastReport().Error.toStdString();
  EXPECT_TRUE(scheduler.Status().endsWith(QStringLiteral(" 同步已停止"))) << scheduler.Status().toStdString();
  EXPECT_EQ(keys.Reads, 1);
}

// The sync's thread used to compete with the alarm tick at the same priority.
TEST(SyncScheduler, SyncsOnAThreadOfLowerPriority) {
  TTempDataDir dir;
  TSyncSettings settings;
  settings.Url = QStringLiteral("http://127.0.0.1:9/");
  settings.User = QStringLiteral("anna");
  SaveSyncSettings(dir.Dir().SettingsPath(), settings);
  TFakeKeyStore keys;
  int nice = -100;
  keys.OnRead = [&](const std::atomic_bool*) {
    errno = 0;
    nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  };
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TSyncScheduler scheduler(dir.Dir(), clock, kUtcZone, nullptr, keys);
  QSignalSpy synced(&scheduler, &TSyncScheduler::Synced);
  scheduler.SyncNow();
  ASSERT_TRUE(synced.wait(30000));
  const int ours = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  // Nicer than the thread that started it (19 is as nice as it gets).
  EXPECT_GT(nice, std::min(ours, 18));
}

// Quitting while the server holds an answer: the scheduler goes at once
// (its destructor used to wait for the request's time limit) and leaves
// files the next sync completes from.
TEST(SyncScheduler, QuittingDuringASyncStopsItAndTheNextOneLosesNothing) {
  TProxiedAccount account;
  ASSERT_TRUE(account.Server.Problem().isEmpty()) << account.Server.Problem().toStdString();
  auto scheduler = account.Scheduler();
  ASSERT_NO_FATAL_FAILURE(account.HoldTheSecondPut(*scheduler));
  scheduler.reset();
  ASSERT_NO_FATAL_FAILURE(account.ConvergesOnTheNextSync());
}

}  // namespace
