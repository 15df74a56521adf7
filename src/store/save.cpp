// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/save.h"

#include <QCoreApplication>
#include <algorithm>

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "store/rulebook.h"

QString RuleEndedText() {
  return QCoreApplication::translate("save", "这个重复规则以后不会再响了（次数或截止日期已过）");
}

TDateTime FirstAlarmMoment(int mode, const TSetTimeFields& fields, const TClock& clock) {
  const QByteArray setTime = ComposeSetTime(fields);
  return FirstOccurrence(mode, SetTimeDateText(setTime, DateToday(clock).left(4)), SetTimeTimeText(setTime),
                         clock.Now());
}

bool SaveReminder(const QString& dataPath, const TReminderInput& input, TReminderRecord& record, TDataHeader& header,
                  const TClock& clock, const TIdSource& ids) {
  if (!input.Rule.isEmpty())
    if (const QString problem = RuleProblem(input.Rule); !problem.isEmpty()) throw EPlatformError(problem);
  TReminderRecord composed = record;
  bool stillThere = true;
  const bool ours = !input.Rule.isEmpty() || input.NoticeMinutes > 0;
  const bool hadEntry = input.OpenMode == omEdit && RecordId(record) != 0 &&
                        LoadRules(RuleFilePath(dataPath)).count(RecordId(record)) > 0;
  auto compose = [&](TDataImage& image, TRuleBook* rules) {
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
    composed.Mode = input.Rule.isEmpty() ? input.Mode : NearestMode(input.Rule);
    SetSlotText(composed.SetTime, ComposeSetTime(input.SetTime));

    TRepeatRule rule;
    if (input.Rule.isEmpty()) {
      composed.NextTime = FirstAlarmMoment(input.Mode, input.SetTime, clock);
    } else {
      const QByteArray setTime = SlotText(composed.SetTime);
      const QString dateText = SetTimeDateText(setTime, DateToday(clock).left(4));
      const QString timeText = SetTimeTimeText(setTime);
      const TFormatSettings& own = ProgramFormatSettings();
      rule = {NormalRuleText(input.Rule), ComposeDateTime(StrToDate(dateText, own), StrToTime(timeText, own))};
      const std::optional<TDateTime> next = RuleMomentFrom(rule, SecondOf(clock.Now()));
      if (!next) throw EPlatformError(RuleEndedText());
      composed.NextTime = *next;
    }
    if (rules) {
      if (ours) {
        if (RecordId(composed) == 0) SetRecordId(composed, NewId(image, ids));
        (*rules)[RecordId(composed)] = EntryFor(rule, composed, input.NoticeMinutes);
      } else {
        rules->erase(RecordId(composed));
      }
    }
    SetSlotText(composed.Content, GbkLeftBytes(input.Content, kMaxContentBytes));

    WriteRecord(image, index, composed);
    if (adding) {
      TDataHeader raised = header;
      raised.Count = index + 1;
      WriteHeader(image, raised);
      header = raised;
    }
    return true;
  };
  if (ours || hadEntry)
    ChangeDataAndRules(dataPath, [&](TDataImage& image, TRuleBook& rules) { return compose(image, &rules); });
  else
    ChangeDataFile(dataPath, [&](TDataImage& image) { return compose(image, nullptr); });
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
