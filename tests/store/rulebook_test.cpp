// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/rulebook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cstring>
#include <iterator>

#include "store/recordid.h"
#include "store/save.h"
#include "testutil.h"

namespace {

// Tests how repeat rules ride along with reminders. SaveReminder writes the fixed-layout data file
// and, only when a rule is given, a separate rule file keyed by the record's 64-bit id; LoadRules,
// RuleOf and KeptRules read that book back and match its entries to records. Each test makes a
// temporary data directory, seeds the data file through test helpers, saves through the local Save
// wrapper with a fixed clock and a fixed id, then inspects both files. The last tests feed
// hand-written and damaged rule-file texts to LoadRules and to TRuleFileReading and require the
// two readers to agree.
const char kNow[] = "2026-12-09 12:00:00.250";  // a Wednesday
// Weekdays only: from kNow (Wednesday 9 December, noon) the next 07:30 on this rule is Thursday 10
// December.
const QByteArray kWeekdays = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";

// Every input asks for 7 December 07:30:00 as the set time, a Monday before kNow, so the stored
// next moment has to be worked out rather than copied. Mode is rmOnce here; with a rule the stored
// mode comes from the save, as the first test shows.
TReminderInput RuleInput(TOpenMode openMode, const QByteArray& rule, int editIndex = 0, int notice = 0) {
  TReminderInput input;
  input.OpenMode = openMode;
  input.EditIndex = editIndex;
  input.Title = "wake up";
  input.Mode = rmOnce;
  input.SetTime = {QStringLiteral("12"), QStringLiteral("07"), QStringLiteral("07"), QStringLiteral("30"),
                   QStringLiteral("00")};
  input.Rule = rule;
  input.NoticeMinutes = notice;
  return input;
}

// The id lambda makes every reminder saved here get the same id, so tests can look entries up by
// 0x5151. An edit starts from the stored record at EditIndex, read with the exclusive read-write
// mode, as the editor does.
bool Save(const QString& path, const TReminderInput& input, uint64_t id = 0x5151) {
  TReminderRecord record;
  std::memset(&record, 0, sizeof record);
  TDataHeader header{};
  if (input.OpenMode == omEdit)
    record = ReadRecordFromFile(path, TFileMode::fmOpenReadWriteExclusive, uint32_t(input.EditIndex));
  return SaveReminder(path, input, record, header, TFixedClock(Moment(QString::fromLatin1(kNow))), [id] { return id; });
}

// The data file starts with one plain record, so the new reminder lands at index 1 and the plain
// one must come through untouched.
TEST(RuleBook, AReminderSavedWithARuleGetsAnIdItsEntryAndTheRulesNextMoment) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({MakeRecord("plain", rmDaily, "1201080000", "2026-12-10 08:00:00")}));
  ASSERT_TRUE(Save(dir.DataFile(), RuleInput(omAdd, kWeekdays)));

  const TDataImage image = LoadDataImage(dir.DataFile());
  const TReminderRecord saved = ReadRecord(image, 1);
  EXPECT_EQ(0x5151u, RecordId(saved));
  // The nearest mode for builds without rules; the rule's own next moment.
  EXPECT_EQ(rmDaily, saved.Mode);
  // Thursday 10 December, from the weekday rule, not one day after the set time by the record's
  // daily mode.
  EXPECT_EQ(QStringLiteral("2026-12-10 07:30:00"), Text(saved.NextTime));
  const TRuleBook rules = LoadRules(RuleFilePath(dir.DataFile()));
  ASSERT_EQ(1u, rules.size());
  const TRepeatRule* rule = RuleOf(rules, saved);
  ASSERT_NE(nullptr, rule);
  EXPECT_EQ(kWeekdays, rule->Text);
  // The entry's start is the entered set moment in the clock's year, not the computed next moment.
  EXPECT_EQ(QStringLiteral("2026-12-07 07:30:00"), Text(rule->Start));
  // The record without a rule has none, and kept no id.
  EXPECT_EQ(nullptr, RuleOf(rules, ReadRecord(image, 0)));
  // A record saved without a rule keeps id 0; only a rule gives a record an id.
  EXPECT_EQ(0u, RecordId(ReadRecord(image, 0)));
}

