// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder editor: a new reminder (FOpenMode omAdd) or the record at
// FEditIndex (omEdit). The opener creates it for one modal showing, sets the
// caption "修改提醒" for editing, and destroys it afterwards.
//
// The change handlers keep the five time fields in range by wrapping them at
// their ends, show the weekday of the set month and day in the current year,
// and cut the title and the content to what the record holds (the rules of
// store/recordtext.h and calendar/settime.h).

#include <QDialog>
#include <cstdint>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"
#include "store/save.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class TCSpinEdit;
class TRadioGroup;

class TAddFrm : public QDialog {
  Q_OBJECT

 public:
  // boxes: where an error met while the dialog opens is shown.
  TAddFrm(QWidget* owner, TDataDir dir, const TClock& clock, TMessageBoxes& boxes);

  TOpenMode FOpenMode = omAdd;
  int32_t FEditIndex = 0;
  TReminderRecord FRecord{};
  TDataHeader FHeader{};

  // Handlers, public so that tests drive them as the events would.
  void FormCreate();
  // Runs when the dialog is first shown; an edit whose record cannot be read
  // shows the error and opens with what was filled before it.
  void FormShow();
  void Edit1Change();
  void Memo1Change();
  void MonthEditChange();
  void DayEditChange();
  void HourEditChange();
  void MinEditChange();
  void SecEditChange();
  // Raises when the save fails; the dialog then stays open with its values.
  void sbtnSaveClick();
  void btnMoreRepeatClick();
  void sbtnCancelClick();
  void UpdateDayBound();
  // Raises the date error for a day beyond the month's end.
  void ShowWeekday();

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QGroupBox* GroupBox1;
  QLabel* Label1;
  QLineEdit* Edit1;
  QToolButton* sbtnSave;
  QToolButton* sbtnCancel;
  TRadioGroup* ModeRedio;
  QToolButton* btnMoreRepeat;  // "更多…": the richer choices (RuleUnt)
  QGroupBox* GroupBox2;
  TCSpinEdit* MonthEdit;
  QLabel* Label5;
  TCSpinEdit* DayEdit;
  QLabel* Label6;
  TCSpinEdit* HourEdit;
  QLabel* Label7;
  TCSpinEdit* MinEdit;
  QLabel* Label8;
  TCSpinEdit* SecEdit;
  QLabel* Label3;
  QFrame* Bevel1;
  QLabel* Label2;
  QLabel* Label4;
  QPlainTextEdit* Memo1;

  void CreateControls();
  void ApplyColors();
  QString CurrentYear() const;

  // The rule chosen through 更多…, beyond the modes; empty for none.
  QByteArray FRule;
  TDateTime FRuleStart = 0;
  void ShowRule();

  TDataDir FDir;
  const TClock& FClock;
  TMessageBoxes& FBoxes;
  bool FShown = false;
};
