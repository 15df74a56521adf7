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
// desktop does not honour always-on-top windows. Nothing here waits for the
// service: a notification is known by a handle of our own (never 0) from the
// moment it is posted, before the service has given it an id.
class TNotifier {
 public:
  // What a person can do from an alarm's notification: what the popup's
  // links 稍后提醒 and 知道了 do.
  enum TAction { naSnooze, naDismiss };

  virtual ~TNotifier() = default;
  // Posts a notification, offering the alarm's actions where withActions and
  // the service shows actions, and returns its handle. With replaces, the
  // notification of that handle is changed instead and keeps its handle.
  virtual int Notify(const QString& title, const QString& text, bool withActions, int replaces = 0) = 0;
  // Takes a notification back; one whose id has not come yet goes as soon as
  // it comes. Unknown handles are ignored.
  virtual void Close(int handle) = 0;

  // Told when a person picks an action in a notification.
  std::function<void(int handle, TAction action)> OnAction;
};

// The settings the desktop side reads and writes.
class TDesktopSettings {
 public:
  virtual ~TDesktopSettings() = default;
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
  TDesktopSettings& Settings;
  TAlarmSound& Sound;
  TFilePicker& Files;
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
