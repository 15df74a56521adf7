// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalSocket>
#include <cerrno>
#include <functional>

#include "platform/errors.h"
#include "platform/syscalls.h"

namespace {

constexpr int kRetryMs = 100;
// While a live copy holds the lock, how often a start looks again whether it
// answers now or has gone.
constexpr int kHeldRetryMs = 10;

QString SocketNameFor(const QString& folder, const QString& dataDir) {
  const QString canonical = QDir(dataDir).canonicalPath();
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QDir(folder).filePath(QStringLiteral("koravel-%1").arg(QString::fromLatin1(hash)));
}

// Only a folder no one else can reach keeps another user from taking the
// socket's name first or answering in our place.
bool PrivateFolder(const QByteArray& path) {
  struct stat st;
  return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
         (st.st_mode & 07777) == 0700;
}

int Retrying(const std::function<int()>& call) {
  int result;
  do result = call();
  while (result < 0 && errno == EINTR);
  return result;
}

// Whether someone accepts connections on the socket: a socket file whose
// owner answers is never removed.
bool SomeoneListens(const QString& name) {
  QLocalSocket socket;
  socket.connectToServer(name);
  const bool connected = socket.waitForConnected(1000);
  socket.abort();
  return connected;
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

QString SocketFolder(QString* problem) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (!runtime.isEmpty() && runtime.startsWith('/') && PrivateFolder(runtime)) return QFile::decodeName(runtime);
  QString ours = QDir(QDir::tempPath()).filePath(QStringLiteral("koravel-%1").arg(::getuid()));
  const QByteArray native = QFile::encodeName(ours);
  ::mkdir(native.constData(), 0700);
  if (PrivateFolder(native)) return ours;
  if (problem)
    *problem =
        QCoreApplication::translate("singleinstance",
                                    "Koravel 不能使用这个文件夹与另一个 Koravel 通信，因为它不是当前用户独占的文件夹"
                                    "（所有者、权限或者它是一个链接）：\n%1\n\n"
                                    "请删除这个文件夹，或者设置 XDG_RUNTIME_DIR，然后重新启动 Koravel。")
            .arg(QDir::toNativeSeparators(ours));
  return QString();
}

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
    : QObject(parent), FLockPath(QDir(dataDir).filePath(QStringLiteral(".koravel.lock"))), FDataDir(dataDir) {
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
  // The lock file stays: removing it could take the path from under a start
  // that has opened it and is about to lock it, and a file nobody has locked
  // holds nobody back.
  if (FLockFd >= 0) SysCalls().Close(FLockFd);
  if (FFolderFd >= 0) SysCalls().Close(FFolderFd);
}

void TSingleInstance::SetTimeouts(int answerMs, int idleMs, int relistenMs) {
  FAnswerMs = answerMs;
  FIdleMs = idleMs;
  FRelisten.setInterval(relistenMs);
}

bool TSingleInstance::Acquire() {
  FProblem.clear();
  const QString folder = SocketFolder(&FProblem);
  if (folder.isEmpty()) return false;
  FServerName = SocketNameFor(folder, FDataDir);
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    switch (TakeLock()) {
      case TTake::Owner:
        Listen();
        FRelisten.start();
        return true;
      case TTake::Failed:
        return false;
      case TTake::Held:
        break;
    }
    // A live copy holds the folder: it answers, or it is starting and will
    // listen in a moment, or it is going and the lock will be free.
    if (AskOnce(FServerName, FAnswerMs)) return false;
    if (clock.elapsed() >= FAnswerMs) {
      FProblem = UnresponsiveProblem();
      return false;
    }
    Wait(kHeldRetryMs);
  }
}

