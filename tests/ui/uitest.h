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

// The alarm sound without a device: what was started and stopped. A single
// play "ends" when a test clears Playing.
class TFakeSound : public TAlarmSound {
 public:
  void Start(const QUrl& source, TSoundRepeat repeat) override {
    Started.push_back({source, repeat});
    Playing = true;
  }
  void Stop() override {
    ++Stops;
    Playing = false;
  }
  bool IsPlaying() const override { return Playing; }
  struct TStart {
    QUrl Source;
    TSoundRepeat Repeat;
  };
  std::vector<TStart> Started;
  int Stops = 0;
  bool Playing = false;
};

// Answers every file question with Answer and records the questions.
class TFakeFiles : public TFilePicker {
 public:
  QString OpenFile(QWidget*, const QString& caption, const QString& start, const QString& filter) override {
    Asked.push_back({caption, start, filter});
    return Answer;
  }
  struct TAsked {
    QString Caption, Start, Filter;
  };
  std::vector<TAsked> Asked;
  QString Answer;
};

// Every link the forms asked for, instead of a real mail program.
class TFakeLinks : public TLinkOpener {
 public:
  void Open(const QUrl& link) override { Opened.push_back(link); }
  std::vector<QUrl> Opened;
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
  TFakeSound Sound;
  TFakeFiles Files;
  TDesktop Desktop{Boxes, Alarms, Menus, Links, Sound, Files};
};
