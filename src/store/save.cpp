// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/save.h"

#include "calendar/calendar.h"
#include "platform/gbk.h"

void SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock) {
  TFileStream file(dataPath, TFileMode::fmOpenReadWriteExclusive);
  const bool adding = input.OpenMode == omAdd;
  uint32_t index = uint32_t(input.EditIndex);
  if (adding) {
    header = ReadHeader(file);
    index = header.Count;
  }

  // The whole record is composed, and its moment converted, before anything is
  // written: a date that names no day then leaves the file as it was.
  TReminderRecord composed = record;
  SetSlotText(composed.Title, GbkLeftBytes(input.Title, kMaxTitleBytes));
  composed.Active = 1;
  composed.Mode = input.Mode;
  SetSlotText(composed.SetTime, ComposeSetTime(input.SetTime));

  const QByteArray setTime = SlotText(composed.SetTime);
  const QString dateText = SetTimeDateText(setTime, DateToday(clock).left(4));
  const QString timeText = SetTimeTimeText(setTime);
  composed.NextTime = FirstOccurrence(input.Mode, dateText, timeText, clock.Now());
  SetSlotText(composed.Content, GbkLeftBytes(input.Content, kMaxContentBytes));

  // The record goes in before Count counts it, so an interrupted add leaves at
  // most a stray record behind the last one, which no reader sees.
  WriteRecord(file, index, composed);
  if (adding) {
    TDataHeader raised = header;
    raised.Count = index + 1;
    WriteHeader(file, raised);
    header = raised;
  }
  record = composed;
}
