// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the logic asks of the windows. The main window implements these with
// its list view, real popups and real message boxes; tests fake them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>

#include "platform/datetime.h"
#include "store/datafile.h"
#include "store/rulebook.h"

// The rows of the reminder list: row i shows record i of an image of the data
// file, its title and, in the second column, its mode and next moment
// (SecondColumnText in schedule/refresh.h). Rows format their texts when they
// are drawn, so showing many reminders costs nothing for the rows nobody looks
// at. Every reminder takes part in the alarm tick, whatever its row shows.
class TListRows {
 public:
  virtual ~TListRows() = default;
  // Shows the records the image holds (at most its Count); no row stays selected.
  virtual void Show(const TDataImage& image) = 0;
  // No rows.
  virtual void Clear() = 0;
  virtual int Count() const = 0;
  // The selected row, or -1.
  virtual int Selected() const = 0;
  // Selects the row, as a click on it would.
  virtual void Select(int row) = 0;
  // The caption as the list shows it.
  virtual QString Caption(int row) const = 0;
  // The rules the rows of the next Show repeat by (the second column says
  // them in words); rows that list no rules show the modes.
  virtual void ShowRules(const TRuleBook& rules) { (void)rules; }
};

// Opens an alarm popup for a reminder (GBK title and content, and the moment
// it was due) and returns at once: the popup animates and draws by itself.
class TAlarmOpener {
 public:
  virtual ~TAlarmOpener() = default;
  virtual void OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) = 0;
  // A notice in advance of the reminder due at that moment, minutesLeft
  // (rounded up) before it: shown, never snoozed, and no alarm of its own.
  virtual void OpenNotice(const QByteArray& title, const QByteArray& content, TDateTime due, int minutesLeft) = 0;
  // The next alarm the tick knows of falls due at that moment: time to get
  // ready for it. Nothing by default.
  virtual void AlarmDueAt(TDateTime due) { static_cast<void>(due); }
  // Calls then once the alarms opened so far are on the screen and drawn, or
  // at once when there is nothing to wait for. The tick saves what rang from
  // here, so that the save of a large file never holds up a popup's paint.
  virtual void WhenShown(const std::function<void()>& then) { then(); }
};

enum class TMsgIcon { Information, Question, Error };
enum class TMsgButtons { Ok, YesNo };
enum class TMsgResult { Ok, Yes, No };

// A modal message box; returns the button pressed.
class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual TMsgResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) = 0;
};

// The standard error box: caption "Koravel", error icon, OK, and "." after a
// message whose last character sorts after ".".
QString ErrorBoxText(const QString& message);
void ShowErrorBox(TMessageBoxes& boxes, const QString& message);
