// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notifier.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "platform/appid.h"

TDBusNotifier::TDBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {
  if (!FBus.isConnected()) return;
  const QDBusMessage ask = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                          QLatin1String(kInterface), QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isValid()) FMarkup = reply.value().contains(QStringLiteral("body-markup"));
    call->deleteLater();
  });
}

QDBusMessage TDBusNotifier::NotifyMessage(const QString& title, const QString& text) const {
  // Where the body is read as markup, "<" and "&" in a reminder are text.
  const QString body = FMarkup ? text.toHtmlEscaped() : text;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), kApplicationId);
  hints.insert(QStringLiteral("category"), QStringLiteral("x-koravel.alarm"));
  // Critical: the alarm stays until it is dismissed, as the popup does.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
  QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                        QLatin1String(kInterface), QStringLiteral("Notify"));
  message << QStringLiteral("Koravel") << 0U << kApplicationId << title << body << QStringList() << hints << -1;
  return message;
}

void TDBusNotifier::Notify(const QString& title, const QString& text) {
  if (!FBus.isConnected()) return;
  // The answer (the notification's id, or an error when no service is
  // there) is of no use: nothing waits for it.
  FBus.asyncCall(NotifyMessage(title, text), kCallTimeoutMs);
}
