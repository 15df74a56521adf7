// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop notifications through the freedesktop.org notification service on
// the session bus. Every call is sent without waiting for its answer: with no
// bus or no service nothing is shown and nothing waits. The id the service
// gives a notification comes later; until then the notification is known by
// its handle, and what is asked of it meanwhile (take it back, change it) is
// done when the id comes.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <map>
#include <optional>

#include "ui/desktop.h"

class TDBusNotifier : public QObject, public TNotifier {
  Q_OBJECT

 public:
  // The service's names on the bus.
  static constexpr char kService[] = "org.freedesktop.Notifications";
  static constexpr char kPath[] = "/org/freedesktop/Notifications";
  static constexpr char kInterface[] = "org.freedesktop.Notifications";
  // How long an unanswered call is kept before it is dropped.
  static constexpr int kCallTimeoutMs = 5000;
  // The keys of the alarm's actions.
  static constexpr char kSnoozeKey[] = "snooze";
  static constexpr char kDismissKey[] = "dismiss";

  // Asks the service, without waiting, whether it reads markup in the body
  // and shows actions, and listens for the actions picked.
  explicit TDBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

  int Notify(const QString& title, const QString& text, bool withActions, int replaces = 0) override;
  void Close(int handle) override;
  // The Notify call for a reminder's title and text, replacing the
  // notification of the service's id replacesId (0: a new one).
  QDBusMessage NotifyMessage(const QString& title, const QString& text, bool withActions = false,
                             uint replacesId = 0) const;

 private slots:
  void ActionInvoked(uint id, const QString& key);
  void NotificationClosed(uint id, uint reason);

 private:
  struct TPosted {
    uint Id = 0;         // the service's, once it has answered
    bool Close = false;  // taken back; kept while calls are still answered
    int InFlight = 0;    // calls for it not yet answered
    // A change asked for before the id came.
    std::optional<QDBusMessage> Change;
  };
  void Send(int handle, const QDBusMessage& message);
  void CloseId(uint id);

  QDBusConnection FBus;
  bool FMarkup = false;   // the service takes the body as markup
  bool FActions = false;  // the service shows actions
  int FLastHandle = 0;
  std::map<int, TPosted> FPosted;  // by handle: the notifications not known to be gone
};
