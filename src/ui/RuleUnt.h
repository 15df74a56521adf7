// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "更多重复方式": the editor's richer choices beyond its six modes. Every N
// minutes to years, chosen weekdays (周一至周五 and 周末 with one click), the
// Nth or last weekday of the month, until a date or N times. What it holds
// becomes an RRULE below the line (ComposeRule).

#include <QDialog>

#include "calendar/repeatrule.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QRadioButton;
class QSpinBox;

class TRuleFrm : public QDialog {
  Q_OBJECT

 public:
  // start is the editor's moment, for the words said of the rule.
  TRuleFrm(QWidget* owner, TDateTime start);
  // What exec gives when the reminder is to repeat by its mode only.
  static constexpr int kModesOnly = 2;
  TRuleChoice Choice() const;
  // The rule the choices make.
  QByteArray Rule() const { return ComposeRule(Choice()); }

  QSpinBox* IntervalEdit;
  QComboBox* UnitBox;
  QCheckBox* DayChecks[7];  // Monday first
  QCheckBox* ByWeekdayCheck;
  QComboBox* NthBox;
  QComboBox* WeekdayBox;
  QRadioButton* EndNever;
  QRadioButton* EndUntil;
  QRadioButton* EndCount;
  QDateEdit* UntilEdit;
  QSpinBox* CountEdit;
  QLabel* WordsLabel;

 private:
  void ChoiceChanged();
  void SetDays(int days);
  TDateTime FStart;
};
