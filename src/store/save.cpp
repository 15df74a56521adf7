// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/save.h"

#include "calendar/calendar.h"
#include "platform/gbk.h"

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

    const QByteArray setTime = SlotText(composed.SetTime);
    const QString dateText = SetTimeDateText(setTime, DateToday(clock).left(4));
    const QString timeText = SetTimeTimeText(setTime);
    composed.NextTime = FirstOccurrence(input.Mode, dateText, timeText, clock.Now());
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
