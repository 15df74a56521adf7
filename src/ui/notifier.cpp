// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notifier.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

#include "platform/appid.h"
#include "platform/logging.h"

TDBusNotifier::TDBusNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), FBus(bus) {
  if (!FBus.isConnected()) {
    qCDebug(lcDesktop) << "no session bus: alarms are not posted as notifications";
    return;
  }
  const QString service = QLatin1String(kService), path = QLatin1String(kPath), interface = QLatin1String(kInterface);
  // From any sender: the service's unique name changes when it restarts.
  FBus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this, SLOT(ActionInvoked(uint, QString)));
  FBus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
               SLOT(NotificationClosed(uint, uint)));
  const QDBusMessage ask = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
  auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(ask, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QStringList> reply = *call;
    if (reply.isValid()) {
      FMarkup = reply.value().contains(QStringLiteral("body-markup"));
      FActions = reply.value().contains(QStringLiteral("actions"));
    }
    call->deleteLater();
  });
}

QDBusMessage TDBusNotifier::NotifyMessage(const QString& title, const QString& text, bool withActions,
                                          uint replacesId) const {
  // Where the body is read as markup, "<" and "&" in a reminder are text.
  const QString body = FMarkup ? text.toHtmlEscaped() : text;
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), kApplicationId);
  hints.insert(QStringLiteral("category"), QStringLiteral("x-koravel.alarm"));
  // Critical: the alarm stays until it is dismissed, as the popup does.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(2)));
  QStringList actions;
  if (withActions && FActions)
    actions << QLatin1String(kSnoozeKey) << tr("稍后提醒") << QLatin1String(kDismissKey) << tr("知道了");
  QDBusMessage message = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                        QLatin1String(kInterface), QStringLiteral("Notify"));
  message << QStringLiteral("Koravel") << replacesId << kApplicationId << title << body << actions << hints << -1;
  return message;
}

int TDBusNotifier::Notify(const QString& title, const QString& text, bool withActions, int replaces) {
  const auto known = FPosted.find(replaces);
  if (known != FPosted.end()) {
    TPosted& posted = known->second;
    if (posted.Id != 0)
      Send(replaces, NotifyMessage(title, text, withActions, posted.Id));
    else
      posted.Change = NotifyMessage(title, text, withActions);
    return replaces;
  }
  const int handle = ++FLastHandle;
  if (!FBus.isConnected()) return handle;
  FPosted[handle] = TPosted();
  Send(handle, NotifyMessage(title, text, withActions));
  return handle;
}

void TDBusNotifier::Send(int handle, const QDBusMessage& message) {
  const auto sent = FPosted.find(handle);
  if (sent != FPosted.end()) ++sent->second.InFlight;
  auto* watcher = new QDBusPendingCallWatcher(FBus.asyncCall(message, kCallTimeoutMs), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, handle](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    const auto found = FPosted.find(handle);
    if (found == FPosted.end()) {
      // Closed by the person meanwhile: what this call showed goes too.
      if (reply.isValid()) CloseId(reply.value());
      return;
    }
    TPosted& posted = found->second;
    --posted.InFlight;
    if (!reply.isValid()) {
      // No service, or one that failed: nothing is shown to take back.
      if (posted.Id == 0 && posted.InFlight == 0) FPosted.erase(found);
      return;
    }
    const uint id = reply.value();
    if (posted.Close) {
      // Taken back before this answer came: what it showed goes, once.
      if (id != posted.Id) CloseId(id);
      posted.Id = id;
      if (posted.InFlight == 0) FPosted.erase(found);
      return;
    }
    posted.Id = id;
    if (posted.Change) {
      QDBusMessage change = *posted.Change;
      posted.Change.reset();
      QList<QVariant> arguments = change.arguments();
      arguments[1] = QVariant::fromValue(posted.Id);
      change.setArguments(arguments);
      Send(handle, change);
    }
  });
}

void TDBusNotifier::Close(int handle) {
  const auto found = FPosted.find(handle);
  if (found == FPosted.end() || found->second.Close) return;
  TPosted& posted = found->second;
  posted.Close = true;
  posted.Change.reset();
  if (posted.Id != 0) CloseId(posted.Id);
  // A replacement still on its way would otherwise come back as a stranger
  // and be closed a second time.
  if (posted.InFlight == 0) FPosted.erase(found);
}

void TDBusNotifier::CloseId(uint id) {
  const QDBusMessage close =
      QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath), QLatin1String(kInterface),
                                     QStringLiteral("CloseNotification"))
      << id;
  FBus.asyncCall(close, kCallTimeoutMs);
}

void TDBusNotifier::ActionInvoked(uint id, const QString& key) {
  for (const auto& [handle, posted] : FPosted) {
    if (posted.Id != id || posted.Close) continue;
    // Copied: the listener may close this very notification.
    const int which = handle;
    if (!OnAction) return;
    if (key == QLatin1String(kSnoozeKey))
      OnAction(which, naSnooze);
    else if (key == QLatin1String(kDismissKey))
      OnAction(which, naDismiss);
    return;
  }
}

void TDBusNotifier::NotificationClosed(uint id, uint /*reason*/) {
  for (auto it = FPosted.begin(); it != FPosted.end(); ++it) {
    if (it->second.Id == id) {
      FPosted.erase(it);
      return;
    }
  }
}