// With no rule, the saved bytes must equal exactly what MakeDataFile builds for a plain record,
// and no rule file may appear.
TEST(RuleBook, WithoutRulesNoRuleFileIsReadOrWrittenAndTheBytesAreTheOldOnes) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));
  TReminderInput plain = RuleInput(omAdd, QByteArray());
  plain.Mode = rmDaily;
  ASSERT_TRUE(Save(dir.DataFile(), plain));
  EXPECT_FALSE(QFile::exists(RuleFilePath(dir.DataFile())));
  TReminderRecord expected = MakeRecord("wake up", rmDaily, "1207073000", QStringLiteral("2026-12-10 07:30:00"));
  EXPECT_EQ(MakeDataFile({expected}), ReadAll(dir.DataFile()));
}

// Adds with a rule and a 10-minute notice, then edits index 0 with no rule; the entry and, being
// the last one, the whole rule file must go.
TEST(RuleBook, EditingTheRuleAwayDropsItsEntryAndTheFile) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));
  ASSERT_TRUE(Save(dir.DataFile(), RuleInput(omAdd, kWeekdays, 0, 10)));
  // The notice is stored in the rule entry, looked up here by the fixed id.
  EXPECT_EQ(10, LoadRules(RuleFilePath(dir.DataFile())).at(0x5151).NoticeMinutes);
  TReminderInput plain = RuleInput(omEdit, QByteArray());
  plain.Mode = rmWeekly;
  ASSERT_TRUE(Save(dir.DataFile(), plain));
  EXPECT_FALSE(QFile::exists(RuleFilePath(dir.DataFile())));
  const TReminderRecord saved = ReadRecord(LoadDataImage(dir.DataFile()), 0);
  EXPECT_EQ(rmWeekly, saved.Mode);
  // The next moment now follows the weekly mode, since no rule is left to steer it.
  EXPECT_EQ(QStringLiteral("2026-12-16 07:30:00"), Text(saved.NextTime));
}

// Both errors come from SaveReminder through ErrorText; the data file must still hold its original
// bytes and no rule file may have been created.
TEST(RuleBook, ARuleWithNoMomentLeftOrNotOursIsRefusedAndNothingIsWritten) {
  TTempDataDir dir;
  const QByteArray before = MakeDataFile({});
  WriteAll(dir.DataFile(), before);
  // Two daily moments counted from 7 December are both before kNow, so the rule has nothing left
  // to fire.
  EXPECT_EQ(RuleEndedText(), ErrorText([&] { Save(dir.DataFile(), RuleInput(omAdd, "FREQ=DAILY;COUNT=2")); }));
  // FREQ=SECONDLY is refused with this text.
  EXPECT_EQ(QStringLiteral("重复规则最短每分钟一次"),
            ErrorText([&] { Save(dir.DataFile(), RuleInput(omAdd, "FREQ=SECONDLY")); }));
  EXPECT_EQ(before, ReadAll(dir.DataFile()));
  EXPECT_FALSE(QFile::exists(RuleFilePath(dir.DataFile())));
}

