// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the widget tests share: the boxes the application object shows its
// top-level errors in, and a desktop of fakes to hand to the forms.

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QUrl>
#include <functional>
#include <vector>

#include "testutil.h"
#include "ui/desktop.h"

// The boxes given to the application object; errors that end an event land here.
TFakeBoxes& AppErrorBoxes();

// Records every menu opened and answers with Choice; OnPopup runs while the
// menu is "open", as a nested event loop would.
class TFakeMenus : public TMenuPopper {
 public:
  QAction* Popup(QMenu* menu, const QPoint& at) override {
    Opened.push_back({menu, at});
    if (OnPopup) OnPopup();
    return Choice;
  }
  struct TOpened {
    QMenu* Menu;
    QPoint At;
  };
  std::vector<TOpened> Opened;
  QAction* Choice = nullptr;
  std::function<void()> OnPopup;
};

// Every link the forms asked for, instead of a real mail program.
class TFakeLinks : public TLinkOpener {
 public:
  void Open(const QUrl& link) override { Opened.push_back(link); }
  std::vector<QUrl> Opened;
};

// Remembers when it was armed for; a test fires it by calling the handler.
class TFakeTimer : public TWakeTimer {
 public:
  void ArmAt(TDateTime moment) override {
    ArmedAt = moment;
    IsArmed = true;
  }
  void Stop() override { IsArmed = false; }
  bool Armed() const override { return IsArmed; }
  TDateTime ArmedAt = 0;
  bool IsArmed = false;
};

// The fakes as one desktop. Boxes are the application's own, so a test sees
// every box in the order it was shown, whoever showed it.
struct TFakeDesktop {
  TFakeDesktop() { AppErrorBoxes() = TFakeBoxes(); }
  ~TFakeDesktop() { AppErrorBoxes() = TFakeBoxes(); }
  TFakeBoxes& Boxes = AppErrorBoxes();
  TFakeAlarms Alarms;
  TFakeMenus Menus;
  TFakeLinks Links;
  TFakeTimer Timer;
  TDesktop Desktop{Boxes, Alarms, Menus, Links, Timer};
};
