// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one way the sync talks to the server: a request, waited for in a local
// event loop of the thread that runs the sync (never the window's), through
// QNetworkAccessManager.
//
// Safe by default: https, except on loopback addresses; credentials only to
// the configured origin (scheme, host and port), so a redirect to http or to
// another origin is refused and no request ever leaves for one; every request
// has a time limit and a size limit on its answer; a certificate the system
// does not trust is used only when its SHA-256 fingerprint is one the person
// chose to trust for this server, otherwise the error names the fingerprint.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

class QNetworkAccessManager;

struct TDavLimits {
  int TimeoutMs = 30000;
  int PasswordTimeoutMs = 10000;  // the password command's
  qint64 MaxAnswerBytes = qint64(32) * 1024 * 1024;
  int MaxRedirects = 5;
};

struct TDavAnswer {
  int Status = 0;  // 0: no answer (Error says why)
  QByteArray Body;
  QList<QPair<QByteArray, QByteArray>> Headers;
  QString Error;
  // A certificate we were not told to trust: its SHA-256, "AB:CD:...".
  QString UntrustedFingerprint;
  QByteArray Header(const QByteArray& name) const;
  bool Ok() const { return Error.isEmpty() && Status >= 200 && Status < 300; }
};

// The error of a request abandoned because the sync was stopped.
QString StoppedError();

// "https" or loopback "http"; otherwise the reason it is refused.
QString CheckServerUrl(const QUrl& url);
bool IsLoopbackHost(const QString& host);
// The same scheme, host and port.
bool SameOrigin(const QUrl& a, const QUrl& b);

class TDavClient {
 public:
  // origin: the configured server; trusted: fingerprints ("AB:CD:..") of
  // certificates the person chose to trust for it.
  TDavClient(QUrl origin, const QString& user, const QString& password, QStringList trusted, TDavLimits limits = {});
  ~TDavClient();
  TDavClient(const TDavClient&) = delete;
  TDavClient& operator=(const TDavClient&) = delete;

  TDavAnswer Send(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                  const QList<QPair<QByteArray, QByteArray>>& headers = {});
  int Requests() const { return FRequests; }
  const QUrl& Origin() const { return FOrigin; }
  // Called before each request and after each answer (the fault tests stop
  // the sync there).
  std::function<void(int point)> OnPoint;
  // Set from another thread to stop: a request waiting for its answer is
  // abandoned at once and no other is sent; both then end with Stopped().
  std::shared_ptr<const std::atomic_bool> Stop;
  bool StopAsked() const { return Stop && Stop->load(); }

 private:
  TDavAnswer SendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                      const QList<QPair<QByteArray, QByteArray>>& headers);

  QUrl FOrigin;
  QByteArray FAuthorization;
  QStringList FTrusted;
  TDavLimits FLimits;
  std::unique_ptr<QNetworkAccessManager> FNetwork;
  int FRequests = 0;
  int FPoints = 0;
};
