// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the forms ask of the desktop: message boxes, alarm popups, popup menus
// that return the item chosen, the program that opens a link, the alarm
// sound and the file chooser. The program hands the real ones to the main
// window, which hands them on to the dialogs it opens; tests hand in fakes
// the same way.

#include <QPoint>
#include <QString>

#include "schedule/seams.h"
#include "ui/alarmsound.h"

class QAction;
class QMenu;
class QWidget;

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

// Asks the person for a file to open; an empty text when they cancel.
class TFilePicker {
 public:
  virtual ~TFilePicker() = default;
  virtual QString OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) = 0;
};

struct TDesktop {
  TMessageBoxes& Boxes;
  TAlarmOpener& Alarms;
  TMenuPopper& Menus;
  TLinkOpener& Links;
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

class TQtFilePicker : public TFilePicker {
 public:
  QString OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
};
