// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A small HTTP proxy of the tests in front of a real server, on 127.0.0.1,
// that does to one request what networks and servers do: drop the connection
// inside the answer's body, answer 500, 503 with Retry-After, 412 (to a PUT
// or DELETE), never answer, or answer 100 MB; or hold the server's answer
// back for ever once the server has acted on the request. Every other request goes
// through as it is. It runs in the test's thread: the client's waits serve it.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>

enum class TFault { None, Drop, Status500, Status503, Status412, Slow, Huge, Hold };

const char* FaultName(TFault fault);

class TFaultProxy : public QObject {
 public:
  explicit TFaultProxy(quint16 upstreamPort);
  quint16 Port() const { return FServer.serverPort(); }
  // The request numbered at (0: the next one to come) meets the fault.
  void Arm(TFault fault, int at);
  // Requests seen since Arm.
  int Seen() const { return FSeen; }
  // The methods of the requests seen since Arm, in order.
  const QList<QByteArray>& Methods() const { return FMethods; }
  // Whether the armed fault was applied (a 412 needs a PUT or DELETE there).
  bool Applied() const { return FApplied; }
  // Whether the server has answered the request a Hold keeps from the client.
  bool Held() const { return FHeld; }

 private:
  void Serve(QTcpSocket* client);
  void Handle(QTcpSocket* client, const QByteArray& request);

  QTcpServer FServer;
  quint16 FUpstream;
  TFault FFault = TFault::None;
  int FAt = -1;
  int FSeen = 0;
  bool FApplied = false;
  bool FHeld = false;
  QList<QByteArray> FMethods;
};
