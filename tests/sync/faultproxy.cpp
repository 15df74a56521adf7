// SPDX-License-Identifier: GPL-3.0-or-later
#include "faultproxy.h"

#include <QTcpSocket>
#include <memory>

namespace {

constexpr qint64 kHugeBytes = qint64(100) * 1024 * 1024;

// The whole request when buffer holds one: headers, then Content-Length bytes.
qsizetype RequestLength(const QByteArray& buffer) {
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return -1;
  qsizetype length = 0;
  for (const QByteArray& line : buffer.left(end).split('\n'))
    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
  return buffer.size() >= end + 4 + length ? end + 4 + length : -1;
}

// The request or answer with its Connection header saying close: one
// exchange per connection keeps the proxy simple.
QByteArray Closing(const QByteArray& message) {
  const qsizetype end = message.indexOf("\r\n\r\n");
  if (end < 0) return message;
  QList<QByteArray> lines = message.left(end).split('\n');
  QByteArray head;
  for (const QByteArray& line : lines) {
    const QByteArray lower = line.toLower();
    if (lower.startsWith("connection:") || lower.startsWith("keep-alive:")) continue;
    head += line.endsWith('\r') ? line + '\n' : line + "\r\n";
  }
  return head + "Connection: close\r\n\r\n" + message.mid(end + 4);
}

void Answer(QTcpSocket* client, const QByteArray& status, const QByteArray& extra = {}) {
  client->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\n" + extra + "Connection: close\r\n\r\n");
  client->disconnectFromHost();
}

}  // namespace

const char* FaultName(TFault fault) {
  switch (fault) {
    case TFault::None:
      return "none";
    case TFault::Drop:
      return "dropped in the body";
    case TFault::Status500:
      return "500";
    case TFault::Status503:
      return "503 Retry-After";
    case TFault::Status412:
      return "412";
    case TFault::Slow:
      return "past the timeout";
    case TFault::Huge:
      return "100 MB";
    case TFault::Hold:
      return "answer held back";
  }
  return "?";
}

TFaultProxy::TFaultProxy(quint16 upstreamPort) : FUpstream(upstreamPort) {
  FServer.listen(QHostAddress::LocalHost, 0);
  connect(&FServer, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* client = FServer.nextPendingConnection()) Serve(client);
  });
}

void TFaultProxy::Arm(TFault fault, int at) {
  FFault = fault;
  FAt = at;
  FSeen = 0;
  FApplied = false;
  FHeld = false;
  FMethods.clear();
}

void TFaultProxy::Serve(QTcpSocket* client) {
  auto buffer = std::make_shared<QByteArray>();
  connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
  connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
    *buffer += client->readAll();
    const qsizetype length = RequestLength(*buffer);
    if (length < 0) return;
    const QByteArray request = buffer->left(length);
    buffer->clear();
    Handle(client, request);
  });
}

void TFaultProxy::Handle(QTcpSocket* client, const QByteArray& request) {
  const int number = FSeen++;
  FMethods << request.left(request.indexOf(' '));
  TFault fault = number == FAt ? FFault : TFault::None;
  const bool writes = request.startsWith("PUT ") || request.startsWith("DELETE ");
  if (fault == TFault::Status412 && !writes) fault = TFault::None;
  if (fault != TFault::None) FApplied = true;
  switch (fault) {
    case TFault::Status500:
      return Answer(client, "500 Internal Server Error");
    case TFault::Status503:
      return Answer(client, "503 Service Unavailable", "Retry-After: 120\r\n");
    case TFault::Status412:
      return Answer(client, "412 Precondition Failed");
    case TFault::Slow:
      // Never a word: the client's time limit ends it.
      return;
    case TFault::Huge: {
      client->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                    QByteArray::number(kHugeBytes) + "\r\nConnection: close\r\n\r\n");
      auto sent = std::make_shared<qint64>(0);
      auto more = [client, sent] {
        static const QByteArray chunk(qsizetype{64} * 1024, ' ');
        while (*sent < kHugeBytes && client->bytesToWrite() < 4 * chunk.size() &&
               client->state() == QAbstractSocket::ConnectedState) {
          client->write(chunk);
          *sent += chunk.size();
        }
      };
      connect(client, &QTcpSocket::bytesWritten, client, more);
      more();
      return;
    }
    case TFault::None:
    case TFault::Drop:
    case TFault::Hold:
      break;
  }
  auto* upstream = new QTcpSocket(client);
  auto answer = std::make_shared<QByteArray>();
  connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, answer] { *answer += upstream->readAll(); });
  connect(upstream, &QTcpSocket::disconnected, client, [this, client, upstream, answer, fault] {
    *answer += upstream->readAll();
    upstream->deleteLater();
    if (fault == TFault::Hold) {
      FHeld = true;
      return;
    }
    if (fault == TFault::Drop) {
      // Half the body, or half the headers when there is none, then nothing.
      const qsizetype head = answer->indexOf("\r\n\r\n") + 4;
      const qsizetype body = answer->size() - head;
      client->write(answer->left(body > 1 ? head + body / 2 : head / 2));
      client->flush();
      client->abort();
      return;
    }
    client->write(Closing(*answer));
    client->disconnectFromHost();
  });
  upstream->connectToHost(QHostAddress::LocalHost, FUpstream);
  upstream->write(Closing(request));
}
