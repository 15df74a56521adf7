// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <QCoreApplication>
#include <QDir>

TDataDir TDataDir::ExecutableDir() {
  return TDataDir(QCoreApplication::applicationDirPath());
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

QString TDataDir::SnoozesPath() const {
  return QDir(FDir).filePath(QStringLiteral("Koravel-snoozes.json"));
}
