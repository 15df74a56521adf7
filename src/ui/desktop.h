// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the forms ask of the desktop: message boxes, alarm popups, popup menus
// that return the item chosen, the program that opens a link, the timer that
// wakes the alarm tick, the notification area, desktop notifications, the
// few settings these read, the alarm sound and the file chooser. The program
// hands the real ones to the main
// window, which hands them on to the dialogs it opens; tests hand in fakes
// the same way.

#include <QPoint>
#include <QString>
#include <functional>

#include "platform/waketimer.h"
#include "schedule/seams.h"
#include "ui/alarmsound.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QUrl;
class QWidget;
class TSettingsStore;

// Opens a menu at a screen point and waits; the action chosen, or null when
// the menu was dismissed.
class TMenuPopper {
 public:
  virtual ~TMenuPopper() = default;
  virtual QAction* Popup(QMenu* menu, const QPoint& at) = 0;
};

// Hands a link (a mailto: address) to the desktop's program for it. The
// answer is not looked at.
class TLinkOpener {
 public:
  virtual ~TLinkOpener() = default;
  virtual void Open(const QUrl& link) = 0;
};

// The notification area. Whether there is one decides what the close box
// does: hide the window into it, or end the program.
class TTray {
 public:
  virtual ~TTray() = default;
  // A notification area is there now to hold the icon.
  virtual bool Available() const = 0;
  // A short message from the icon.
  virtual void ShowMessage(QSystemTrayIcon& icon, const QString& title, const QString& text) = 0;
};

// Desktop notifications (org.freedesktop.Notifications): shown where a
// desktop does not honour always-on-top windows. Posting never waits.
class TNotifier {
 public:
  virtual ~TNotifier() = default;
  virtual void Notify(const QString& title, const QString& text) = 0;
};

// The settings the desktop side reads and writes.
class TDesktopSettings {
 public:
  virtual ~TDesktopSettings() = default;
  // Desktop/Notifications: an alarm also posts a desktop notification.
  virtual bool Notifications() const = 0;
  // Desktop/TrayHintShown: the notification area has said once that closing
  // the window keeps Koravel running.
  virtual bool TrayHintShown() const = 0;
  virtual void SetTrayHintShown() = 0;
};

// Asks the person for a file to open; an empty text when they cancel.
class TFilePicker {
 public:
  virtual ~TFilePicker() = default;
  virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) = 0;
  // A file to write; empty when none was chosen. None unless the picker can ask.
  virtual QString SaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
    (void)parent, (void)caption, (void)start, (void)filter;
    return QString();
  }
};

struct TDesktop {
  TMessageBoxes& Boxes;
  TAlarmOpener& Alarms;
  TMenuPopper& Menus;
  TLinkOpener& Links;
  TWakeTimer& Timer;  // on the same clock as the one the main window is given
  TTray& Tray;
  TNotifier& Notifier;
  TDesktopSettings& Settings;
  TAlarmSound& Sound;
  TFilePicker& Files;
};

// Opens alarms through another opener and also posts each one as a desktop
// notification, its title and text decoded and its lines ended by "\n", while
// enabled() says so (asked at every alarm, so a changed setting holds from
// the next alarm on).
class TNotifyingAlarms : public TAlarmOpener {
 public:
  TNotifyingAlarms(TAlarmOpener& alarms, TNotifier& notifier, std::function<bool()> enabled);
  void OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) override;

 private:
  TAlarmOpener& FAlarms;
  TNotifier& FNotifier;
  std::function<bool()> FEnabled;
};

// The real ones.
class TQtMessageBoxes : public TMessageBoxes {
 public:
  TMsgResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) override;
};

class TQtMenuPopper : public TMenuPopper {
 public:
  QAction* Popup(QMenu* menu, const QPoint& at) override;
};

class TQtLinkOpener : public TLinkOpener {
 public:
  void Open(const QUrl& link) override;
};

class TQtTray : public TTray {
 public:
  bool Available() const override;
  void ShowMessage(QSystemTrayIcon& icon, const QString& title, const QString& text) override;
};

// The settings kept in the settings file beside the data file.
class TStoredDesktopSettings : public TDesktopSettings {
 public:
  explicit TStoredDesktopSettings(TSettingsStore& settings) : FSettings(settings) {}
  bool Notifications() const override;
  bool TrayHintShown() const override;
  void SetTrayHintShown() override;

 private:
  TSettingsStore& FSettings;
};

class TQtFilePicker : public TFilePicker {
 public:
  QString OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
  QString SaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
};
