// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reminder editor: a new reminder (FOpenMode omAdd) or the record at
// FEditIndex (omEdit). The opener creates it for one modal showing, sets the
// caption "修改提醒" for editing, and destroys it afterwards.
//
// The change handlers keep the five time fields in range by wrapping a step
// at their ends (a typed number is held to the range), show the weekday of
// the moment a save would store, with its year when that is not this one,
// and refuse what goes beyond what the record holds of the title and the
// content, saying how much is left (the rules of store/recordtext.h,
// store/save.h and calendar/settime.h).

#include <QDialog>
#include <cstdint>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"
#include "store/save.h"

class QComboBox;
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
  // Another mode may allow 29 February, or no longer.
  void ModeRedioClick();
  // Raises when the save fails; the dialog then stays open with its values.
  void sbtnSaveClick();
  void btnMoreRepeatClick();

  // The notices in advance the editor offers, in minutes before the moment.
  static constexpr int kNoticeChoices[] = {5, 10, 15, 30, 60, 24 * 60};
  // "提前 10 分钟", "提前 1 小时", "提前 1 天".
  static QString NoticeChoiceText(int minutes);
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
  QComboBox* cbNotice;         // the notice in advance: none, 5 minutes .. 1 day before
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
  QLabel* lblTitleLeft;    // "还可输入 N 个字" under the title
  QLabel* lblContentLeft;  // the same beside the content's label

  void CreateControls();
  // The days the set month has for the chosen mode: 29 February for a
  // one-time or yearly reminder in any year.
  int DaysInSetMonth();
  void ShowLeft(QLabel* label, int bytesLeft);
  // The word shown when characters GBK cannot hold were left out of typed.
  static QString DroppedHint(const QString& typed);
  void ApplyColors();
  QString CurrentYear() const;

  // The rule chosen through 更多…, beyond the modes; empty for none.
  QByteArray FRule;
  TDateTime FRuleStart = 0;
  void ShowRule();
  // Chooses the notice of minutes, adding a choice for minutes no item offers
  // (an imported reminder may have them).
  void ShowNotice(int minutes);

  TDataDir FDir;
  const TClock& FClock;
  TMessageBoxes& FBoxes;
  bool FShown = false;
  QString FTitleText;    // the title as last accepted
  QString FContentText;  // the content as last accepted
};
