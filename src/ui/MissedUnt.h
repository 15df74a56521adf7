// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "错过的提醒": the reminders whose moments came while Koravel was not
// running, which the start-up moved on without an alarm. One row each: the
// title, the moment it was due, its mode, how many times it came due in all
// (an hourly one left for a day: 24) and when it rings next. Shown beside the
// main window, not modal: it waits for nobody, the alarms ring on, and it
// frees itself when closed.

#include <QDialog>
#include <vector>

#include "platform/datetime.h"
#include "schedule/refresh.h"

class QLabel;
class QPushButton;
class QTableWidget;

class TMissedFrm : public QDialog {
  Q_OBJECT

 public:
  // Columns of lvMissed.
  enum { colTitle, colDue, colMode, colTimes, colNext, kColumns };

  // startedAt: the start-up moment; each reminder's moments are counted from
  // the one it had up to then, that one included (or up to its new one, if
  // that is earlier).
  TMissedFrm(QWidget* owner, const std::vector<TCaughtUp>& missed, TDateTime startedAt);

 private:
  QLabel* lblHeading;
  QTableWidget* lvMissed;
  QPushButton* btnOk;
};
