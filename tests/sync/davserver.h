// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A real CalDAV server for the sync tests: Radicale (users in an htpasswd
// file) or Xandikos (no authentication of its own), on 127.0.0.1 at a free
// port, its storage in a temporary folder, started by the test and ended with
// it.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <memory>

enum class TDavServerKind { Radicale, Xandikos };

class TDavServer {
 public:
  // fsync false: Radicale writes without waiting for the disk (the
  // benchmarks, which time requests, not the disk; the tests keep it).
  explicit TDavServer(TDavServerKind kind, bool fsync = true);
  ~TDavServer();
  TDavServer(const TDavServer&) = delete;
  TDavServer& operator=(const TDavServer&) = delete;

  // Empty when it runs; else why not.
  const QString& Problem() const { return FProblem; }
  TDavServerKind Kind() const { return FKind; }
  QUrl Url() const;      // http://127.0.0.1:port/
  QString User() const;  // empty for Xandikos
  QString Password() const;
  QString Home() const;  // where the tests make their calendars
  QString StoragePath() const { return FTemp.path(); }
  int Port() const { return FPort; }
  qint64 ProcessId() const { return FProcess.processId(); }

  // The server of that kind for this test program, started on first use.
  static TDavServer& Shared(TDavServerKind kind);
  static void StopAll();

 private:
  TDavServerKind FKind;
  QTemporaryDir FTemp;
  QProcess FProcess;
  int FPort = 0;
  QString FProblem;
};

const char* KindName(TDavServerKind kind);
