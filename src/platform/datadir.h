// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's "the executable's own folder" from which the
// program built DataFilePath and ArchivePath. A value of our own rather than a
// bare QDir: the folder is chosen once at start-up and handed to everything
// that names a file, so tests hand in a temporary one.

#include <QString>

class TDataDir {
 public:
  explicit TDataDir(QString dir) : FDir(std::move(dir)) {}
  // The directory of the running executable.
  static TDataDir ExecutableDir();
  const QString& Dir() const { return FDir; }
  QString DataFilePath() const;  // "Vesk.Dat"
  QString ArchivePath() const;   // "备忘录.rtf"
  QString SettingsPath() const;  // "Koravel.ini"
  QString SnoozesPath() const;   // "Koravel-snoozes.json"

 private:
  QString FDir;
};
