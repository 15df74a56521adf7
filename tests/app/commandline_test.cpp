// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/startatlogin.h"
#include "platform/datadir.h"
#include "platform/errors.h"
#include "store/settings.h"
#include "testutil.h"
#include "version.h"

namespace {

TEST(CommandLine, OptionsAndWhatTheyGive) {
  // Each row: the arguments after the program; whether it runs on; its exit
  // status; a text standard output starts with and one standard error
  // contains ("" for empty); --minimized; --data-dir.
  const struct {
    QStringList arguments;
    bool run;
    int exitCode;
    const char* out;
    const char* err;
    bool minimized;
    const char* dataDir;
  } kCases[] = {
      {{}, true, 0, "", "", false, ""},
      {{"--minimized"}, true, 0, "", "", true, ""},
      {{"--data-dir", "/srv/提醒"}, true, 0, "", "", false, "/srv/提醒"},
      {{"--data-dir=relative/dir", "--minimized"}, true, 0, "", "", true, "relative/dir"},
      {{"--help"}, false, 0, "用法：koravel [选项]\n", "", false, ""},
      {{"-h"}, false, 0, "用法：koravel [选项]\n", "", false, ""},
      {{"--version"}, false, 0, "Koravel " KORAVEL_VERSION "\n", "", false, ""},
      {{"-v"}, false, 0, "Koravel " KORAVEL_VERSION "\n", "", false, ""},
      {{"--bogus"}, false, 2, "", "koravel：未知的选项“--bogus”", false, ""},
      {{"--minimized", "-x"}, false, 2, "", "koravel：未知的选项“-x”", false, ""},
      // Qt's parser used to say this part in English ("Missing value after '--data-dir'.").
      {{"--data-dir"}, false, 2, "", "koravel：选项“--data-dir”后面要写一个值\n", false, ""},
      {{"--data-dir="}, false, 2, "", "koravel：--data-dir 后面要写一个文件夹", false, ""},
      {{"--minimized=yes"}, false, 2, "", "koravel：选项“--minimized”不带值\n", false, ""},
      // Qt's own options go through to the application object.
      {{"-platform", "offscreen", "--minimized"}, true, 0, "", "", true, ""},
      {{"-style=fusion", "-reverse"}, true, 0, "", "", false, ""},
      {{"--list", "--minimized"}, false, 2, "", "koravel：--minimized 只用于打开窗口", false, ""},
      {{"--list", "--export", "a.ics"},
       false,
       2,
       "",
       "koravel：--add、--list、--delete、--export、--import、--sync 一次只能用一个",
       false,
       ""},
      {{"--add", "t"}, false, 2, "", "koravel：--add 要用 --at 写出时间", false, ""},
      {{"--add", "t", "--at", "2026-02-30 10:00:00"},
       false,
       2,
       "",
       "koravel：时间“2026-02-30 10:00:00”不对",
       false,
       ""},
      {{"--add", "t", "--at", "2026-06-15 10:00"}, false, 2, "", "koravel：时间“2026-06-15 10:00”不对", false, ""},
      {{"--add", "t", "--at", "2026-06-15 10:00:00", "--repeat", "fortnightly"},
       false,
       2,
       "",
       "koravel：--repeat 只能是",
       false,
       ""},
      {{"--json"}, false, 2, "", "koravel：--json 只和 --list 一起用", false, ""},
      {{"--text", "x", "--list"}, false, 2, "", "koravel：--text 只和 --add 一起用", false, ""},
      {{"--notice", "10", "--list"}, false, 2, "", "koravel：--notice 只和 --add 一起用", false, ""},
      {{"--add", "t", "--at", "2026-06-15 10:00:00", "--notice", "ten"},
       false,
       2,
       "",
       "koravel：--notice 要写 0 到 10080 之间的分钟数",
       false,
       ""},
      {{"--add", "t", "--at", "2026-06-15 10:00:00", "--notice", "10081"},
       false,
       2,
       "",
       "koravel：--notice 要写 0 到 10080 之间的分钟数",
       false,
       ""},
      {{"--delete="}, false, 2, "", "koravel：选项后面的值不能是空的", false, ""},
      {{"--import"}, false, 2, "", "koravel：选项“--import”后面要写一个值", false, ""},
      {{"stray"}, false, 2, "", "koravel：多余的参数“stray”", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TCommandLine result = ParseCommandLine(QStringList{"/usr/bin/koravel"} + c.arguments);
    EXPECT_EQ(c.run, result.Run);
    EXPECT_EQ(c.exitCode, result.ExitCode);
    if (*c.out) {
      EXPECT_TRUE(result.Out.startsWith(c.out)) << result.Out.toStdString();
    } else {
      EXPECT_EQ(QByteArray(), result.Out);
    }
    if (*c.err) {
      EXPECT_TRUE(result.Err.startsWith(QString::fromUtf8(c.err))) << result.Err.toStdString();
      // The usage follows the complaint.
      EXPECT_TRUE(result.Err.contains("用法：koravel [选项]\n")) << result.Err.toStdString();
    } else {
      EXPECT_EQ(QString(), result.Err);
    }
    EXPECT_EQ(c.minimized, result.Minimized);
    EXPECT_EQ(QString::fromUtf8(c.dataDir), result.DataDir);
  }
}

TEST(CommandLine, ActionsCarryTheirValues) {
  const TCommandLine add = ParseCommandLine({"koravel", "--add", "午饭", "--at", "2026-06-15 12:00:00", "--repeat",
                                             "weekly", "--text", "两行\n内容", "--data-dir", "/tmp/x"});
  EXPECT_TRUE(add.Run);
  EXPECT_EQ(TCommandAction::Add, add.Action);
  EXPECT_EQ(QStringLiteral("午饭"), add.Title);
  EXPECT_EQ(QStringLiteral("2026-06-15 12:00:00"), add.At);
  EXPECT_EQ(QStringLiteral("weekly"), add.Repeat);
  EXPECT_EQ(QStringLiteral("两行\n内容"), add.Text);
  EXPECT_EQ(QStringLiteral("once"), ParseCommandLine({"koravel", "--add", "t", "--at", "2026-06-15 12:00:00"}).Repeat);
  EXPECT_EQ(0, add.NoticeMinutes);
  EXPECT_EQ(60,
            ParseCommandLine({"koravel", "--add", "t", "--at", "2026-06-15 12:00:00", "--notice", "60"}).NoticeMinutes);
  const TCommandLine list = ParseCommandLine({"koravel", "--list", "--json"});
  EXPECT_EQ(TCommandAction::List, list.Action);
  EXPECT_TRUE(list.Json);
  EXPECT_EQ(QStringLiteral("abc@x"), ParseCommandLine({"koravel", "--delete", "abc@x"}).Uid);
  EXPECT_EQ(QStringLiteral("out.ics"), ParseCommandLine({"koravel", "--export", "out.ics"}).File);
  EXPECT_EQ(QStringLiteral("in.ics"), ParseCommandLine({"koravel", "--import", "in.ics"}).File);
  EXPECT_EQ(TCommandAction::Import, ParseCommandLine({"koravel", "--import", "in.ics"}).Action);
  EXPECT_EQ(TCommandAction::Sync, ParseCommandLine({"koravel", "--sync"}).Action);
  EXPECT_EQ(2, ParseCommandLine({"koravel", "--sync", "--list"}).ExitCode);
  // Qt's X11 switch of the same name stays Qt's.
  EXPECT_EQ(TCommandAction::None, ParseCommandLine({"koravel", "-sync"}).Action);
  EXPECT_EQ(TCommandAction::None, ParseCommandLine({"koravel", "--minimized"}).Action);
}

TEST(CommandLine, AWindowWithoutAnyDisplaySaysSoInOneLine) {
  const QString line = NoDisplayMessage({"koravel"}, QString(), QString(), QString());
  EXPECT_TRUE(line.contains(QStringLiteral("图形桌面")));
  EXPECT_EQ(1, line.count(QLatin1Char('\n')));
  EXPECT_TRUE(line.endsWith(QLatin1Char('\n')));
  EXPECT_EQ(QString(), NoDisplayMessage({"koravel"}, QStringLiteral(":0"), QString(), QString()));
  EXPECT_EQ(QString(), NoDisplayMessage({"koravel"}, QString(), QStringLiteral("wayland-0"), QString()));
  EXPECT_EQ(QString(), NoDisplayMessage({"koravel"}, QString(), QString(), QStringLiteral("offscreen")));
  EXPECT_EQ(QString(), NoDisplayMessage({"koravel", "-platform", "offscreen"}, QString(), QString(), QString()));
}

TEST(CommandLine, TheHelpNamesEveryOption) {
  const QString help = QString::fromUtf8(ParseCommandLine({"koravel", "--help"}).Out);
  for (const char* option : {"--help", "--version", "--minimized", "--data-dir", "--add", "--at", "--repeat", "--text",
                             "--notice", "--list", "--json", "--delete", "--export", "--import"})
    EXPECT_TRUE(help.contains(option)) << option;
}

TEST(CommandLine, StartAtLoginWritesTheEntryForThisProgram) {
  QTemporaryDir config;
  TAutostart autostart(config.path());
  // Each row: the folder given with --data-dir, and the Exec line's arguments.
  const struct {
    const char* dataDir;
    const char* arguments;
  } kCases[] = {{"", "--minimized"}, {"/home/u/my data", "--minimized --data-dir \"/home/u/my data\""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.dataDir);
    SetStartAtLogin(autostart, true, c.dataDir);
    EXPECT_TRUE(autostart.IsEnabled());
    const QString entry = QString::fromUtf8(ReadAll(autostart.EntryPath()));
    EXPECT_TRUE(entry.contains("\nExec=" + DesktopExecArgument(QCoreApplication::applicationFilePath()) + " " +
                               c.arguments + "\n"))
        << entry.toStdString();
    SetStartAtLogin(autostart, false, c.dataDir);
    EXPECT_FALSE(autostart.IsEnabled());
    EXPECT_FALSE(QFile::exists(autostart.EntryPath()));
  }
}

// A relative --data-dir used to go into the entry as given, so the start at
// login, in another folder, used another, empty data folder.
TEST(CommandLine, AFolderGivenRelativeStartsAtLoginAsAnAbsoluteOne) {
  QTemporaryDir config, work;
  TAutostart autostart(config.path());
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(work.path()));
  const TDataDirChoice choice = ChooseDataDir("my data/../reminders", work.filePath("bin"), work.filePath("user"));
  QDir::setCurrent(saved);
  ASSERT_TRUE(choice.Problem.isEmpty()) << choice.Problem.toStdString();
  SetStartAtLogin(autostart, true, choice.Given);
  const QString entry = QString::fromUtf8(ReadAll(autostart.EntryPath()));
  EXPECT_TRUE(entry.contains(" --data-dir " + DesktopExecArgument(work.filePath("reminders")) + "\n"))
      << entry.toStdString();
}

TEST(CommandLine, TheAutostartSettingFollowsTheEntryAndWritesIt) {
  QTemporaryDir config, data;
  TAutostart autostart(config.path());
  const QString ini = data.filePath("Koravel.ini");
  WriteAll(ini, "[Desktop]\nAutostart=true\nNotifications=false\n");
  TSettingsStore settings(ini);
  // No entry is there: the setting says so, the rest stays.
  FollowAutostartSetting(settings, autostart, data.path());
  EXPECT_FALSE(settings.Values().Autostart);
  EXPECT_FALSE(settings.Values().DesktopNotifications);
  EXPECT_FALSE(TSettingsStore(ini).Values().Autostart);

  TSettings values = settings.Values();
  values.Autostart = true;
  settings.Save(values);
  EXPECT_TRUE(autostart.IsEnabled());
  EXPECT_TRUE(QString::fromUtf8(ReadAll(autostart.EntryPath())).contains("--data-dir"));
  values.Autostart = false;
  settings.Save(values);
  EXPECT_FALSE(QFile::exists(autostart.EntryPath()));

  // An entry that cannot be written: the setting goes back and the error reaches the saver.
  ASSERT_TRUE(QDir(config.filePath("autostart")).removeRecursively());
  WriteAll(config.filePath("autostart"), "a file in the way");
  values.Autostart = true;
  EXPECT_THROW(settings.Save(values), EPlatformError);
  EXPECT_FALSE(settings.Values().Autostart);
  EXPECT_FALSE(TSettingsStore(ini).Values().Autostart);
}

// The application is named "Koravel" and no organisation: the user's data
// folder is ~/.local/share/Koravel, or the same below XDG_DATA_HOME.
TEST(CommandLine, TheUsersDataFolder) {
  EXPECT_EQ(QString("Koravel"), QCoreApplication::applicationName());
  EXPECT_EQ(QString(), QCoreApplication::organizationName());
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/Koravel", TDataDir::UserDataDir());
  const QByteArray saved = qgetenv("XDG_DATA_HOME");
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("HOME")) + "/.local/share/Koravel", TDataDir::UserDataDir());
  qputenv("XDG_DATA_HOME", saved);
}

}  // namespace
