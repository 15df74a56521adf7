// SPDX-License-Identifier: GPL-3.0-or-later
#include "davserver.h"

#include <QEventLoop>
#include <QFile>
#include <QFileSystemWatcher>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>
#include <map>

namespace {

int FreePort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

// The Python that runs radicale: the one its script names.
QString RadicalePython() {
  QFile script(QStandardPaths::findExecutable(QStringLiteral("radicale")));
  if (!script.open(QIODevice::ReadOnly)) return QStringLiteral("python3");
  const QByteArray line = script.readLine().trimmed();
  return line.startsWith("#!") ? QString::fromLocal8Bit(line.mid(2).trimmed()) : QStringLiteral("python3");
}

std::map<TDavServerKind, std::unique_ptr<TDavServer>>& Servers() {
  static std::map<TDavServerKind, std::unique_ptr<TDavServer>> servers;
  return servers;
}

}  // namespace

const char* KindName(TDavServerKind kind) {
  return kind == TDavServerKind::Radicale ? "Radicale" : "Xandikos";
}

TDavServer::TDavServer(TDavServerKind kind, bool fsync) : FKind(kind) {
  FPort = FreePort();
  const QString port = QString::number(FPort);
  QByteArray ready;
  QFile log(FTemp.filePath(QStringLiteral("log")));
  if (log.open(QIODevice::WriteOnly)) log.close();
  FProcess.setProcessChannelMode(QProcess::MergedChannels);
  FProcess.setStandardOutputFile(log.fileName(), QIODevice::Append);
  // Python buffers what goes to a file: the ready line must come at once.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
  FProcess.setProcessEnvironment(env);
  if (kind == TDavServerKind::Radicale) {
    QFile users(FTemp.filePath(QStringLiteral("users")));
    if (users.open(QIODevice::WriteOnly)) users.write("tester:secret\n");
    users.close();
    ready = "Radicale server ready";
    // Radicale's fsync is no option of its command line: its own function is replaced.
    const QStringList launcher =
        fsync ? QStringList()
              : QStringList{QStringLiteral("-c"), QStringLiteral("import sys, radicale.pathutils as p\n"
                                                                 "p.fsync = lambda fd: None\n"
                                                                 "from radicale.__main__ import run\n"
                                                                 "sys.argv[0] = 'radicale'\n"
                                                                 "run()\n")};
    FProcess.start(
        fsync ? QStringLiteral("radicale") : RadicalePython(),
        launcher + QStringList{QStringLiteral("--config"), QString(), QStringLiteral("--server-hosts"),
                               QStringLiteral("127.0.0.1:") + port, QStringLiteral("--auth-type"),
                               QStringLiteral("htpasswd"), QStringLiteral("--auth-htpasswd-filename"), users.fileName(),
                               QStringLiteral("--auth-htpasswd-encryption"), QStringLiteral("plain"),
                               QStringLiteral("--auth-delay"), QStringLiteral("0"), QStringLiteral("--rights-type"),
                               QStringLiteral("owner_only"), QStringLiteral("--storage-filesystem-folder"),
                               FTemp.filePath(QStringLiteral("store")), QStringLiteral("--logging-level"),
                               QStringLiteral("info")});
  } else {
    ready = "Running on http";
    FProcess.start(QStringLiteral("xandikos"),
                   {QStringLiteral("-d"), FTemp.filePath(QStringLiteral("store")), QStringLiteral("--defaults"),
                    QStringLiteral("-l"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), port,
                    QStringLiteral("--current-user-principal"), QStringLiteral("/user/")});
  }
  // Ready when it says so in its log, a file (a pipe nobody reads while the
  // test waits elsewhere would fill and stop the server); the file is
  // watched, never polled, for at most the bound.
  QEventLoop loop;
  QFileSystemWatcher watcher({log.fileName()});
  QTimer deadline;
  deadline.setSingleShot(true);
  QByteArray said;
  auto look = [&] {
    QFile file(log.fileName());
    if (file.open(QIODevice::ReadOnly)) said = file.readAll();
    if (said.contains(ready) || FProcess.state() == QProcess::NotRunning) loop.quit();
  };
  QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, look);
  QObject::connect(&FProcess, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(20000);
  look();
  if (!said.contains(ready) && FProcess.state() != QProcess::NotRunning) loop.exec();
  if (!said.contains(ready))
    FProblem =
        QStringLiteral("%1 did not start: %2").arg(QString::fromLatin1(KindName(kind)), QString::fromLocal8Bit(said));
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
