// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Desktop notifications through the freedesktop.org notification service on
// the session bus. Every call is sent without waiting for its answer: with no
// bus or no service nothing is shown and nothing waits.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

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

  // Asks the service, without waiting, whether it reads markup in the body.
  explicit TDBusNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

  void Notify(const QString& title, const QString& text) override;
  // The Notify call for a reminder's title and text.
  QDBusMessage NotifyMessage(const QString& title, const QString& text) const;

 private:
  QDBusConnection FBus;
  bool FMarkup = false;  // the service takes the body as markup
};
