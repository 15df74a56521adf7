// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the logic asks of the windows. The main window implements these with
// its list view, real popups and real message boxes; tests fake them.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

#include "platform/datetime.h"

// The second-column text of a row: the mode text, the moment as
// DateTimeToStr gives it, then "）". Rows keep the mode and the moment and
// format them when shown, so a refresh formats nothing for rows that nobody
// looks at. The moment must be one that DateTimeToStr accepts.
struct TSubItem {
  int32_t Mode = 0;
  TDateTime Moment = 0;
  QString Text() const;
};

// The rows of the reminder list. Row i shows record i. Every reminder takes
// part in the alarm tick, whatever its row shows; the rows only show.
class TListRows {
 public:
  virtual ~TListRows() = default;
  virtual void Clear() = 0;
  // Appends a row whose caption is the GBK title; returns its index.
  virtual int Append(QByteArrayView caption) = 0;
  // The second column shows the first sub-item of a row.
  virtual void AddSubItem(int row, const TSubItem& item) = 0;
  // Around a rebuild of many rows, so that a view is told once, not per row.
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  virtual int Count() const = 0;
  // The selected row, or -1.
  virtual int Selected() const = 0;
  // The caption as the list shows it.
  virtual QString Caption(int row) const = 0;
};

// Opens an alarm popup for a reminder (GBK title and content, and the moment
// it was due) and returns at once: the popup animates and draws by itself.
class TAlarmOpener {
 public:
  virtual ~TAlarmOpener() = default;
  virtual void OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) = 0;
};

// BeginUpdate now, EndUpdate on every way out.
class TRowsUpdate {
 public:
  explicit TRowsUpdate(TListRows& rows) : FRows(rows) { FRows.BeginUpdate(); }
  ~TRowsUpdate() { FRows.EndUpdate(); }
  TRowsUpdate(const TRowsUpdate&) = delete;
  TRowsUpdate& operator=(const TRowsUpdate&) = delete;

 private:
  TListRows& FRows;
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
