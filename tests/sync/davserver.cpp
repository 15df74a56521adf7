// SPDX-License-Identifier: GPL-3.0-or-later
#include "davserver.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpServer>
#include <map>

namespace {

int FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

std::map<TDavServerKind, std::unique_ptr<TDavServer>>& Servers() {
  static std::map<TDavServerKind, std::unique_ptr<TDavServer>> servers;
  return servers;
}

}  // namespace

const char* KindName(TDavServerKind kind) {
  return kind == TDavServerKind::Radicale ? "Radicale" : "Xandikos";
}

TDavServer::TDavServer(TDavServerKind kind) : FKind(kind) {
  FPort = FreePort();
  const QString port = QString::number(FPort);
  QByteArray ready;
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
  if (kind == TDavServerKind::Radicale) {
    QFile users(FTemp.filePath(QStringLiteral("users")));
    if (users.open(QIODevice::WriteOnly)) users.write("tester:secret\n");
    users.close();
    ready = "Radicale server ready";
    FProcess.start(
        QStringLiteral("radicale"),
        {QStringLiteral("--config"), QString(), QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:") + port,
         QStringLiteral("--auth-type"), QStringLiteral("htpasswd"), QStringLiteral("--auth-htpasswd-filename"),
         users.fileName(), QStringLiteral("--auth-htpasswd-encryption"), QStringLiteral("plain"),
         QStringLiteral("--auth-delay"), QStringLiteral("0"), QStringLiteral("--rights-type"),
         QStringLiteral("owner_only"), QStringLiteral("--storage-filesystem-folder"),
         FTemp.filePath(QStringLiteral("store")), QStringLiteral("--logging-level"), QStringLiteral("info")});
  } else {
    ready = "Running on http";
    FProcess.start(QStringLiteral("xandikos"),
                   {QStringLiteral("-d"), FTemp.filePath(QStringLiteral("store")), QStringLiteral("--defaults"),
                    QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port,
                    QStringLiteral("--current-user-principal"), QStringLiteral("/user/")});
  }
  // Ready when it says so; its lines are read as they come, never waited for
  // longer than the bound.
  QByteArray said;
  const QDeadlineTimer deadline(20000);
  while (!said.contains(ready)) {
    if (FProcess.state() == QProcess::NotRunning || deadline.hasExpired()) {
      FProblem = QStringLiteral("%1 did not start: %2")
                     .arg(QString::fromLatin1(KindName(kind)), QString::fromLocal8Bit(said + FProcess.readAll()));
      return;
    }
    FProcess.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    said += FProcess.readAll();
  }
  // Radicale writes a line for every request: read and dropped whenever the
  // test's event loop runs, so the pipe never fills.
  QObject::connect(&FProcess, &QProcess::readyRead, &FProcess, [this] { FProcess.readAll(); });
}

TDavServer::~TDavServer() {
  if (FProcess.state() != QProcess::NotRunning) {
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) {
      FProcess.kill();
      FProcess.waitForFinished(5000);
    }
  }
}

QUrl TDavServer::Url() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(FPort));
}

QString TDavServer::User() const {
  return FKind == TDavServerKind::Radicale ? QStringLiteral("tester") : QString();
}

QString TDavServer::Password() const {
  return FKind == TDavServerKind::Radicale ? QStringLiteral("secret") : QString();
}

QString TDavServer::Home() const {
  return FKind == TDavServerKind::Radicale ? Url().toString() + QStringLiteral("tester/")
                                           : Url().toString() + QStringLiteral("user/calendars/");
}

TDavServer& TDavServer::Shared(TDavServerKind kind) {
  auto& slot = Servers()[kind];
  if (!slot) slot = std::make_unique<TDavServer>(kind);
  return *slot;
}

void TDavServer::StopAll() {
  Servers().clear();
}
