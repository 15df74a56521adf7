// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/davclient.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslError>
#include <QTimer>

namespace {

// How often a request waiting for its answer looks whether it was stopped:
// short against the time a person waits for the program to quit.
constexpr int kStopPollMs = 20;

}  // namespace

QString StoppedError() {
  return QCoreApplication::translate("TSyncReport", "同步已停止");
}

bool IsLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QString CheckServerUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty())
    return QCoreApplication::translate("davclient", "服务器地址“%1”不对").arg(url.toString());
  if (url.scheme() == QLatin1String("https")) return {};
  if (url.scheme() == QLatin1String("http") && IsLoopbackHost(url.host())) return {};
  if (url.scheme() == QLatin1String("http"))
    return QCoreApplication::translate("davclient", "服务器地址要用 https（http 只用于本机）：%1").arg(url.toString());
  return QCoreApplication::translate("davclient", "服务器地址“%1”不是 https 地址").arg(url.toString());
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
  const int defaultA = a.scheme() == QLatin1String("https") ? 443 : 80;
  const int defaultB = b.scheme() == QLatin1String("https") ? 443 : 80;
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultA) == b.port(defaultB);
}

QByteArray TDavAnswer::Header(const QByteArray& name) const {
  for (const auto& [key, value] : Headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

TDavClient::TDavClient(QUrl origin, const QString& user, const QString& password, QStringList trusted,
                       TDavLimits limits)
    : FOrigin(std::move(origin)),
      FTrusted(std::move(trusted)),
      FLimits(limits),
      FNetwork(std::make_unique<QNetworkAccessManager>()) {
  if (!user.isEmpty()) FAuthorization = "Basic " + QByteArray(user.toUtf8() + ':' + password.toUtf8()).toBase64();
  // We follow redirects ourselves, and only within the origin.
  FNetwork->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
  FNetwork->setAutoDeleteReplies(false);
}

TDavClient::~TDavClient() = default;

TDavAnswer TDavClient::Send(const QByteArray& method, const QUrl& url, const QByteArray& body,
                            const QList<QPair<QByteArray, QByteArray>>& headers) {
  QUrl at = url;
  for (int redirects = 0;; ++redirects) {
    if (!SameOrigin(at, FOrigin)) {
      TDavAnswer refused;
      refused.Error = QCoreApplication::translate("davclient", "服务器要把请求转到另一个地址（%1），为保护密码没有跟去")
                          .arg(at.toString());
      return refused;
    }
    TDavAnswer answer = SendOnce(method, at, body, headers);
    const bool redirect = answer.Status == 301 || answer.Status == 302 || answer.Status == 307 || answer.Status == 308;
    if (!redirect || !answer.Error.isEmpty()) return answer;
    if (redirects >= FLimits.MaxRedirects) {
      answer.Error = QCoreApplication::translate("davclient", "服务器转了太多次地址");
      return answer;
    }
    const QByteArray location = answer.Header("Location");
    if (location.isEmpty()) return answer;
    at = at.resolved(QUrl::fromEncoded(location));
  }
}

TDavAnswer TDavClient::SendOnce(const QByteArray& method, const QUrl& url, const QByteArray& body,
                                const QList<QPair<QByteArray, QByteArray>>& headers) {
  if (StopAsked()) {
    TDavAnswer stopped;
    stopped.Error = StoppedError();
    return stopped;
  }
  if (OnPoint) OnPoint(FPoints++);
  ++FRequests;
  QNetworkRequest request(url);
  request.setTransferTimeout(FLimits.TimeoutMs);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  if (!FAuthorization.isEmpty()) request.setRawHeader("Authorization", FAuthorization);
  if (!body.isEmpty()) {
    const bool ics = method == "PUT";
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      ics ? QByteArray("text/calendar; charset=utf-8") : QByteArray("application/xml; charset=utf-8"));
  }
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);

  TDavAnswer answer;
  std::unique_ptr<QNetworkReply> reply(FNetwork->sendCustomRequest(request, method, body));
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool timedOut = false, tooLarge = false, stopped = false;
  QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    reply->abort();
  });
  // Stopping comes from another thread while this one waits here.
  QTimer stopWatch;
  if (Stop) {
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
      if (!Stop->load() || stopped) return;
      stopped = true;
      reply->abort();
    });
    stopWatch.start(kStopPollMs);
  }
  QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
    if (tooLarge) return;
    if (answer.Body.size() + reply->bytesAvailable() > FLimits.MaxAnswerBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    answer.Body += reply->readAll();
  });
  QObject::connect(reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError>& errors) {
    const QSslCertificate certificate = errors.isEmpty() || errors.first().certificate().isNull()
                                            ? reply->sslConfiguration().peerCertificate()
                                            : errors.first().certificate();
    const QString fingerprint =
        QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    if (!certificate.isNull() && FTrusted.contains(fingerprint, Qt::CaseInsensitive))
      reply->ignoreSslErrors(errors);
    else
      answer.UntrustedFingerprint = fingerprint;
  });
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  deadline.start(FLimits.TimeoutMs);
  if (!reply->isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents);
  deadline.stop();
  stopWatch.stop();

  if (!tooLarge && !timedOut && !stopped) {
    if (answer.Body.size() + reply->bytesAvailable() > FLimits.MaxAnswerBytes)
      tooLarge = true;
    else
      answer.Body += reply->readAll();
  }
  answer.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  for (const auto& pair : reply->rawHeaderPairs()) answer.Headers.append(pair);
  if (stopped) {
    answer.Error = StoppedError();
  } else if (tooLarge) {
    answer.Error = QCoreApplication::translate("davclient", "服务器的回答太大（超过 %1 MB）").arg(FLimits.MaxAnswerBytes / (qint64(1024) * 1024));
  } else if (timedOut || reply->error() == QNetworkReply::OperationCanceledError) {
    answer.Error = QCoreApplication::translate("davclient", "服务器 %1 秒内没有回答").arg(FLimits.TimeoutMs / 1000);
  } else if (!answer.UntrustedFingerprint.isEmpty()) {
    answer.Error = QCoreApplication::translate("davclient", "服务器的证书不受信任（SHA-256 指纹 %1）")
                       .arg(answer.UntrustedFingerprint);
  } else if (answer.Status == 0) {
    answer.Error = QCoreApplication::translate("davclient", "连不上服务器：%1").arg(reply->errorString());
  } else if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
    // A transport failure after the status line: the body is not whole.
    answer.Error = QCoreApplication::translate("davclient", "连接中断：%1").arg(reply->errorString());
  }
  if (!answer.Error.isEmpty()) answer.Body.clear();
  if (OnPoint) OnPoint(FPoints++);
  return answer;
}
