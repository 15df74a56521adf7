// SPDX-License-Identifier: GPL-3.0-or-later
// The account's settings, its password and `koravel --sync` of the real
// program against Radicale.
#include "sync/account.h"

#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "sync/scheduler.h"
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
