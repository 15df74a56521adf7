// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/commandline.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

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
      {{"--data-dir"}, false, 2, "", "koravel：选项有误", false, ""},
      {{"--data-dir="}, false, 2, "", "koravel：--data-dir 后面要写一个文件夹", false, ""},
      {{"--minimized=yes"}, false, 2, "", "koravel：选项有误", false, ""},
      {{"stray"}, false, 2, "", "koravel：多余的参数“stray”", false, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments.join(' ').toStdString());
    const TCommandLine result = ParseCommandLine(QStringList{"/usr/bin/koravel"} + c.arguments);
    EXPECT_EQ(c.run, result.Run);
    EXPECT_EQ(c.exitCode, result.ExitCode);
    if (*c.out) {
      EXPECT_TRUE(result.Out.startsWith(QString::fromUtf8(c.out))) << result.Out.toStdString();
    } else {
      EXPECT_EQ(QString(), result.Out);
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

TEST(CommandLine, TheHelpNamesEveryOption) {
  const QString help = ParseCommandLine({"koravel", "--help"}).Out;
  for (const char* option : {"--help", "--version", "--minimized", "--data-dir"})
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
