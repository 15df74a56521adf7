#include "store/save.h"

#include "platform/gbk.h"
#include "schedule/calendar.h"

namespace {

// A spin field shows "5" or "05"; the record wants two digits either way.
QByteArray TwoDigitText(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return bytes.size() == 1 ? "0" + bytes : bytes;
}

// "MMDD" -> "yyyy-MM-DD" in the current year.
QString DateTextOf(const QByteArray& setTime, const QString& year) {
  const QString monthDay = QString::fromLatin1(setTime.left(4));
  return year + QLatin1Char('-') + monthDay.left(2) + QLatin1Char('-') + monthDay.mid(2);
}

// "hhnnss" -> "hh:nn:ss".
QString TimeTextOf(const QByteArray& setTime) {
  const QString hms = QString::fromLatin1(setTime.mid(4, 6));
  return hms.left(2) + QLatin1Char(':') + hms.mid(2, 2) + QLatin1Char(':') + hms.mid(4);
}

}  // namespace

void SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock) {
  TFileStream file(dataPath, TFileMode::fmOpenReadWriteExclusive);
  const bool adding = input.OpenMode == 0;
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
  SetSlotText(composed.SetTime, TwoDigitText(input.Month) + TwoDigitText(input.Day) + TwoDigitText(input.Hour) +
                                    TwoDigitText(input.Minute) + TwoDigitText(input.Second));

  const QByteArray setTime = SlotText(composed.SetTime);
  const QString dateText = DateTextOf(setTime, DateToday(clock).left(4));
  const QString timeText = TimeTextOf(setTime);
  composed.NextTime = ComposeDateTime(StrToDate(dateText), StrToTime(timeText));
  const TDateTime now = clock.Now();
  if (composed.NextTime < now) composed.NextTime = NextOccurrence(input.Mode, dateText, timeText, now);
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
