// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Koravel per data directory. Two copies would both ring every alarm and
// each could write its stale image over the other's changes, so a second
// start asks the running copy to come forward and leaves at once.
//
// The lock file says who holds the folder; the local socket says whether that
// holder still runs. A running copy answers on the socket; when nobody does,
// the lock file is a leftover (a crash, a folder copied from another machine
// or restored from a backup) whatever it holds, and the start takes it over.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QTimer>

class QLocalSocket;

class TSingleInstance : public QObject {
  Q_OBJECT

 public:
  // What a client sends and what the running copy answers.
  static constexpr char kShow[] = "show\n";
  static constexpr char kAnswer[] = "koravel\n";
  // A client sending more than this before its line ends is dropped.
  static constexpr int kMaxMessage = 64;
  // Clients served at once; more are turned away.
  static constexpr int kMaxClients = 16;
  // How often a server that closed itself is looked for and opened again.
  static constexpr int kRelistenMs = 5 * 60 * 1000;

  explicit TSingleInstance(const QString& dataDir, QObject* parent = nullptr);
  ~TSingleInstance() override;

  // True when this copy runs for the directory: it holds the lock and listens.
  // False when a running copy answered (it has been asked to show its
  // window), or when the folder is held in a way this start cannot resolve:
  // then Problem() says so, for a message box.
  bool Acquire();
  const QString& Problem() const { return FProblem; }
  QString ServerName() const { return FServerName; }
  bool Listening() const { return FServer.isListening(); }

  // How long a start waits for a running copy's answer, how long a client
  // may take to send its message, and how often a server that closed itself
  // is restarted. Tests shorten them.
  void SetTimeouts(int answerMs, int idleMs, int relistenMs);

 signals:
  // Another start asked this copy to come forward.
  void Activated();

 private:
  void Listen();
  void AcceptClients();
  void ReadClient(QLocalSocket* socket);
  // Whether a live process holds the lock file's native lock, as every
  // running QLockFile holder does.
  bool LockHeldByLiveProcess() const;
  // Removes the lock file whatever it holds (a link itself, not its target).
  bool RemoveLockFile();
  QString UnresponsiveProblem() const;

  QLockFile FLock;
  QString FLockPath;
  QString FDataDir;
  QLocalServer FServer;
  QString FServerName;
  QString FProblem;
  QTimer FRelisten;
  int FAnswerMs = 3000;
  int FIdleMs = 3000;
  int FClients = 0;
};

// Asks the copy listening on name to come forward; true when it answered
// within answerMs of connecting. Tries again for up to patienceMs while nobody
// listens yet (a copy that has just taken the lock opens its socket right
// after). Runs the event loop while it waits, so a copy in this very process
// answers too.
bool AskRunningCopy(const QString& name, int patienceMs, int answerMs);
