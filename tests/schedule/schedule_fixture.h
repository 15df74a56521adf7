// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A main window's logic over a temporary data directory, a set clock and
// fakes of the list, the popups and the message boxes.

#include <gtest/gtest.h>

#include "platform/datetime.h"
#include "schedule/mainlogic.h"
#include "testutil.h"

class ScheduleTest : public ::testing::Test {
 public:
  void SetUp() override {
    FSaved = FormatSettings();
    // 24-hour clock without a leading zero, as the list examples read.
    FormatSettings().LongTimeLeadingZero = false;
    FormatSettings().TwelveHourClock = false;
    FormatSettings().TimeSeparator = QLatin1Char(':');
  }
  void TearDown() override { FormatSettings() = FSaved; }

  void WriteFile(const std::vector<TReminderRecord>& records) { WriteAll(Dir.DataFile(), MakeDataFile(records)); }
  QByteArray File() const { return ReadAll(Dir.DataFile()); }
  QString NextTimeOf(uint32_t index) const { return Text(RecordAt(File(), index).NextTime); }
  QStringList AlarmTitles() const {
    QStringList titles;
    for (const auto& a : Alarms.Opened) titles << QString::fromLatin1(a.Title);
    return titles;
  }

  TTempDataDir Dir;
  TFixedClock Clock;
  TFakeRows Rows;
  TFakeAlarms Alarms;
  TFakeBoxes Boxes;
  TMainLogic Logic{Rows, Alarms, Boxes, Clock, Dir.Dir()};

 private:
  TFormatSettings FSaved;
};
