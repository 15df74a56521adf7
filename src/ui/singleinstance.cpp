// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/singleinstance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace {

QString ServerNameFor(const QString& dataDir) {
  const QString canonical = QDir(dataDir).canonicalPath();
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  return QStringLiteral("koravel-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool AskRunningCopy(const QString& name) {
  // The copy holding the lock may still be starting its server.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(200)) {
      socket.write("show\n");
      socket.waitForBytesWritten(500);
      socket.disconnectFromServer();
      return true;
    }
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

TSingleInstance::TSingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent),
      FLock(QDir(dataDir).filePath(QStringLiteral(".koravel.lock"))),
      FServerName(ServerNameFor(dataDir)) {
  // Only a live process holds the lock; a crashed one's is taken over.
  FLock.setStaleLockTime(0);
  connect(&FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = FServer.nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      emit Activated();
    }
  });
}

TSingleInstance::~TSingleInstance() {
  FServer.close();
  if (FLock.isLocked()) FLock.unlock();
}

bool TSingleInstance::Acquire() {
  if (!FLock.tryLock(0)) {
    if (FLock.error() == QLockFile::LockFailedError) {
      AskRunningCopy(FServerName);
      return false;
    }
    // A directory we cannot write: the data file cannot be made either, and
    // the start-up says so; no second copy can hold the lock there.
    return true;
  }
  QLocalServer::removeServer(FServerName);
  FServer.setSocketOptions(QLocalServer::UserAccessOption);
  FServer.listen(FServerName);
  return true;
}
