// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the widget tests share: the boxes the application object shows its
// top-level errors in, and a desktop of fakes to hand to the forms.

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPalette>
#include <QPoint>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include "testutil.h"
#include "ui/desktop.h"

// The boxes given to the application object; errors that end an event land here.
TFakeBoxes& AppErrorBoxes();

// A dark palette as dark desktop themes give one: dark grounds, light text,
// and the given link colour.
inline QPalette DarkPalette(const QColor& link = QColor(0x2a, 0x82, 0xda)) {
  QPalette palette;
  const QColor window(0x35, 0x35, 0x35), base(0x23, 0x23, 0x23), text(0xee, 0xee, 0xee);
  palette.setColor(QPalette::Window, window);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, window);
  palette.setColor(QPalette::ToolTipBase, QColor(0x40, 0x40, 0x40));
  palette.setColor(QPalette::ToolTipText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, window);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Link, link);
  palette.setColor(QPalette::Highlight, link);
  palette.setColor(QPalette::HighlightedText, Qt::black);
  return palette;
}

// The contrast ratio of two colours as the web's accessibility guidelines
// define it: 1 for equal ones, 21 for black on white.
inline double ContrastRatio(const QColor& one, const QColor& other) {
  auto luminance = [](const QColor& c) {
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
  };
  const double a = luminance(one), b = luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The application's palette set for as long as this lives.
class TAppPalette {
 public:
  explicit TAppPalette(const QPalette& palette) : FSaved(QApplication::palette()) { QApplication::setPalette(palette); }
  ~TAppPalette() { QApplication::setPalette(FSaved); }
  TAppPalette(const TAppPalette&) = delete;
  TAppPalette& operator=(const TAppPalette&) = delete;

 private:
  QPalette FSaved;
};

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
  void Prepare(const QUrl& source) override { Prepared.push_back(source); }
  struct TStart {
    QUrl Source;
    TSoundRepeat Repeat;
  };
  std::vector<TStart> Started;
  std::vector<QUrl> Prepared;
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
  QString SaveFile(QWidget*, const QString& caption, const QString& start, const QString& filter) override {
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

// A notification area that is there or not, as the test says, and the
// messages shown from its icon.
class TFakeTray : public TTray {
 public:
  bool Available() const override { return IsAvailable; }
  void ShowMessage(QSystemTrayIcon& icon, const QString& title, const QString& text) override {
    Messages.push_back({&icon, title, text});
  }
  struct TMessage {
    QSystemTrayIcon* Icon;
    QString Title, Text;
  };
  bool IsAvailable = false;
  std::vector<TMessage> Messages;
};

// Every desktop notification posted, and the ones still up.
class TFakeNotifier : public TNotifier {
 public:
  int Notify(const QString& title, const QString& text, bool withActions, int replaces = 0) override {
    Posted.push_back({title, text, withActions, replaces});
    if (replaces != 0 && Up.count(replaces) != 0) return replaces;
    Up.insert(++LastHandle);
    return LastHandle;
  }
  void Close(int handle) override {
    Closed.push_back(handle);
    Up.erase(handle);
  }
  // The person picks an action of the notification of handle.
  void Pick(int handle, TAction action) {
    if (OnAction) OnAction(handle, action);
  }
  struct TPosted {
    QString Title, Text;
    bool WithActions;
    int Replaces;
  };
  std::vector<TPosted> Posted;
  std::vector<int> Closed;
  std::set<int> Up;
  int LastHandle = 0;
};

class TFakeDesktopSettings : public TDesktopSettings {
 public:
  bool TrayHintShown() const override { return HintShown; }
  void SetTrayHintShown() override { HintShown = true; }
  bool HintShown = false;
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
  TFakeTray Tray;
  TFakeDesktopSettings Settings;
  TFakeSound Sound;
  TFakeFiles Files;
  TDesktop Desktop{Boxes, Alarms, Menus, Links, Timer, Tray, Settings, Sound, Files};
};