// Builds an entry from a record without saving any file, and shows which record changes break the
// match.
TEST(RuleBook, AnEntryHoldsOnlyForItsIdWithTheModeAndSetTimeItWasSavedWith) {
  TReminderRecord record = MakeRecord("r", rmDaily, "1207073000", QStringLiteral("2026-12-10 07:30:00"));
  SetRecordId(record, 7);
  // EntryFor takes the rule and start and records the mode and set time from the record it is made
  // for.
  const TRuleBook rules{{7, EntryFor({kWeekdays, Moment(QStringLiteral("2026-12-07 07:30:00"))}, record)}};
  EXPECT_NE(nullptr, RuleOf(rules, record));
  // Each row: what a build without rules (or a deletion) changed.
  const struct {
    const char* what;
    std::function<void(TReminderRecord&)> change;
  } kCases[] = {
      {"another id", [](TReminderRecord& r) { SetRecordId(r, 8); }},
      {"no id", [](TReminderRecord& r) { SetRecordId(r, 0); }},
      {"another mode", [](TReminderRecord& r) { r.Mode = rmWeekly; }},
      {"another set time", [](TReminderRecord& r) { SetSlotText(r.SetTime, "1207080000"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    TReminderRecord changed = record;
    c.change(changed);
    EXPECT_EQ(nullptr, RuleOf(rules, changed));
    // KeptRules drops the entry too, as the image holds no record that still matches it.
    EXPECT_TRUE(KeptRules(rules, TDataImage(MakeDataFile({changed}))).empty());
  }
  // Its NextTime moved by an older build: still the same reminder.
  TReminderRecord moved = record;
  // Only id, mode and set time are checked; a NextTime one second later still matches.
  moved.NextTime += 1;
  EXPECT_NE(nullptr, RuleOf(rules, moved));
}

// Loading skips entries it cannot use instead of failing the whole file.
TEST(RuleBook, ADamagedFileOrEntryGivesWhatCanBeRead) {
  TTempDataDir dir;
  const QString path = RuleFilePath(dir.DataFile());
  // Entry 7 is good, entry 8 has an unknown FREQ, and "zz" is not a hex id; only 7 must survive.
  WriteAll(path,
           "{\"0000000000000007\": {\"rrule\": \"FREQ=DAILY\", \"start\": \"2026-12-07 07:30:00\", \"mode\": 2, "
           "\"set\": \"1207073000\"}, \"0000000000000008\": {\"rrule\": \"FREQ=NEVER\", \"start\": "
           "\"2026-12-07 07:30:00\", \"mode\": 2, \"set\": \"1207073000\"}, \"zz\": {}}");
  const TRuleBook rules = LoadRules(path);
  ASSERT_EQ(1u, rules.size());
  EXPECT_EQ("FREQ=DAILY", rules.at(7).Rule.Text);
  WriteAll(path, "{not json");
  // Text that is not JSON at all gives an empty book, not an error.
  EXPECT_TRUE(LoadRules(path).empty());
  // Writing over the damaged file and reading it back gives the same book.
  SaveRules(path, rules);
  EXPECT_EQ(rules, LoadRules(path));
}

// LoadRules has a plain reader for files laid out as SaveRules writes them, and falls back to the
// JSON document for anything else; this test checks that both paths, and TRuleFileReading, give
// the same book.
TEST(RuleBook, APlainFileReadsAsTheJsonDocumentReadsIt) {
  TTempDataDir dir;
  const QString path = RuleFilePath(dir.DataFile());
  // The book as SaveRules writes it: entries with rules, a month end, a leap
  // day, one with only a notice.
  TRuleBook saved;
  saved[7] = {{"FREQ=DAILY", Moment("2026-12-07 07:30:00")}, rmDaily, "1207073000", 0};
  // An id with the top bit set checks that ids are read as unsigned 64-bit hex; the start is a
  // leap day at the last second.
  saved[0x8000000000000001] = {{kWeekdays, Moment("2024-02-29 23:59:59")}, rmDaily, "0229235959", 10};
  saved[9] = {{"FREQ=MONTHLY;BYDAY=-1FR", Moment("2026-01-30 19:00:00")}, rmMonthly, "0130190000", 0};
  // An empty rule with only a notice must still round-trip.
  saved[10] = {{}, rmWeekly, "0101000000", 15};
  SaveRules(path, saved);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray written = file.readAll();
  file.close();
  // The book read from what SaveRules wrote must equal what was saved, before the text table is
  // tried.
  EXPECT_EQ(saved, LoadRules(path));

  // One well-formed entry without its closing brace, so rows can append members or close it.
  const QByteArray entry =
      R"("0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 2, "set": "1207073000")";
  // Each row: a file's text; each is read once as it is and once with a
  // member only the JSON document takes ("zz": [1], no id), which makes the
  // whole file go to the document: the two books must be the same.
  const QByteArray kFiles[] = {
      written,
      "{" + entry + "}}",
      "\r\n\t{ " + entry + " }\t}\r\n",
      "{" + entry + ", \"notice\": 0}}",
      "{" + entry + ", \"notice\": 5}, \"0000000000000008\": {\"mode\": 3, \"set\": \"0101000000\", \"notice\": 7}}",
      R"({"0000000000000007": {"set": "1207073000", "mode": 2, "start": "2026-12-07 07:30:00", "rrule": "FREQ=DAILY"}})",
      // Damaged or unusual entries, which the document judges.
      "{" + entry + ", \"mode\": 3}}",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 2.0, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": "2", "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 02, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 9999999999, "set": "1"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 2, "set": "12", "notice": -5}})",
      R"({"0000000000000007": {"rrule": "\u0046REQ=DAILY", "start": "2026-12-07 07:30:00", "mode": 2, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-02-30 07:30:00", "mode": 2, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "start": "2026-12-7 07:30:00", "mode": 2, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DAILY", "mode": 2, "set": "1207073000"}})",
      R"({"0000000000000007": {"rrule": "FREQ=SOMETIMES", "start": "2026-12-07 07:30:00", "mode": 2, "set": "12"}})",
      R"({"0000000000000007": {"rrule": "", "mode": 2, "set": "1207073000", "notice": 3}})",
      R"({"0000000000000007": {"mode": 2, "set": "12070730é0"}})",
      // What a string may not hold plainly, at each place of the eight bytes read at once.
      R"({"0000000000000007": {"rrule": "FREQ=DAILY;BYHOUR=7\u0041", "start": "2026-12-07 07:30:00", "mode": 2, "set": "1"}})",
      R"({"0000000000000007": {"rrule": "FREQ=DA\"ILY", "start": "2026-12-07 07:30:00", "mode": 2, "set": "1207073000"}})",
      R"({"0000000000000007": {"mode": 2, "set": "12\u00300730"}})",
      R"({"0000000000000007": {"mode": 2, "set": "12070730\u0030"}})",
      "{\"0000000000000007\": {\"mode\": 2, \"set\": \"1207073\x7f\"}}",
      "{\"0000000000000007\": {\"mode\": 2, \"set\": \"12070730\x1f\"}}",
      "{\"0000000000000007\": {\"mode\": 2, \"set\": \"1207\t0730\"}}",
      "{\"0000000000000007\": {\"mode\": 2, \"set\": \"\x80\"}}",
      "{\"0000000000000007\": {\"mode\": 2, \"set\": \"1207073000 ~\"}}",
      "{\"000000000000007\x7f\": {\"mode\": 2, \"set\": \"1\"}}",
      R"({"0000000000000007": {"mode": 2, "set": "1", "Mode": 3}})",
      R"({"0000000000000007": {"mode": 2, "set": "1", "notica": 3}})",
      R"({"0000000000000007": {"mode": 2}})",
      R"({"0000000000000007": [], "0000000000000008": {"mode": 1, "set": "1"}})",
      R"({"000000000000000A": {"mode": 2, "set": "1"}, "00000000000000b": {"mode": 2, "set": "1"}})",
      R"({"0000000000000000": {"mode": 2, "set": "1"}, "000000000000000c": {"mode": 4, "set": "1"}})",
      R"({"000000000000000c": {"mode": 2, "set": "1"}, "000000000000000c": {"mode": 4, "set": "2"}})",
      // Ids out of order, once each and one of them twice.
      R"({"000000000000000d": {"mode": 2, "set": "1"}, "000000000000000c": {"mode": 4, "set": "2"}})",
      QByteArray(R"({"000000000000000d": {"mode": 2, "set": "1"}, "000000000000000c": {"mode": 4, "set": "2"},)") +
          R"( "000000000000000d": {"mode": 3, "set": "3"}})",
      R"({"000000000000000c": {"mode": 2, "set": "1", "set": "2"}})",
      R"({"000000000000000c": {"mode": 2, "set": "1"}} x)",
      R"({"000000000000000c": {"mode": 2, "set": "1"},})",
      "{}",
      "[]",
      "",
  };
  // The reading without a book (--list's) gives the book's entries, each once.
  auto readingBook = [&path] {
    // TRuleFileReading parses the file on its own, with no book; its entries are rebuilt into a
    // book here so the two can be compared.
    const TRuleFileReading reading(path);
    TRuleBook book;
    for (const TRuleFileReading::TEntry& e : reading.Entries()) {
      // The reader must report each id once, even where the text repeats an id.
      EXPECT_EQ(0u, book.count(e.Id));
      // A missing rule text is taken as an empty one, as the book stores it.
      book[e.Id] = {{e.RuleText ? *e.RuleText : QByteArray(), e.Start}, e.Mode, e.SetTime.toByteArray(), e.NoticeMinutes};
    }
    return book;
  };
  // Counts the texts that gave a non-empty book.
  int nonEmpty = 0;
  for (const QByteArray& text : kFiles) {
    SCOPED_TRACE(text.toStdString());
    WriteAll(path, text);
    const TRuleBook plain = LoadRules(path);
    EXPECT_EQ(plain, readingBook());
    QByteArray general = text;
    // The extra member goes before the last closing brace; texts with no brace, or with it first,
    // are used only as they stand.
    const qsizetype end = general.lastIndexOf('}');
    // "zz" is not a hex id and its value is an array, so the plain reader cannot take this text
    // and the JSON document must read it; the book must not change.
    if (end > 0) general.insert(end, R"(, "zz": [1])");
    WriteAll(path, general);
    EXPECT_EQ(LoadRules(path), plain);
    EXPECT_EQ(plain, readingBook());
    nonEmpty += plain.empty() ? 0 : 1;
  }
  // More than a third of the texts must yield entries, so the agreement is not only between empty
  // books.
  EXPECT_GT(nonEmpty, int(std::size(kFiles)) / 3);
}

}  // namespace
