// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Koravel per data directory. Two copies would both ring every alarm and
// each could write its stale image over the other's changes, so a second
// start asks the running copy to come forward and leaves at once.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  explicit TSingleInstance(const QString& dataDir, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this is the only copy for the directory (a copy that crashed
  // leaves a stale lock that does not count). Otherwise the running copy has
  // been asked to show its window.
  bool Acquire();
  QString ServerName() const { return FServerName; }

 signals:
  // Another start asked this copy to come forward.
  void Activated();

 private:
  QLockFile FLock;
  QLocalServer FServer;
  QString FServerName;
};
