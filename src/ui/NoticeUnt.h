// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The notice in advance: a small window, "还有 10 分钟：交房租" above the moment
// the reminder is due. It is no alarm: nothing to put off, nothing moves on;
// one click anywhere on it closes it. Like the popups it stays on top and
// opens without taking the keyboard.

#include <QString>
#include <QWidget>

class QLabel;

class TNoticeFrm : public QWidget {
  Q_OBJECT

 public:
  TNoticeFrm();

  // "还有 10 分钟：交房租", "还有 1 小时：…", "还有 1 天：…"; a notice shown
  // late says the time truly left ("还有 2 小时 5 分钟：…").
  static QString NoticeText(int minutesLeft, const QString& title);

  // Before it is shown: the title, the minutes left, the due line.
  void SetTexts(const QString& title, int minutesLeft, const QString& due);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QLabel* lblNotice;
  QLabel* lblDue;
};
