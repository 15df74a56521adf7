// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

TDataDir TDataDir::ExecutableDir() {
  return TDataDir(QCoreApplication::applicationDirPath());
}

QString TDataDir::UserDataDir() {
  return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString TDataDir::DataFilePath() const {
  return QDir(FDir).filePath(QStringLiteral("Vesk.Dat"));
}

QString TDataDir::ArchivePath() const {
  return QDir(FDir).filePath(QStringLiteral("备忘录.rtf"));
}

QString TDataDir::SettingsPath() const {
  return QDir(FDir).filePath(QStringLiteral("Koravel.ini"));
}

namespace {

QString WhatToDo() {
  return QCoreApplication::translate(
      "datadir",
      "Koravel 需要在这个文件夹里保存提醒，否则到时间也无法提醒。\n"
      "请修改该文件夹的权限，或者用 --data-dir 指定一个可以写入的文件夹，然后重新启动 Koravel。");
}

// New files can be made there (the data file, its atomic saves, the lock),
// or at least the data file itself can be written in place.
bool Writable(const QString& dir) {
  // The XXXXXX becomes a unique name. The probe file is removed again when probe goes out of
  // scope.
  QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".koravel-probe-XXXXXX")));
  if (probe.open()) return true;
  // A folder that refuses new files still passes when its existing data file can be written in
  // place.
  const QFileInfo data(TDataDir(dir).DataFilePath());
  return data.isFile() && data.isWritable();
}

}  // namespace

TDataDirChoice ChooseDataDir(const QString& commandLineDir, const QString& executableDir, const QString& userDataDir) {
  TDataDirChoice choice;
  // The executable's folder is chosen only when Vesk.Dat already exists there.
  if (!commandLineDir.isEmpty())
    choice.Dir = commandLineDir;
  else if (QFileInfo::exists(TDataDir(executableDir).DataFilePath()))
    choice.Dir = executableDir;
  else
    choice.Dir = userDataDir;
  // Empty only when no folder was given and no user data location could be found.
  if (choice.Dir.isEmpty()) {
    // No home folder to keep it in.
    choice.Problem = QCoreApplication::translate("datadir", "找不到保存提醒的数据文件夹。\n\n") + WhatToDo();
    return choice;
  }
  // A relative path is resolved against the current folder. For example, "data/../x" from /home/u
  // becomes /home/u/x.
  choice.Dir = QDir::cleanPath(QDir::current().absoluteFilePath(choice.Dir));
  // Given stays empty unless the folder came from the command line.
  if (!commandLineDir.isEmpty()) choice.Given = choice.Dir;

  const QString folder = QDir::toNativeSeparators(choice.Dir);
  // Writability is tested only once the folder exists. The first failure decides Problem.
  if (!QDir().mkpath(choice.Dir))
    choice.Problem = QCoreApplication::translate("datadir", "无法创建数据文件夹：\n%1\n\n").arg(folder) + WhatToDo();
  else if (!Writable(choice.Dir))
    choice.Problem = QCoreApplication::translate("datadir", "数据文件夹不能写入：\n%1\n\n").arg(folder) + WhatToDo();
  return choice;
}

QString TDataDir::SnoozesPath() const {
  return QDir(FDir).filePath(QStringLiteral("Koravel-snoozes.json"));
}
