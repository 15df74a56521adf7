// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <cerrno>

namespace {

constexpr int kRetryMs = 100;

QString ServerNameFor(const QString& dataDir) {
  const QString canonical = QDir(dataDir).canonicalPath();
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("koravel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

// Runs the event loop for ms, so that a copy in this very process can answer.
void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// One attempt: connect, send the request, wait for the answer.
bool AskOnce(const QString& name, int timeoutMs) {
  QLocalSocket socket;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QByteArray answer;
  QObject::connect(&socket, &QLocalSocket::connected, &socket,
                   [&socket] { socket.write(TSingleInstance::kShow, qint64(sizeof TSingleInstance::kShow) - 1); });
  QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
    answer += socket.read(TSingleInstance::kMaxMessage);
    if (answer.contains('\n') || answer.size() >= TSingleInstance::kMaxMessage) loop.quit();
  });
  QObject::connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
  QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  socket.connectToServer(name);
  // Nobody listening is known at once.
  if (socket.state() == QLocalSocket::UnconnectedState) return false;
  timer.start(timeoutMs);
  loop.exec();
  if (socket.isOpen() && answer.size() < TSingleInstance::kMaxMessage)
    answer += socket.read(TSingleInstance::kMaxMessage);
  return answer.startsWith(TSingleInstance::kAnswer);
}

}  // namespace

bool AskRunningCopy(const QString& name, int patienceMs, int answerMs) {
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (AskOnce(name, answerMs)) return true;
    if (clock.elapsed() + kRetryMs >= patienceMs) return false;
    Wait(kRetryMs);
  }
}

TSingleInstance::TSingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent),
      FLock(QDir(dataDir).filePath(QStringLiteral(".koravel.lock"))),
      FLockPath(QDir(dataDir).filePath(QStringLiteral(".koravel.lock"))),
      FDataDir(dataDir),
      FServerName(ServerNameFor(dataDir)) {
  // Only a live process holds the lock; a crashed one's is taken over.
  FLock.setStaleLockTime(0);
  FServer.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&FServer, &QLocalServer::newConnection, this, &TSingleInstance::AcceptClients);
  // The server closes itself when accepting fails (no file descriptors
  // left) and says nothing; it is looked at and opened again while this
  // copy holds the folder. Every five minutes: a second start meanwhile
  // finds no answer, which is rare and said in a message; an idle program
  // must not wake for it more often.
  FRelisten.setInterval(kRelistenMs);
  connect(&FRelisten, &QTimer::timeout, this, [this] {
    if (!FServer.isListening()) Listen();
  });
}

TSingleInstance::~TSingleInstance() {
  FRelisten.stop();
  // The clients go first, while what they report to is still whole.
  qDeleteAll(FServer.findChildren<QLocalSocket*>());
  FServer.close();
  if (FLock.isLocked()) FLock.unlock();
}

void TSingleInstance::SetTimeouts(int answerMs, int idleMs, int relistenMs) {
  FAnswerMs = answerMs;
  FIdleMs = idleMs;
  FRelisten.setInterval(relistenMs);
}

bool TSingleInstance::Acquire() {
  FProblem.clear();
  if (!FLock.tryLock(0)) {
    if (FLock.error() != QLockFile::LockFailedError) {
      // A folder that takes no new files (its data file is written in
      // place): no copy can make a lock there, this one runs without.
      return true;
    }
    // A running copy answers. One that is starting may not listen yet: wait
    // for it while a live process holds the lock, not when nobody does.
    const bool live = LockHeldByLiveProcess();
    if (AskRunningCopy(FServerName, live ? FAnswerMs : 0, FAnswerMs)) return false;
    if (live) {
      FProblem = UnresponsiveProblem();
      return false;
    }
    const QString cannotReplace = QStringLiteral(
                                      "Koravel 无法取得数据文件夹的锁文件：\n%1\n\n"
                                      "请删除这个文件后重新启动 Koravel。")
                                      .arg(QDir::toNativeSeparators(FLockPath));
    if (!RemoveLockFile()) {
      FProblem = cannotReplace;
      return false;
    }
    if (!FLock.tryLock(0)) {
      // Another start took it over first: that one is the running copy.
      if (FLock.error() == QLockFile::LockFailedError && AskRunningCopy(FServerName, FAnswerMs, FAnswerMs))
        return false;
      FProblem = cannotReplace;
      return false;
    }
  }
  Listen();
  FRelisten.start();
  return true;
}

bool TSingleInstance::LockHeldByLiveProcess() const {
  const QByteArray path = QFile::encodeName(FLockPath);
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);  // also drops the lock just taken
  return held;
}

bool TSingleInstance::RemoveLockFile() {
  // An empty, garbled or foreign file, or a link to nowhere: QLockFile keeps
  // away from what it cannot read as a lock of this host, so it goes here.
  const QByteArray path = QFile::encodeName(FLockPath);
  return ::unlink(path.constData()) == 0 || errno == ENOENT;
}

QString TSingleInstance::UnresponsiveProblem() const {
  qint64 pid = 0;
  QString host, application;
  const bool known = FLock.getLockInfo(&pid, &host, &application) && pid > 0;
  return QStringLiteral(
             "另一个 Koravel%1正在使用这个数据文件夹，但没有响应：\n%2\n\n"
             "请等它恢复响应，或者结束它，然后重新启动 Koravel。")
      .arg(known ? QStringLiteral("（进程 %1）").arg(pid) : QString(), QDir::toNativeSeparators(FDataDir));
}

void TSingleInstance::Listen() {
  // This copy holds the lock: a socket file left by a crashed copy is stale.
  QLocalServer::removeServer(FServerName);
  FServer.listen(FServerName);
}

void TSingleInstance::AcceptClients() {
  while (QLocalSocket* socket = FServer.nextPendingConnection()) {
    if (FClients >= kMaxClients) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++FClients;
    connect(socket, &QObject::destroyed, this, [this] { --FClients; });
    // Qt buffers no more than a message; a client that sends more is dropped
    // below, one that sends too little is dropped when it has idled too long.
    socket->setReadBufferSize(kMaxMessage);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] {
      socket->abort();
      socket->deleteLater();
    });
    idle->start(FIdleMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadClient(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void TSingleInstance::ReadClient(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() >= kMaxMessage) {
      socket->abort();
      socket->deleteLater();
    }
    return;
  }
  const QByteArray line = socket->readLine(kMaxMessage + 1);
  const bool show = line == kShow;
  if (show) socket->write(kAnswer, qint64(sizeof kAnswer) - 1);
  socket->disconnectFromServer();
  if (show) emit Activated();
}
