// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window of the alarms that found no room for a popup: when more alarms
// ring at once than a screen holds popups, the rest are listed here, one line
// each (when it was due and the title; the text shows as the line's tip),
// under "另有 N 个提醒同时到期". Later ones are added to the same window.
// Like a popup it stays on top, opens without taking the keyboard, and is
// put off ("全部稍后提醒") or closed ("知道了") as a whole.

#include <QString>
#include <QWidget>

class QCloseEvent;
class QLabel;
class QListWidget;
class QPushButton;

class TMoreFrm : public QWidget {
  Q_OBJECT

 public:
  // What its frame may add to its height.
  static constexpr int kFrameRoom = 32;

  TMoreFrm();

  void Add(const QString& due, const QString& title, const QString& content);
  int Count() const;
  // Opens it in the lower left corner of the screen's free area, away from
  // the cascade of popups, or raises it.
  void ShowOnTop();

  // Handlers, public so that tests drive them as clicks would.
  void btnSnoozeAllClick();
  void btnDismissClick();

 signals:
  // Every listed alarm is put off by the default time; the window is closing.
  void SnoozedAll();
  // The window began to close, whichever way.
  void Closing();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QLabel* lblHeading;
  QListWidget* lbAlarms;
  QPushButton* btnSnoozeAll;
  QPushButton* btnDismiss;

  QString Heading() const;
  void TakeFocus();

  bool FClosingTold = false;
};
