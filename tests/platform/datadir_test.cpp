// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "testutil.h"

TEST(DataDir, FilesLieInTheDirectory) {
  const TDataDir dir(QStringLiteral("/opt/koravel"));
  EXPECT_EQ(QStringLiteral("/opt/koravel/Vesk.Dat"), dir.DataFilePath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/备忘录.rtf"), dir.ArchivePath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/Koravel.ini"), dir.SettingsPath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/Koravel-snoozes.json"), dir.SnoozesPath());
}

namespace {

QString Folder(const TTempDataDir& temp, const QString& name) {
  return QDir::cleanPath(temp.Path(name));
}

TEST(DataDir, TheSettingsLieBesideTheDataFile) {
  EXPECT_EQ(QStringLiteral("/opt/koravel/Koravel.ini"), TDataDir(QStringLiteral("/opt/koravel")).SettingsPath());
}

TEST(DataDir, TheChoiceOfFolder) {
  // Each row: what lies beside the executable, the folder given on the command
  // line ("" for none, relative to the current folder when not absolute), and
  // which folder is used.
  const struct {
    const char* name;
    bool dataBesideExecutable;
    const char* commandLine;
    const char* chosen;  // "exe", "user", or a path below the temporary folder
  } kCases[] = {
      {"an older or portable installation", true, "", "exe"},
      {"a fresh installation", false, "", "user"},
      {"the command line over the data beside the executable", true, "mine", "mine"},
      {"the command line over the user's folder", false, "mine/deeper", "mine/deeper"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir temp;
    QDir(temp.Path("")).mkpath("bin");
    const QString exe = Folder(temp, "bin");
    const QString user = Folder(temp, "home/.local/share/Koravel");
    if (c.dataBesideExecutable) WriteAll(TDataDir(exe).DataFilePath(), MakeDataFile({}));
    const QString saved = QDir::currentPath();
    QDir::setCurrent(temp.Path(""));
    const TDataDirChoice choice = ChooseDataDir(c.commandLine, exe, user);
    QDir::setCurrent(saved);

    const QString want = QString(c.chosen) == "exe" ? exe : QString(c.chosen) == "user" ? user : Folder(temp, c.chosen);
    EXPECT_EQ(want, choice.Dir);
    EXPECT_EQ(QString(c.commandLine).isEmpty() ? QString() : want, choice.Given);
    EXPECT_TRUE(choice.Problem.isEmpty()) << choice.Problem.toStdString();
    // Created when it was missing; only the chosen one.
    EXPECT_TRUE(QFileInfo(want).isDir());
    EXPECT_EQ(want == user, QFileInfo::exists(user));
    // Nothing is left behind by the test of the folder.
    EXPECT_EQ(QStringList(), QDir(want).entryList({".koravel-probe-*"}, QDir::Hidden | QDir::Files));
  }
}

TEST(DataDir, AFolderThatCannotBeCreatedIsNamedWithWhatToDo) {
  TTempDataDir temp;
  WriteAll(temp.Path("file"), "not a folder");
  const QString wanted = Folder(temp, "file/Koravel");
  // Each row: given on the command line, or the user's folder.
  for (const bool commandLine : {true, false}) {
    SCOPED_TRACE(commandLine);
    const TDataDirChoice choice =
        ChooseDataDir(commandLine ? wanted : QString(), Folder(temp, "bin"), commandLine ? QString() : wanted);
    EXPECT_EQ(wanted, choice.Dir);
    EXPECT_TRUE(choice.Problem.startsWith("无法创建数据文件夹：\n" + wanted + "\n")) << choice.Problem.toStdString();
    EXPECT_TRUE(choice.Problem.contains("--data-dir"));
    EXPECT_FALSE(QFileInfo::exists(wanted));
  }
}

TEST(DataDir, AFolderThatTakesNoFilesIsNamedWithWhatToDo) {
  // A folder nobody may add files to, whoever runs the test: the process's
  // own folder of the proc file system; for others a folder without write
  // permission does as well.
  TTempDataDir temp;
  QStringList folders{QStringLiteral("/proc/self")};
  if (::geteuid() != 0) {
    QDir(temp.Path("")).mkpath("locked");
    QFile::setPermissions(temp.Path("locked"), QFile::ReadOwner | QFile::ExeOwner);
    folders << Folder(temp, "locked");
  }
  for (const QString& folder : folders) {
    SCOPED_TRACE(folder.toStdString());
    const TDataDirChoice choice = ChooseDataDir(folder, Folder(temp, "bin"), Folder(temp, "user"));
    EXPECT_EQ(folder, choice.Dir);
    EXPECT_TRUE(choice.Problem.startsWith("数据文件夹不能写入：\n" + folder + "\n")) << choice.Problem.toStdString();
    EXPECT_TRUE(choice.Problem.contains("--data-dir"));
  }
}

TEST(DataDir, AWritableDataFileInAFolderThatTakesNoFilesWillDo) {
  // Saves then write the file in place.
  if (::geteuid() == 0) GTEST_SKIP() << "every folder takes files for the superuser";
  TTempDataDir temp;
  QDir(temp.Path("")).mkpath("locked");
  WriteAll(temp.Path("locked/Vesk.Dat"), MakeDataFile({}));
  QFile::setPermissions(temp.Path("locked"), QFile::ReadOwner | QFile::ExeOwner);
  const TDataDirChoice choice = ChooseDataDir(QString(), Folder(temp, "locked"), Folder(temp, "user"));
  EXPECT_EQ(Folder(temp, "locked"), choice.Dir);
  EXPECT_TRUE(choice.Problem.isEmpty()) << choice.Problem.toStdString();
  QFile::setPermissions(temp.Path("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DataDir, WithoutAHomeThereIsNoFolderToChoose) {
  TTempDataDir temp;
  const TDataDirChoice choice = ChooseDataDir(QString(), Folder(temp, "bin"), QString());
  EXPECT_TRUE(choice.Problem.startsWith("找不到保存提醒的数据文件夹")) << choice.Problem.toStdString();
}

}  // namespace