TSingleInstance::TTake TSingleInstance::TakeLock() {
  const QByteArray folder = QFile::encodeName(FDataDir);
  const int folderFd =
      Retrying([&] { return SysCalls().Open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
  if (folderFd >= 0 && Retrying([&] { return SysCalls().Flock(folderFd, LOCK_EX | LOCK_NB); }) != 0) {
    const bool busy = errno == EWOULDBLOCK;
    SysCalls().Close(folderFd);
    // Another start is taking the lock this very moment, or a copy holds a
    // folder that takes no lock file.
    if (busy) return TTake::Held;
    // A file system that locks no folders: the lock file alone decides.
    FFolderFd = -1;
  } else {
    FFolderFd = folderFd;
  }
  const TTake take = TakeLockFile();
  // Kept only by a copy that holds the folder itself.
  if (!(take == TTake::Owner && FLockFd < 0) && FFolderFd >= 0) {
    SysCalls().Close(FFolderFd);
    FFolderFd = -1;
  }
  return take;
}

TSingleInstance::TTake TSingleInstance::TakeLockFile() {
  const QByteArray path = QFile::encodeName(FLockPath);
  const QString folder = QDir::toNativeSeparators(FDataDir);
  const auto failed = [&](int err) {
    FProblem = tr("Koravel 无法锁定数据文件夹，为了不让两个 Koravel 同时提醒，这次没有启动：\n%1\n\n"
                  "原因：%2")
                   .arg(folder, SystemErrorText(err));
    return TTake::Failed;
  };
  // Never through a link, never blocked by a FIFO.
  int fd = Retrying(
      [&] { return SysCalls().Open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644); });
  if (fd >= 0) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      SysCalls().Close(fd);
      fd = -1;
      errno = EINVAL;
    }
  }
  if (fd < 0) {
    int err = errno;
    if (err != ELOOP && err != EINVAL && err != EISDIR && err != ENXIO && err != EACCES && err != EPERM && err != EROFS)
      return failed(err);
    if (err != EROFS) {
      // A link, something else than a file, or a file that cannot be opened:
      // no running copy holds it. A new file takes its place in one step;
      // starts doing the same meanwhile are held off by the folder's lock.
      QByteArray temp = path + ".XXXXXX";
      fd = SysCalls().MkOsTemp(temp.data(), O_CLOEXEC);
      if (fd >= 0 && (SysCalls().FChmod(fd, 0644) != 0 || SysCalls().Rename(temp.constData(), path.constData()) != 0)) {
        err = errno;
        SysCalls().Close(fd);
        SysCalls().Unlink(temp.constData());
        FProblem = tr("Koravel 无法取得数据文件夹的锁文件：\n%1\n\n"
                      "原因：%2\n\n请删除这个文件后重新启动 Koravel。")
                       .arg(QDir::toNativeSeparators(FLockPath), SystemErrorText(err));
        return TTake::Failed;
      }
      if (fd < 0) err = errno;
    }
    if (fd < 0) {
      // A folder that takes no new files (its data file is written in
      // place): the folder's own lock, held from now on, is the copy's.
      if ((err == EROFS || err == EACCES || err == EPERM) && FFolderFd >= 0) return TTake::Owner;
      return failed(err);
    }
  }
  if (Retrying([&] { return SysCalls().Flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      // The holder wrote its process id on the first line.
      char line[32] = {};
      const ssize_t n = ::pread(fd, line, sizeof line - 1, 0);
      FHolderPid = n > 0 ? QByteArray(line, n).split('\n').value(0).toLongLong() : 0;
    }
    SysCalls().Close(fd);
    if (err == EWOULDBLOCK) return TTake::Held;
    return failed(err);
  }
  // Who holds it, for the message a later start shows when this copy hangs.
  const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                            QCoreApplication::applicationName().toUtf8() + '\n' + QHostInfo::localHostName().toUtf8() +
                            '\n';
  qsizetype written = 0;
  int err = 0;
  if (Retrying([&] { return SysCalls().FTruncate(fd, 0); }) != 0) err = errno;
  while (err == 0 && written < holder.size()) {
    const ssize_t n =
        SysCalls().PWrite(fd, holder.constData() + written, size_t(holder.size() - written), off_t(written));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) err = errno;
    // A write that takes nothing and says nothing: the disk is full.
    if (n == 0) err = ENOSPC;
    if (n > 0) written += n;
  }
  if (err != 0) {
    // A lock that cannot be made is no lock: no second copy rings.
    SysCalls().Close(fd);
    return failed(err);
  }
  FLockFd = fd;
  return TTake::Owner;
}

QString TSingleInstance::UnresponsiveProblem() const {
  return tr("另一个 Koravel%1正在使用这个数据文件夹，但没有响应：\n%2\n\n"
            "请等它恢复响应，或者结束它，然后重新启动 Koravel。")
      .arg(FHolderPid > 0 ? tr("（进程 %1）").arg(FHolderPid) : QString(), QDir::toNativeSeparators(FDataDir));
}

void TSingleInstance::Listen() {
  // This copy holds the folder, so a socket file nobody answers on was left
  // by a copy that crashed. One that answers is somebody else's, and stays.
  if (QFileInfo::exists(FServerName) || QFileInfo(FServerName).isSymLink()) {
    if (SomeoneListens(FServerName)) return;
    QLocalServer::removeServer(FServerName);
  }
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
