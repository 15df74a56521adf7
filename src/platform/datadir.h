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
  // The user's own data folder, ~/.local/share/Koravel (QStandardPaths'
  // AppDataLocation for the application name "Koravel").
  static QString UserDataDir();
  const QString& Dir() const { return FDir; }
  QString DataFilePath() const;  // "Vesk.Dat"
  QString ArchivePath() const;   // "备忘录.rtf"
  QString SettingsPath() const;  // "Koravel.ini"
  QString SnoozesPath() const;   // "Koravel-snoozes.json"

 private:
  QString FDir;
};

// The data folder a start uses, and why it cannot be used when it cannot.
struct TDataDirChoice {
  QString Dir;      // absolute
  QString Problem;  // for the person starting it, naming the folder; empty when usable
  // The folder given on the command line, made absolute; empty when none was
  // given. What a start at login is given: it starts in another folder.
  QString Given;
};

// In this order: the folder given on the command line; the executable's folder
// when it already holds the data file (a portable or older installation keeps
// working unchanged); the user's data folder. The folder is created when
// missing, and must take new files, or hold a data file that can be written.
TDataDirChoice ChooseDataDir(const QString& commandLineDir, const QString& executableDir, const QString& userDataDir);
