// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/refresh.h"

#include "calendar/calendar.h"

QString ModeText(int mode) {
  static const QString kTexts[] = {QStringLiteral("仅此一次（"), QStringLiteral("每时提醒（"),
                                   QStringLiteral("每天提醒（"), QStringLiteral("每周提醒（"),
                                   QStringLiteral("每月提醒（"), QStringLiteral("每年提醒（")};
  if (!IsKnownMode(mode)) return QString();
  return kTexts[mode];
}

QString TSubItem::Text() const {
  QString text = ModeText(Mode);
  text.reserve(40);
  AppendDateTimeToStr(text, Moment);
  text += QChar(u'）');
  return text;
}

void RefreshList(TListRows& rows, TListBuffers& buffers, const QString& dataPath, const TClock& clock, bool catchUp,
                 std::optional<TDateTime> reference, std::vector<TCaughtUp>* caughtUp) {
  const TRowsUpdate update(rows);
  rows.Clear();
  TFileStream file(dataPath, TFileMode::fmOpenReadWriteExclusive);
  buffers.FHeader = ReadHeader(file);
  if (!CheckSignature(buffers.FHeader)) return;

  TReminderRecord& record = buffers.FRecord;
  for (uint32_t i = 0; i < buffers.FHeader.Count; ++i) {
    ReadRecord(file, i, record);
    const int row = rows.Append(SlotView(record.Title));
    // A mode outside 0 to 5 would keep its moment for ever and never leave
    // the loop; such a (damaged) record is left as it is.
    if (catchUp && IsKnownMode(record.Mode)) {
      const TDateTime now = reference ? *reference : clock.Now();
      const TDateTime due = record.NextTime;
      while (record.NextTime < now) {
        QString dateText, timeText;
        SplitMoment(record.NextTime, dateText, timeText);
        record.NextTime = NextOccurrence(record.Mode, dateText, timeText, now);
        WriteRecord(file, i, record);
        ReadRecord(file, i, record);
      }
      if (caughtUp && record.NextTime != due)
        caughtUp->push_back({i, SlotText(record.Title), record.Mode, due, record.NextTime});
    }
    if (IsKnownMode(record.Mode)) {
      // The text is formatted when shown; a moment it could not show fails
      // here, as its formatting would.
      CheckDateTime(record.NextTime);
      rows.AddSubItem(row, {record.Mode, record.NextTime});
    }
  }
}
