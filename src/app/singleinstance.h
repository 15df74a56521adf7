// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One Koravel per data directory. Two copies would both ring every alarm and
// each could write its stale image over the other's changes, so a second
// start asks the running copy to come forward and leaves at once.
//
// The folder is held through a lock (flock) on its ".koravel.lock", kept for
// the life of the copy. The kernel drops it when the process ends, however it
// ends, so whatever a leftover file holds (a crash, a folder copied from
// another machine, an empty or garbled file) says nothing about staleness and
// is never removed: a start that gets the lock is the one copy. A start that
// does not asks the holder, over a local socket in the user's private runtime
// folder, to come forward.

#include <QLocalServer>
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
  // window), or when the folder cannot be held or the socket has no safe
  // place: then Problem() says so, for a message box.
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
  enum class TTake { Owner, Held, Failed };
  // One attempt at the lock; Failed sets FProblem.
  TTake TakeLock();
  TTake TakeLockFile();
  void Listen();
  void AcceptClients();
  void ReadClient(QLocalSocket* socket);
  QString UnresponsiveProblem() const;

  // The lock file's descriptor, its flock held while this copy runs.
  int FLockFd = -1;
  // The folder's own descriptor: held for the moment of taking the lock, so
  // that starts replacing a lock path that is no file never meet; held for
  // the life of the copy in a folder that takes no lock file.
  int FFolderFd = -1;
  QString FLockPath;
  // The process a live holder's lock file names, for the message.
  qint64 FHolderPid = 0;
  QString FDataDir;
  QLocalServer FServer;
  QString FServerName;
  QString FProblem;
  QTimer FRelisten;
  int FAnswerMs = 3000;
  int FIdleMs = 3000;
  int FClients = 0;
};

// The folder for the single-copy sockets: $XDG_RUNTIME_DIR, or else
// <temp>/koravel-<uid>, made when missing. Either must be a folder (not a
// link) of this user that nobody else may enter; otherwise the answer is
// empty and problem says which folder was refused.
QString SocketFolder(QString* problem);

// Asks the copy listening on name to come forward; true when it answered
// within answerMs of connecting. Tries again for up to patienceMs while nobody
// listens yet (a copy that has just taken the lock opens its socket right
// after). Runs the event loop while it waits, so a copy in this very process
// answers too.
bool AskRunningCopy(const QString& name, int patienceMs, int answerMs);
