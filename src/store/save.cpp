// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/save.h"

#include <algorithm>

#include "calendar/calendar.h"
#include "platform/gbk.h"

TDateTime FirstAlarmMoment(int mode, const TSetTimeFields& fields, const TClock& clock) {
  const QByteArray setTime = ComposeSetTime(fields);
  return FirstOccurrence(mode, SetTimeDateText(setTime, DateToday(clock).left(4)), SetTimeTimeText(setTime),
                         clock.Now());
}

bool SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock) {
  TReminderRecord composed = record;
  bool stillThere = true;
  ChangeDataFile(dataPath, [&](TDataImage& image) {
    const bool adding = input.OpenMode == omAdd;
    uint32_t index = uint32_t(input.EditIndex);
    if (!adding && !HoldsRecord(image, index, record)) {
      stillThere = false;
      return false;
    }
    if (adding) {
      header = ReadHeader(image);
      // Behind the last record there is; in a file whose Count runs past its
      // records that is not Count, and the new Count counts what is there.
      index = image.RecordsPresent();
    }

    SetSlotText(composed.Title, GbkLeftBytes(input.Title, kMaxTitleBytes));
    composed.Active = 1;
    composed.Mode = input.Mode;
    SetSlotText(composed.SetTime, ComposeSetTime(input.SetTime));

    composed.NextTime = FirstAlarmMoment(input.Mode, input.SetTime, clock);
    SetSlotText(composed.Content, GbkLeftBytes(input.Content, kMaxContentBytes));

    WriteRecord(image, index, composed);
    if (adding) {
      TDataHeader raised = header;
      raised.Count = index + 1;
      WriteHeader(image, raised);
      header = raised;
    }
    return true;
  });
  if (stillThere) record = composed;
  return stillThere;
}

uint32_t InsertRecord(const QString& dataPath, uint32_t index, const TReminderRecord& record) {
  uint32_t at = index;
  ChangeDataFile(dataPath, [&](TDataImage& image) {
    const uint32_t present = image.RecordsPresent();
    at = std::min(index, present);
    for (uint32_t i = present; i > at; --i) WriteRecord(image, i, ReadRecord(image, i - 1));
    WriteRecord(image, at, record);
    TDataHeader header = ReadHeader(image);
    header.Count = present + 1;
    WriteHeader(image, header);
    return true;
  });
  return at;
}
