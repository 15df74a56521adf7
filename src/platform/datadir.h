#pragma once
// Where the data file and the archive live: the executable's directory, or a
// directory the tests hand in.

#include <QString>

class TDataDir {
 public:
  explicit TDataDir(QString dir) : FDir(std::move(dir)) {}
  // The directory of the running executable.
  static TDataDir ExecutableDir();
  const QString& Dir() const { return FDir; }
  QString DataFilePath() const;  // "Vesk.Dat"
  QString ArchivePath() const;   // "备忘录.rtf"

 private:
  QString FDir;
};
