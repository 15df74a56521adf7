// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The repeat rules and notices in advance of the reminders that have them,
// kept in Koravel-rules.json beside the data file by the reminder's id:
//
//   {"0123456789abcdef": {"rrule": "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR",
//     "start": "2026-12-07 07:30:00", "mode": 2, "set": "1207073000", "notice": 10}}
//
// The record itself keeps the nearest of the six modes and the rule's true
// next moment, so builds that know no rules still ring it. An entry holds for
// a record only while the record has its id and the Mode and SetTime the
// entry was saved with: a reminder edited since by a build without rules (or
// deleted, its id gone) simply has no rule any more, and the entry is dropped
// at the next save. The rule file is saved before the data file (see
// ChangeDataAndRules for a save cut short between the two).

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "calendar/repeatrule.h"
#include "store/datafile.h"

struct TRuleEntry {
  TRepeatRule Rule;  // Text empty: the reminder keeps its mode, only the notice is ours
  int32_t Mode = rmOnce;
  QByteArray SetTime;         // "MMDDhhnnss"
  int32_t NoticeMinutes = 0;  // a notice this long before each moment; 0 none
  bool operator==(const TRuleEntry& other) const {
    return Rule.Text == other.Rule.Text && SecondOf(Rule.Start) == SecondOf(other.Rule.Start) && Mode == other.Mode &&
           SetTime == other.SetTime && NoticeMinutes == other.NoticeMinutes;
  }
};
using TRuleBook = std::map<uint64_t, TRuleEntry>;

// The longest notice in advance a reminder may have: a week.
constexpr int32_t kMaxNoticeMinutes = 7 * 24 * 60;

// Koravel-rules.json in the folder of the data file.
QString RuleFilePath(const QString& dataPath);
// What can be read of the file; nothing when it is missing or damaged.
TRuleBook LoadRules(const QString& path);

// The file read as LoadRules reads it, each entry once and no book: for
// --list, which looks each up once among a hundred thousand reminders and
// keeps none. Each id comes once, each rule text is held once, and
// everything lives as long as the reading.
class TRuleFileReading {
 public:
  struct TEntry {
    uint64_t Id = 0;
    const QByteArray* RuleText = nullptr;  // null: the entry holds a notice only
    TDateTime Start = 0;
    int32_t Mode = rmOnce;
    QByteArrayView SetTime;
    int32_t NoticeMinutes = 0;
  };
  explicit TRuleFileReading(const QString& path);
  const std::vector<TEntry>& Entries() const { return FEntries; }
  TRuleFileReading(const TRuleFileReading&) = delete;
  TRuleFileReading& operator=(const TRuleFileReading&) = delete;

 private:
  QByteArray FBytes;
  std::list<QByteArray> FTexts;
  TRuleBook FBook;  // a file the JSON document had to read
  std::vector<TEntry> FEntries;
};
// Saved whole through the atomic save; an empty book removes the file, so a
// folder without rules has none.
void SaveRules(const QString& path, const TRuleBook& rules);

// The entry that holds for the record, or null.
const TRuleEntry* EntryOf(const TRuleBook& rules, const TReminderRecord& record);
// The record's repeat rule, or null when it keeps its mode.
const TRepeatRule* RuleOf(const TRuleBook& rules, const TReminderRecord& record);
// The entries that hold for a record of the image.
TRuleBook KeptRules(const TRuleBook& rules, const TDataImage& image);
// The entry for a record about to be saved with the rule: its Mode the
// rule's nearest one, its SetTime the record's.
TRuleEntry EntryFor(const TRepeatRule& rule, const TReminderRecord& record, int32_t noticeMinutes = 0);

// Changes the data file as ChangeDataFile does, with the rule file beside
// it: change gets the image and the book, and when it returns true the book
// (only the entries that hold for a record of the changed image) is saved
// first, then the image; the book is saved only when it changed. Should the
// data file's save not happen, an old record whose entry went falls back to
// its mode, and one whose entry changed keeps its id, Mode and SetTime only
// where the new entry has them too: then it is the same reminder with the
// rule it was being given, and the next start puts its moment right.
template <typename TChange>
void ChangeDataAndRules(const QString& dataPath, TChange&& change) {
  const QString rulePath = RuleFilePath(dataPath);
  ChangeDataFile(dataPath, [&](TDataImage& image) {
    const TRuleBook loaded = LoadRules(rulePath);
    TRuleBook rules = loaded;
    if (!change(image, rules)) return false;
    const TRuleBook kept = KeptRules(rules, image);
    if (kept != loaded) SaveRules(rulePath, kept);
    return true;
  });
}
