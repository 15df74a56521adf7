// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/actions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "calendar/calendar.h"
#include "exchangetest.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "schedule/refresh.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "testutil.h"

namespace {

// The fixed "now" of every fixture. It is a Monday at noon, so moments earlier on 2026-06-15 are
// already past.
const char kNow[] = "2026-06-15 12:00:00";

// A context on a temporary folder, a set clock, Berlin's zone and ids 1, 2, 3...
struct TFixture {
  // Each fixture has its own temporary folder, so no test sees another's data file.
  TTempDataDir Dir;
  TFixedClock Clock{Moment(QString::fromLatin1(kNow))};
  // The ids handed out start at 1 because the generator pre-increments; the first new uid is
  // therefore ...0001.
  uint64_t NextId = 0;
  // The id generator captures this, so a context must not outlive the fixture it came from.
  TExchangeContext Context() {
    return TExchangeContext{Dir.Dir(), Clock, BerlinZone(), [this] { return ++NextId; }};
  }
};

// Wraps VEVENT text in a minimal VCALENDAR with CRLF line ends, giving a file that imports.
QString Ics(const QByteArray& body) {
  return QString::fromUtf8("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Test//EN\r\n" + body +
                           "END:VCALENDAR\r\n");
}

// AddAction writes one record and prints its uid: the id in 16 hex digits, then "@koravel". The
// file is then an 8-byte header plus one 320-byte record. A typed "\n" is stored as "\r\n", and
// SetTime holds month, day, hour, minute and second as ten digits.
TEST(AddAction, AddsOneReminderWithAnIdAndSaysItsUid) {
  TFixture f;
  const TActionResult r = AddAction(f.Context(), QStringLiteral("午饭"), QStringLiteral("2026-06-20 12:30:00"),
                                    QStringLiteral("weekly"), QStringLiteral("两行\n内容"));
  EXPECT_EQ(0, r.ExitCode);
  EXPECT_EQ(QByteArray("0000000000000001@koravel\n"), r.Out);
  EXPECT_EQ(QString(), r.Err);
  const QByteArray file = ReadAll(f.Dir.DataFile());
  ASSERT_EQ(8 + 320, file.size());
  const TReminderRecord record = RecordAt(file, 0);
  EXPECT_EQ(Gbk(QStringLiteral("午饭")), SlotText(record.Title));
  EXPECT_EQ(Gbk(QStringLiteral("两行\r\n内容")), SlotText(record.Content));
  EXPECT_EQ(QByteArray("0620123000"), SlotText(record.SetTime));
  EXPECT_EQ(rmWeekly, record.Mode);
  EXPECT_EQ(1, record.Active);
  EXPECT_EQ(QStringLiteral("2026-06-20 12:30:00"), Text(record.NextTime));
  EXPECT_EQ(1u, RecordId(record));
}

// Every refusal must exit with 1, give a message starting with the expected text, and leave the
// one-record file byte for byte as it was. Sixteen two-byte GBK characters make 32 bytes against a
// limit of 31. A moment one second before now is refused for a once reminder.
TEST(AddAction, TheEditorsRulesRefuseWithAClearMessageAndLeaveTheFileAlone) {
  // Each row: title, moment, repeat, text; the start of the message.
  const struct {
    const char* Title;
    const char* At;
    const char* Repeat;
    const char* Text;
    const char* Error;
  } kCases[] = {
      {"一二三四五六七八九十一二三四五六", "2026-06-20 12:30:00", "once", "",
       "标题太长：最多 31 个字节（GBK 编码），现在有 32 个"},
      {"t", "2026-06-20 12:30:00", "once", nullptr,
       "内容太长：最多 255 个字节（GBK 编码，换行算 2 个），现在有 256 个"},
      // The characters are named; stored, they would have become "?".
      {"😀", "2026-06-20 12:30:00", "once", "", "标题里有 GBK 无法保存的字符：「😀」"},
      {"t", "2026-06-20 12:30:00", "once", "😀", "内容里有 GBK 无法保存的字符：「😀」"},
      {"⏰起床𝄞", "2026-06-20 12:30:00", "once", "", "标题里有 GBK 无法保存的字符：「⏰」「𝄞」"},
      {"t", "2026-06-20 12:30:00", "once", "안녕", "内容里有 GBK 无法保存的字符：「안」「녕」"},
      {"t", "2026-06-15 11:59:59", "once", "", "时间 2026-06-15 11:59:59 已经过去了"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Error);
    TFixture f;
    const QByteArray before = MakeDataFile({MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00")});
    WriteAll(f.Dir.DataFile(), before);
    // 127 line breaks and one letter: 255 bytes would fit, this is one more.
    const QString text = c.Text ? QString::fromUtf8(c.Text) : QString(127, QLatin1Char('\n')) + QStringLiteral("ab");
    const TActionResult r = AddAction(f.Context(), QString::fromUtf8(c.Title), QString::fromLatin1(c.At),
                                      QString::fromLatin1(c.Repeat), text);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_TRUE(r.Err.startsWith(QString::fromUtf8(c.Error))) << r.Err.toStdString();
    EXPECT_EQ(before, ReadAll(f.Dir.DataFile()));
  }
}

// A daily reminder given 06-01 08:00, with now at 06-15 12:00, is stored at 06-16 08:00. That is
// the first daily moment after now, because 06-15 08:00 has also passed.
TEST(AddAction, APastMomentOfARepeatingOneStartsWhereTheCatchUpWouldMoveIt) {
  TFixture f;
  ASSERT_EQ(0, AddAction(f.Context(), QStringLiteral("t"), QStringLiteral("2026-06-01 08:00:00"),
                         QStringLiteral("daily"), QString())
                   .ExitCode);
  EXPECT_EQ(QStringLiteral("2026-06-16 08:00:00"), Text(RecordAt(ReadAll(f.Dir.DataFile()), 0).NextTime));
}

// The plain listing gives one tab-separated line per record, in file order and not by time. Each
// line holds the upcoming moment, the repeat name and the GBK-decoded title. The monthly reminder
// on the 31st skips June, which has none, and shows 07-31. The file's bytes must be unchanged
// afterwards, so listing computes these moments without saving them.
TEST(ListAction, ListsTheNextMomentsWithoutMovingAnythingOrGivingIds) {
  TFixture f;
  const QByteArray before = MakeDataFile({
      MakeRecord("late", rmDaily, "0610080000", "2026-06-10 08:00:00"),
      MakeRecord(Gbk(QStringLiteral("月末")), rmMonthly, "0531090000", "2026-05-31 09:00:00"),
      MakeRecord("ahead", rmOnce, "0701080000", "2026-07-01 08:00:00"),
  });
  WriteAll(f.Dir.DataFile(), before);
  const TActionResult r = ListAction(f.Context(), false);
  EXPECT_EQ(0, r.ExitCode);
  EXPECT_EQ(QStringLiteral("2026-06-16 08:00:00\tdaily\tlate\n"
                           "2026-07-31 09:00:00\tmonthly\t月末\n"
                           "2026-07-01 08:00:00\tonce\tahead\n")
                .toUtf8(),
            r.Out);
  EXPECT_EQ(before, ReadAll(f.Dir.DataFile()));
}

TEST(ListAction, EveryKindOfRecordListsAsTheRecordByRecordFormulaSaysAcrossManyReads) {
  // The oracle: each record read whole, its moment through UpcomingMoment and
  // MomentText, its title through Qt's converter.
  QStringDecoder gbk("GBK", QStringConverter::Flag::Stateless);
  // The oracle builds the expected output record by record. A record whose NextTime is not a valid
  // date shows the damaged-time marker. The repeat column shows the rule text when RuleOf finds an
  // entry, and otherwise the mode's name.
  auto expected = [&gbk](const std::vector<TReminderRecord>& records, size_t present, TDateTime now,
                         const TRuleBook& rules) {
    QString out;
    for (size_t i = 0; i < present; ++i) {
      const TReminderRecord& r = records[i];
      // Reset before each title so that a character cut off at the end of one slot cannot run into
      // the next title.
      gbk.resetState();
      const TRepeatRule* rule = RuleOf(rules, r);
      out +=
          (IsValidDateTime(r.NextTime) ? MomentText(UpcomingMoment(r, now, rules)) : QStringLiteral("（时间已损坏）")) +
          QLatin1Char('\t') + (rule ? QString::fromLatin1(rule->Text) : RepeatName(r.Mode)) + QLatin1Char('\t') +
          QString(gbk.decode(SlotView(r.Title))) + QLatin1Char('\n');
    }
    return out;
  };
  // Each kind: a title's bytes, the mode, the moment (NaN: damaged).
  const struct {
    QByteArray Title;
    int Mode;
    double Next;
  } kKinds[] = {
      {Gbk(QStringLiteral("提醒事项 12")), rmDaily, Moment(QStringLiteral("2026-06-16 08:00:00"))},
      {"late", rmMonthly, Moment(QStringLiteral("2026-01-31 09:30:00"))},
      {"once gone", rmOnce, Moment(QStringLiteral("2026-06-01 07:00:00"))},
      {"year", rmYearly, Moment(QStringLiteral("2024-02-29 00:00:01"))},
      {"hour", rmHourly, Moment(QStringLiteral("2026-06-15 11:59:59"))},
      {"damaged", rmDaily, std::nan("")},
      {"far", rmWeekly, 1e300},
      {"odd mode", 9, Moment(QStringLiteral("2026-06-20 10:00:00"))},
      {QByteArray::fromHex("6162b1"), rmOnce, Moment(QStringLiteral("2026-06-20 10:00:00"))},  // cut in a character
      {QByteArray::fromHex("80ff"), rmOnce, Moment(QStringLiteral("2026-06-20 10:00:00"))},    // no GBK characters
      {QByteArray(32, 'x'), rmOnce, Moment(QStringLiteral("2026-06-20 10:00:00"))},            // no zero in the slot
      {Gbk(QStringLiteral("一二三四五六七八九十一二三四五")), rmOnce, Moment(QStringLiteral("9999-12-31 23:59:59"))},
      {"", rmDaily, Moment(QStringLiteral("2026-06-16 00:00:00"))},                                   // no title
      {Gbk(QStringLiteral("一二三四五六七八九十一二三四五六")), rmWeekly, Moment(QStringLiteral("2026-06-16 23:59:59"))},  // full, no zero
      {Gbk(QStringLiteral("Meeting at 10 会议室 B")), rmHourly, Moment(QStringLiteral("2026-06-15 12:30:00"))},
      {QByteArray("abcdefghijklmnopqrstuvwxyz01234") + char(0xb1), rmOnce, Moment(QStringLiteral("2026-06-20 10:00:00"))},
      {QByteArray("ab\0cd\0\0\0\xb1\xb8", 10), rmDaily, Moment(QStringLiteral("2026-06-17 06:00:00"))},  // ends at the zero
      {QByteArray("abcdefgh\0", 9) + Gbk(QStringLiteral("提醒")), rmDaily, Moment(QStringLiteral("2026-06-17 06:00:00"))},
      {Gbk(QStringLiteral("€5")), rmYearly, Moment(QStringLiteral("2026-06-16 23:59:59.999"))},  // 0x80: the converter's
  };
  std::vector<TReminderRecord> records;
  // More records than one read takes, so that lines go on across reads.
  for (int i = 0; i < 4700; ++i) {
    const auto& k = kKinds[size_t(i) % std::size(kKinds)];
    TReminderRecord r = MakeRecord("", k.Mode, "0101000000", QStringLiteral("2026-06-20 10:00:00"));
    // Copies at most the slot's size, and 529 adds a terminating zero only when there is room, so
    // 32-byte titles end at the slot edge.
    std::memcpy(r.Title, k.Title.constData(), std::min<size_t>(size_t(k.Title.size()), sizeof r.Title));
    if (k.Title.size() < qsizetype(sizeof r.Title)) r.Title[k.Title.size()] = 0;
    r.NextTime = k.Next;
    records.push_back(r);
  }
  // Each row: Count, the bytes cut off the end of the file.
  const struct {
    // Count is the number the file's header claims; Cut is how many bytes are removed from the
    // end.
    uint32_t Count;
    int Cut;
  } kFiles[] = {{4700, 0}, {4700, 100}, {5000, 0}, {2048, 0}, {2049, 0}, {300, 0}, {0, 0}};
  // Beside them, the same records with ids, every fifth with a rule of its
  // own: past due or not, one run out, and one whose record was edited since
  // (its SetTime no longer the entry's), which lists by its mode.
  std::vector<TReminderRecord> ruled = records;
  // The same records with ids from 500. Every fifth record with a known mode gets a rule entry
  // whose mode it takes on. Mode 9 records are skipped because they have no mode to match.
  TRuleBook rules;
  const char* const kRules[] = {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "FREQ=MONTHLY;BYDAY=-1FR", "FREQ=DAILY;COUNT=2",
                                "FREQ=MINUTELY;INTERVAL=90"};
  for (size_t i = 0; i < ruled.size(); ++i) {
    SetRecordId(ruled[i], 500 + i);
    if (i % 5 != 0 || !IsKnownMode(ruled[i].Mode)) continue;
    const TRepeatRule rule{kRules[i / 5 % std::size(kRules)], Moment(QStringLiteral("2026-01-05 07:30:00"))};
    TRuleEntry entry = EntryFor(rule, ruled[i]);
    ruled[i].Mode = entry.Mode;
    // Every 35th index is also a multiple of 5, so this always hits a record with a rule, giving
    // it a SetTime the record lacks.
    if (i % 35 == 0) entry.SetTime = "0101000001";
    rules[500 + i] = entry;
  }
  for (const bool withRules : {false, true}) {
    const std::vector<TReminderRecord>& these = withRules ? ruled : records;
    for (const auto& file : kFiles) {
      SCOPED_TRACE(std::to_string(file.Count) + " / " + std::to_string(file.Cut) + (withRules ? " rules" : ""));
      TFixture f;
      QByteArray bytes = MakeDataFile(file.Count, these);
      bytes.chop(file.Cut);
      WriteAll(f.Dir.DataFile(), bytes);
      if (withRules) SaveRules(RuleFilePath(f.Dir.DataFile()), rules);
      // Only whole records that the header also counts are listed. For 4700 records with 100 bytes
      // cut, (8 + 4700 × 320 − 100 − 8) / 320 is 4699; for a header claiming 5000 over 4700
      // records, it is 4700.
      const size_t present = std::min<size_t>(file.Count, size_t(bytes.size() - 8) / 320);
      const TActionResult r = ListAction(f.Context(), false);
      EXPECT_EQ(0, r.ExitCode);
      // The expected text uses the rules read back from the saved file, so the oracle sees the
      // same book ListAction loads.
      EXPECT_EQ(
          expected(these, present, f.Clock.Now(), withRules ? LoadRules(RuleFilePath(f.Dir.DataFile())) : TRuleBook())
              .toUtf8(),
          r.Out);
    }
  }
}

// The oracle for a rule: libical's iterator stepped from DTSTART in
// floating time, without any shortcut of ours; its first moment after the
// moment ("yyyy-mm-dd hh:mm:ss"), or nothing when the series ended before.
std::optional<QString> IteratorMomentAfter(const char* rule, const QString& start, const QString& after) {
  // Turns "2026-01-05 07:30:00" into "20260105T073000". With no trailing Z, libical treats it as
  // floating time.
  icaltimetype from = icaltime_from_string(
      QString(start).remove(QLatin1Char('-')).remove(QLatin1Char(':')).replace(QLatin1Char(' '), QLatin1Char('T')).toLatin1().constData());
  icalrecur_iterator* it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule), from);
  std::optional<QString> found;
  // The walk is bounded at 100000 steps; a null time from the iterator means the series has ended.
  for (int step = 0; it && step < 100000 && !found; ++step) {
    const icaltimetype t = icalrecur_iterator_next(it);
    if (icaltime_is_null_time(t)) break;
    const QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    // Zero-padded fixed-width text orders like time, so a string comparison finds the first moment
    // strictly after.
    if (text > after) found = text;
  }
  if (it) icalrecur_iterator_free(it);
  return found;
}

// For every rule and every now, the listed moment must equal the libical iterator's next moment
// after now. This must hold whether the catch-up never moved the record, or moved it two days, an
// hour or a second before now.
TEST(ListAction, ARuleReminderListsTheIteratorsNextMomentCaughtUpOrNot) {
  // Wall-clock time knows no zone: the machine's, one with summer time,
  // changes nothing, nor do the hours it skips and repeats.
  const TTimeZoneScope zone("Europe/Berlin");
  const struct {
    const char* Rule;
    const char* Start;
  } kRules[] = {
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-01-05 07:30:00"},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 19:00:00"},
      {"FREQ=DAILY;COUNT=100", "2026-03-01 02:30:00"},
      {"FREQ=WEEKLY;UNTIL=20261025T030000", "2026-03-01 02:30:00"},
      {"FREQ=HOURLY", "2026-03-28 00:30:00"},
      {"FREQ=MINUTELY;INTERVAL=90", "2026-03-28 00:00:00"},
      {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "2024-02-29 06:00:00"},
      {"FREQ=DAILY;COUNT=3", "2026-06-10 08:00:00"},
  };
  // Around the two changes of the clock in Berlin, and after them; never on
  // a moment of a rule (a whole minute), so "after now" is "from now".
  const char* const kNows[] = {"2026-03-29 01:59:17", "2026-03-29 02:40:17", "2026-06-15 12:00:17",
                               "2026-10-25 02:20:17", "2026-10-25 03:10:17", "2027-01-01 00:00:17"};
  // How long before now the catch-up moved each record on; -1: never (its
  // moment is still the rule's start, past due).
  const int kCaughtUpSecondsBefore[] = {-1, 2 * 86400, 3600, 1};
  // Counts of rows that still ring and rows that have run out, so the test proves both branches
  // are exercised.
  int alive = 0, ended = 0;
  for (const char* nowText : kNows) {
    SCOPED_TRACE(nowText);
    const QString now = QString::fromLatin1(nowText);
    TFixture f;
    f.Clock.Set(Moment(now));
    std::vector<TReminderRecord> records;
    TRuleBook rules;
    struct TExpected {
      std::optional<QString> Moment;
      QString Rule;
    };
    std::vector<TExpected> expected;
    for (const auto& r : kRules) {
      const TRepeatRule rule{r.Rule, Moment(QString::fromLatin1(r.Start))};
      for (const int before : kCaughtUpSecondsBefore) {
        // Ids follow the record's position plus one, so each record and rule entry is unique
        // within a run.
        const uint64_t id = records.size() + 1;
        TReminderRecord record =
            MakeRuleRecord(QStringLiteral("r%1").arg(id).toLatin1(), id, rule, rule.Start, rules);
        // Seconds become days by dividing by 86400, the unit of TDateTime.
        const TDateTime caughtUp = Moment(now) - double(before) / 86400;
        // Moves the record on as the catch-up would have done at that moment. This is skipped for
        // -1, and when that moment is not after the start; either way the record stays at its
        // start, past due.
        if (before >= 0 && caughtUp > rule.Start) MoveRecordOn(record, rules, caughtUp);
        records.push_back(record);
        // The expected moment depends only on the rule and now, never on how far the record was
        // moved on.
        expected.push_back({IteratorMomentAfter(r.Rule, QString::fromLatin1(r.Start), now), QString::fromLatin1(r.Rule)});
      }
    }
    WriteAll(f.Dir.DataFile(), MakeDataFile(records));
    SaveRules(RuleFilePath(f.Dir.DataFile()), rules);
    const TActionResult result = ListAction(f.Context(), false);
    ASSERT_EQ(0, result.ExitCode);
    const QStringList lines = QString::fromUtf8(result.Out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line per record; 650 requires exactly the three tab-separated fields.
    ASSERT_EQ(qsizetype(records.size()), lines.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SCOPED_TRACE(lines[qsizetype(i)].toStdString());
      const QStringList fields = lines[qsizetype(i)].split(QLatin1Char('\t'));
      ASSERT_EQ(3, fields.size());
      if (expected[i].Moment) {
        ++alive;
        EXPECT_EQ(*expected[i].Moment, fields[0]);
        EXPECT_EQ(expected[i].Rule, fields[1]);
      } else {
        // Run out: a once reminder that has rung, a hundred years on.
        ++ended;
        // A series that has run out lists a moment more than 99 × 365 days after now.
        EXPECT_GT(Moment(fields[0]), Moment(now) + 99 * 365);
      }
    }
  }
  // Both kinds are there in number.
  EXPECT_GT(alive, 100);
  EXPECT_GT(ended, 20);
}

// A missing data file lists nothing and succeeds. Changing byte 4, inside the 8-byte header, makes
// the file fail its signature check.
TEST(ListAction, NoFileListsNothingAndAWrongSignatureIsAnError) {
  TFixture f;
  EXPECT_EQ(0, ListAction(f.Context(), false).ExitCode);
  EXPECT_EQ(QByteArray(), ListAction(f.Context(), false).Out);
  QByteArray bytes = MakeDataFile({MakeRecord("a", rmOnce, "0701080000", "2026-07-01 08:00:00")});
  bytes[4] = 'X';
  WriteAll(f.Dir.DataFile(), bytes);
  const TActionResult r = ListAction(f.Context(), false);
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_EQ(QStringLiteral("数据文件格式不对!\n"), r.Err);
}

// WaitForLock is called each time the held file cannot be opened, and returning true asks for
// another try. The holder is released on the second call, so every action must succeed after
// exactly two waits.
TEST(Actions, AFileTheProgramHoldsIsWaitedForThenEveryActionGoesAhead) {
  // Each action, run while the data file is held as the program holds it
  // during a save. They used to fail at once with "Cannot open file".
  const std::function<TActionResult(const TExchangeContext&, const QString&)> kActions[] = {
      [](const TExchangeContext& c, const QString&) { return ListAction(c, false); },
      [](const TExchangeContext& c, const QString&) { return ListAction(c, true); },
      [](const TExchangeContext& c, const QString&) {
        return AddAction(c, QStringLiteral("t"), QStringLiteral("2026-06-20 12:30:00"), QStringLiteral("once"),
                         QString());
      },
      [](const TExchangeContext& c, const QString& ics) { return ExportAction(c, ics); },
      [](const TExchangeContext& c, const QString&) {
        return DeleteAction(c, QStringLiteral("0000000000000007@koravel"));
      },
  };
  for (const auto& action : kActions) {
    TFixture f;
    TReminderRecord kept = MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00");
    SetRecordId(kept, 7);
    WriteAll(f.Dir.DataFile(), MakeDataFile({kept}));
    // Held in a unique_ptr so that the wait can close it with reset().
    auto held = std::make_unique<TFileStream>(f.Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive);
    int waits = 0;
    TExchangeContext context = f.Context();
    // The wait: the program lets go during the second one.
    context.WaitForLock = [&] {
      if (++waits == 2) held.reset();
      return true;
    };
    // Only the export lambda uses the path; the others ignore it.
    const TActionResult r = action(context, f.Dir.Path(QStringLiteral("out.ics")));
    EXPECT_EQ(0, r.ExitCode) << r.Err.toStdString();
    EXPECT_EQ(2, waits);
  }
}

// The wait returns true, true, then false, so the add gives up after three calls. It names the
// data file in its error and leaves the file unchanged.
TEST(Actions, AFileHeldLongerThanTheWaitIsNamed) {
  TFixture f;
  WriteAll(f.Dir.DataFile(), MakeDataFile({MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00")}));
  const QByteArray before = ReadAll(f.Dir.DataFile());
  TFileStream held(f.Dir.DataFile(), TFileMode::fmOpenReadWriteExclusive);
  int waits = 0;
  TExchangeContext context = f.Context();
  context.WaitForLock = [&] { return ++waits < 3; };
  const TActionResult r =
      AddAction(context, QStringLiteral("t"), QStringLiteral("2026-06-20 12:30:00"), QStringLiteral("once"), QString());
  EXPECT_EQ(1, r.ExitCode);
  EXPECT_EQ(QStringLiteral("Cannot open file %1\n").arg(f.Dir.DataFile()), r.Err);
  EXPECT_EQ(3, waits);
  // Without a wait nothing is waited for; a missing file is never waited for.
  EXPECT_EQ(1, ListAction(f.Context(), false).ExitCode);
  // Importing a file that does not exist fails without calling the wait, so the count stays at 3.
  context.WaitForLock = [&] { return ++waits < 100; };
  EXPECT_EQ(1, ImportAction(context, QStringLiteral("/nonexistent/x.ics")).ExitCode);
  EXPECT_EQ(3, waits);
  EXPECT_EQ(before, ReadAll(f.Dir.DataFile()));
}

// The JSON listing gives each record without an id the next one, 1 here, and keeps 0xfeed, printed
// as 16 lowercase hex digits. The stored "\r\n" comes back as "\n". A second listing must print
// the same and leave the file unchanged, so the ids are saved once.
TEST(ListAction, JsonGivesEveryReminderAnIdInOneSaveAndThenChangesNothing) {
  TFixture f;
  TReminderRecord withId = MakeRecord("has", rmHourly, "0615130000", "2026-06-15 13:00:00");
  SetRecordId(withId, 0xfeed);
  WriteAll(f.Dir.DataFile(),
           MakeDataFile({MakeRecord("a", rmOnce, "0701080000", "2026-07-01 08:00:00", "x\r\ny"), withId}));
  const TActionResult r = ListAction(f.Context(), true);
  ASSERT_EQ(0, r.ExitCode);
  const QJsonArray array = QJsonDocument::fromJson(r.Out).array();
  ASSERT_EQ(2, array.size());
  const QJsonObject first = array.at(0).toObject();
  EXPECT_EQ(QStringLiteral("0000000000000001@koravel"), first.value(QStringLiteral("uid")).toString());
  EXPECT_EQ(QStringLiteral("a"), first.value(QStringLiteral("title")).toString());
  EXPECT_EQ(QStringLiteral("x\ny"), first.value(QStringLiteral("text")).toString());
  EXPECT_EQ(QStringLiteral("once"), first.value(QStringLiteral("repeat")).toString());
  EXPECT_EQ(QStringLiteral("2026-07-01 08:00:00"), first.value(QStringLiteral("next")).toString());
  EXPECT_EQ(QStringLiteral("000000000000feed@koravel"), array.at(1).toObject().value(QStringLiteral("uid")).toString());
  const QByteArray given = ReadAll(f.Dir.DataFile());
  EXPECT_EQ(1u, RecordId(RecordAt(given, 0)));
  EXPECT_EQ(0xfeedu, RecordId(RecordAt(given, 1)));
  EXPECT_EQ(r.Out, ListAction(f.Context(), true).Out);
  EXPECT_EQ(given, ReadAll(f.Dir.DataFile()));
}

TEST(DeleteAction, RemovesThatReminderAndTheOthersKeepTheirIds) {
  TFixture f;
  std::vector<TReminderRecord> records;
  for (int i = 0; i < 3; ++i) {
    records.push_back(MakeRecord("r" + QByteArray::number(i), rmDaily, "0616080000", "2026-06-16 08:00:00"));
    SetRecordId(records.back(), 100 + uint64_t(i));
  }
  WriteAll(f.Dir.DataFile(), MakeDataFile(records));
  // Uid ...0065 is id 0x65, that is 101, so records[1] goes. The others keep their ids and order.
  EXPECT_EQ(0, DeleteAction(f.Context(), QStringLiteral("0000000000000065@koravel")).ExitCode);
  EXPECT_EQ(MakeDataFile({records[0], records[2]}), ReadAll(f.Dir.DataFile()));
  // Deleting the same uid again fails with a message and leaves the file as it was.
  const TActionResult missing = DeleteAction(f.Context(), QStringLiteral("0000000000000065@koravel"));
  EXPECT_EQ(1, missing.ExitCode);
  EXPECT_EQ(QStringLiteral("没有 UID 为“0000000000000065@koravel”的提醒\n"), missing.Err);
  EXPECT_EQ(MakeDataFile({records[0], records[2]}), ReadAll(f.Dir.DataFile()));
}

// A uid from another calendar is hashed to an id by IdForUid, and the uid file beside the data
// file maps that id back. Export can therefore write the original UID, and delete can find the
// record by it.
TEST(ImportAction, ForeignUidsAreKeptBesideTheFileForExportAndDelete) {
  TFixture f;
  const QString ics = f.Dir.Path(QStringLiteral("in.ics"));
  WriteAll(ics, Ics("BEGIN:VEVENT\r\nUID:meeting-42@example.com\r\nDTSTAMP:20260601T000000Z\r\n"
                    "DTSTART:20260620T090000Z\r\nSUMMARY:Standup\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                    "DESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n")
                    .toUtf8());
  const TActionResult r = ImportAction(f.Context(), ics);
  EXPECT_EQ(0, r.ExitCode);
  EXPECT_EQ(QStringLiteral("已导入 1 条提醒\n"), r.Err);
  // 09:00Z is 11:00 in Berlin's summer; the alarm is 15 minutes before.
  const TReminderRecord record = RecordAt(ReadAll(f.Dir.DataFile()), 0);
  EXPECT_EQ(QStringLiteral("2026-06-20 10:45:00"), Text(record.NextTime));
  EXPECT_EQ(IdForUid(QStringLiteral("meeting-42@example.com")), RecordId(record));
  EXPECT_EQ(QStringLiteral("meeting-42@example.com"), LoadUids(UidFilePath(f.Dir.Dir())).at(RecordId(record)));

  const QString out = f.Dir.Path(QStringLiteral("out.ics"));
  EXPECT_EQ(0, ExportAction(f.Context(), out).ExitCode);
  EXPECT_TRUE(ReadAll(out).contains("UID:meeting-42@example.com\r\n"));
  EXPECT_EQ(0, DeleteAction(f.Context(), QStringLiteral("meeting-42@example.com")).ExitCode);
  // After the only record is deleted, the file is a header with no records.
  EXPECT_EQ(MakeDataFile({}), ReadAll(f.Dir.DataFile()));
}

// Each unreadable calendar must exit with 1 and its exact message. It must leave the data file
// byte for byte, create no uid file, and create no data file where there was none.
TEST(ImportAction, WhatIsNoCalendarLeavesTheDataFileUntouched) {
  QByteArray big = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:big\r\nDTSTART:20260620T090000\r\nSUMMARY:";
  big += QByteArray(qsizetype{10} * 1024 * 1024, 'x');
  big += "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // Each row: the file's bytes; the message (empty: an import that goes
  // through); how many reminders are then in the file.
  const struct {
    const char* Name;
    QByteArray Bytes;
    const char* Error;
  } kCases[] = {
      {"empty", QByteArray(), "这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）"},
      {"binary", QByteArray("\x00\x01\xff\xfe\x89PNG\r\n\x1a\n", 12), "这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）"},
      {"truncated inside a component", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:cut",
       "iCalendar 文件不完整（没有 END:VCALENDAR）"},
      {"BEGIN without END", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n", "iCalendar 文件不完整（没有 END:VCALENDAR）"},
      {"a text file", "hello\nworld\n", "这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TFixture f;
    const QByteArray before = MakeDataFile({MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00")});
    WriteAll(f.Dir.DataFile(), before);
    const QString ics = f.Dir.Path(QStringLiteral("in.ics"));
    WriteAll(ics, c.Bytes);
    const TActionResult r = ImportAction(f.Context(), ics);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_EQ(QString::fromUtf8(c.Error) + QLatin1Char('\n'), r.Err);
    EXPECT_EQ(before, ReadAll(f.Dir.DataFile()));
    EXPECT_FALSE(QFile::exists(UidFilePath(f.Dir.Dir())));
    // Without a data file, none is left behind.
    QFile::remove(f.Dir.DataFile());
    EXPECT_EQ(1, ImportAction(f.Context(), ics).ExitCode);
    EXPECT_FALSE(QFile::exists(f.Dir.DataFile()));
  }
  {
    // The event has no DESCRIPTION, so its 10 MB SUMMARY fills both slots, cut to 31 bytes for the
    // title and 255 for the content.
    SCOPED_TRACE("10 MB SUMMARY");
    TFixture f;
    const QString ics = f.Dir.Path(QStringLiteral("in.ics"));
    WriteAll(ics, big);
    const TActionResult r = ImportAction(f.Context(), ics);
    EXPECT_EQ(0, r.ExitCode);
    const TReminderRecord record = RecordAt(ReadAll(f.Dir.DataFile()), 0);
    EXPECT_EQ(QByteArray(31, 'x'), SlotText(record.Title));
    EXPECT_EQ(QByteArray(255, 'x'), SlotText(record.Content));
  }
  {
    // A calendar file that does not exist fails with some message and creates no data file.
    SCOPED_TRACE("a missing file");
    TFixture f;
    const TActionResult r = ImportAction(f.Context(), f.Dir.Path(QStringLiteral("none.ics")));
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_FALSE(r.Err.isEmpty());
    EXPECT_FALSE(QFile::exists(f.Dir.DataFile()));
  }
}

// The repeat and next moment of each listed reminder, "repeat @ next".
QStringList Listed(TFixture& f) {
  const TActionResult r = ListAction(f.Context(), true);
  QStringList listed;
  for (const auto& item : QJsonDocument::fromJson(r.Out).array())
    listed << item[QStringLiteral("repeat")].toString() + QStringLiteral(" @ ") +
                  item[QStringLiteral("next")].toString();
  return listed;
}

// The standup rule is stored under the nearest mode, rmDaily, and starts on Tuesday because 09:30
// on Monday has passed. Both listings show the rule text rather than the mode's name, with COUNT
// placed before BYDAY. Importing the exported file into a fresh folder must list the same.
TEST(RuleActions, AnRruleIsAddedListedExportedAndImportedAsARule) {
  TFixture f;
  // 2026-06-15 is a Monday, 12:00: working days ring next on Tuesday.
  EXPECT_EQ(0, AddAction(f.Context(), QStringLiteral("standup"), QStringLiteral("2026-06-15 09:30:00"),
                         QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"), QString())
                   .ExitCode);
  EXPECT_EQ(0, AddAction(f.Context(), QStringLiteral("rent"), QStringLiteral("2026-06-01 19:00:00"),
                         QStringLiteral("FREQ=MONTHLY;BYDAY=-1FR;COUNT=12"), QString())
                   .ExitCode);
  const TReminderRecord standup = RecordAt(ReadAll(f.Dir.DataFile()), 0);
  EXPECT_EQ(rmDaily, standup.Mode);
  EXPECT_EQ(QStringLiteral("2026-06-16 09:30:00"), Text(standup.NextTime));
  const QStringList want = {QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR @ 2026-06-16 09:30:00"),
                            QStringLiteral("FREQ=MONTHLY;COUNT=12;BYDAY=-1FR @ 2026-06-26 19:00:00")};
  EXPECT_EQ(want, Listed(f));
  EXPECT_EQ(QStringLiteral("2026-06-16 09:30:00\tFREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\tstandup\n"),
            QString::fromUtf8(ListAction(f.Context(), false).Out).section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n'));

  const QString out = f.Dir.Path(QStringLiteral("out.ics"));
  ASSERT_EQ(0, ExportAction(f.Context(), out).ExitCode);
  const QByteArray ics = ReadAll(out);
  EXPECT_TRUE(ics.contains("RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n")) << ics.constData();
  // The series starts at its first moment: the last Friday of June, counted from there.
  EXPECT_TRUE(ics.contains("DTSTART:20260626T190000\r\n")) << ics.constData();

  TFixture other;
  const TActionResult imported = ImportAction(other.Context(), out);
  EXPECT_EQ(QStringLiteral("已导入 2 条提醒\n"), imported.Err);
  EXPECT_EQ(want, Listed(other));
}

// Each refusal exits with 1, leaves the data file unchanged and writes no rule file. The
// unreadable rule is echoed in upper case. Daily COUNT=2 from 06-01 rings only on 06-01 and 06-02,
// both before now, so it would never ring again.
TEST(RuleActions, AnRruleWeCannotKeepIsRefusedAndTheFileStaysAsItWas) {
  // Each row: the rule, the moment, the message.
  const struct {
    const char* Rule;
    const char* At;
    const char* Error;
  } kCases[] = {
      {"FREQ=SECONDLY", "2026-06-20 12:30:00", "重复规则最短每分钟一次"},
      {"FREQ=DAILY;INTERVAL=0x", "2026-06-20 12:30:00", "读不懂重复规则“FREQ=DAILY;INTERVAL=0X”"},
      {"FREQ=DAILY;COUNT=2", "2026-06-01 08:00:00", "这个重复规则以后不会再响了（次数或截止日期已过）"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Rule);
    TFixture f;
    const QByteArray before = MakeDataFile({MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00")});
    WriteAll(f.Dir.DataFile(), before);
    const TActionResult r =
        AddAction(f.Context(), QStringLiteral("t"), QString::fromLatin1(c.At), QString::fromLatin1(c.Rule), QString());
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_EQ(QString::fromUtf8(c.Error) + QLatin1Char('\n'), r.Err);
    EXPECT_EQ(before, ReadAll(f.Dir.DataFile()));
    EXPECT_FALSE(QFile::exists(RuleFilePath(f.Dir.DataFile())));
  }
}

// Rules with no matching mode are kept as rules. From Monday 06-01, Monday/Wednesday/Friday next
// rings Wednesday 06-17. Every second day rang on the 15th at 08:00, before noon, so it next rings
// on the 17th. The second Tuesday of June has passed, so July 14 follows, and five days from 06-14
// next ring on 06-16.
TEST(RuleActions, RulesThatNoModeExpressesAreImportedAsRules) {
  TFixture f;
  const QString ics = f.Dir.Path(QStringLiteral("in.ics"));
  auto event = [](const char* uid, const char* start, const char* rule) {
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20260601T000000Z\r\nDTSTART:" + start +
           "\r\nRRULE:" + rule + "\r\nSUMMARY:" + uid +
           "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  };
  WriteAll(ics, Ics(event("mwf", "20260601T070000", "FREQ=WEEKLY;BYDAY=MO,WE,FR") +
                    event("every-2-days", "20260601T080000", "FREQ=DAILY;INTERVAL=2") +
                    event("second-tuesday", "20260609T100000", "FREQ=MONTHLY;BYDAY=2TU") +
                    event("five-times", "20260614T090000", "FREQ=DAILY;COUNT=5"))
                    .toUtf8());
  const TActionResult r = ImportAction(f.Context(), ics);
  EXPECT_EQ(QStringLiteral("已导入 4 条提醒\n"), r.Err);
  EXPECT_EQ(QStringList({QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE,FR @ 2026-06-17 07:00:00"),
                         QStringLiteral("FREQ=DAILY;INTERVAL=2 @ 2026-06-17 08:00:00"),
                         QStringLiteral("FREQ=MONTHLY;BYDAY=2TU @ 2026-07-14 10:00:00"),
                         QStringLiteral("FREQ=DAILY;COUNT=5 @ 2026-06-16 09:00:00")}),
            Listed(f));
  // The same file again changes nothing.
  const QByteArray data = ReadAll(f.Dir.DataFile()), rules = ReadAll(RuleFilePath(f.Dir.DataFile()));
  // Importing the same file again matches the uids already kept, so neither the data file nor the
  // rule file changes.
  EXPECT_EQ(0, ImportAction(f.Context(), ics).ExitCode);
  EXPECT_EQ(data, ReadAll(f.Dir.DataFile()));
  EXPECT_EQ(rules, ReadAll(RuleFilePath(f.Dir.DataFile())));
}

}  // namespace

namespace {

// "notice" of each reminder --list --json shows, or -1 where it shows none.
std::vector<int> ListedNotices(TFixture& f) {
  std::vector<int> notices;
  const TActionResult r = ListAction(f.Context(), true);
  for (const auto& item : QJsonDocument::fromJson(r.Out).array())
    notices.push_back(item.toObject().contains(QStringLiteral("notice")) ? item[QStringLiteral("notice")].toInt() : -1);
  return notices;
}

}  // namespace

// A notice of 0 is listed as none, -1. Export writes the others as negative triggers: 10 minutes,
// 1 hour and 1 day. Importing them back gives the same notices and the same listing.
TEST(NoticeActions, ANoticeIsAddedListedExportedAndImportedBack) {
  TFixture f;
  const struct {
    const char* Repeat;
    int Notice;
  } kCases[] = {{"once", 10}, {"daily", 60}, {"FREQ=WEEKLY;BYDAY=MO,WE", 24 * 60}, {"weekly", 0}};
  for (const auto& c : kCases)
    ASSERT_EQ(0, AddAction(f.Context(), QStringLiteral("rent"), QStringLiteral("2026-06-20 09:00:00"),
                           QString::fromLatin1(c.Repeat), QString(), c.Notice)
                     .ExitCode);
  const std::vector<int> want = {10, 60, 24 * 60, -1};
  EXPECT_EQ(want, ListedNotices(f));

  const QString out = f.Dir.Path(QStringLiteral("out.ics"));
  ASSERT_EQ(0, ExportAction(f.Context(), out).ExitCode);
  const QByteArray ics = ReadAll(out);
  EXPECT_TRUE(ics.contains("TRIGGER:-PT10M\r\n")) << ics.constData();
  EXPECT_TRUE(ics.contains("TRIGGER:-PT1H\r\n")) << ics.constData();
  EXPECT_TRUE(ics.contains("TRIGGER:-P1D\r\n")) << ics.constData();

  TFixture other;
  ASSERT_EQ(0, ImportAction(other.Context(), out).ExitCode);
  EXPECT_EQ(want, ListedNotices(other));
  EXPECT_EQ(Listed(f), Listed(other));
}

// Minutes beyond a week, or below none, are refused and nothing is written;
// reminders without a notice or rule leave no rule file behind.
TEST(NoticeActions, AnOutOfRangeNoticeIsRefusedAndNoNoticeWritesNoRuleFile) {
  TFixture f;
  // Both bounds are refused before anything is written, so no data file appears.
  for (const int minutes : {-1, kMaxNoticeMinutes + 1}) {
    const TActionResult r = AddAction(f.Context(), QStringLiteral("t"), QStringLiteral("2026-06-20 09:00:00"),
                                      QStringLiteral("daily"), QString(), minutes);
    EXPECT_EQ(1, r.ExitCode);
    EXPECT_FALSE(QFile::exists(f.Dir.DataFile()));
  }
  ASSERT_EQ(0, AddAction(f.Context(), QStringLiteral("t"), QStringLiteral("2026-06-20 09:00:00"),
                         QStringLiteral("daily"), QString(), 0)
                   .ExitCode);
  // A plain daily reminder with a zero notice needs no rule entry, so no rule file is written.
  EXPECT_FALSE(QFile::exists(RuleFilePath(f.Dir.DataFile())));
  ASSERT_EQ(0, AddAction(f.Context(), QStringLiteral("t"), QStringLiteral("2026-06-20 09:00:00"),
                         QStringLiteral("daily"), QString(), kMaxNoticeMinutes)
                   .ExitCode);
  // The first reminder shows no notice; the second keeps the full maximum.
  EXPECT_EQ(std::vector<int>({-1, kMaxNoticeMinutes}), ListedNotices(f));
}
