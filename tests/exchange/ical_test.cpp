// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/ical.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QFile>
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

#include "../store/storetest.h"
#include "calendar/calendar.h"
#include "exchangetest.h"
#include "platform/gbk.h"
#include "store/recordid.h"
#include "store/recordtext.h"
#include "store/rulebook.h"
#include "testutil.h"

namespace {

// Every moment a reminder rings from its first, as our calendar steps it.
std::vector<QString> OurSeries(int mode, const QString& first, int count) {
  // The first moment is the series' first entry, so a count of 1, as used for one-time reminders,
  // returns it alone and never steps.
  std::vector<QString> series{first};
  // Each pass steps from the previous result, not from the first moment. The series is therefore
  // what repeated stepping by our calendar gives, month-end and leap-day carry-overs included.
  TDateTime moment = Moment(first);
  while (int(series.size()) < count) {
    QString dateText, timeText;
    // NextOccurrence takes the moment's date and time as separate texts besides the moment itself,
    // so they are split afresh on every step.
    SplitMoment(moment, dateText, timeText);
    moment = NextOccurrence(mode, dateText, timeText, moment);
    series.push_back(Text(moment));
  }
  return series;
}

// Prints the structure's fields as they stand, with no zone conversion. A floating time prints its
// wall clock, and a UTC time prints its UTC fields.
QString WallText(const icaltimetype& t) {
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The moments a calendar program would ring the exported event at, read back
// with libical alone: its own expansion of the recurrence set (DTSTART, RRULE,
// RDATE, EXDATE), each moment plus the alarm's trigger.
std::vector<QString> ExportedSeries(icalcomponent* event, int mode, int count) {
  // Left empty when the event has no alarm, so a comparison with a non-empty series of ours fails
  // rather than passing silently.
  std::vector<QString> series;
  // Only the first alarm's trigger is used. The exported events compared here carry a single alarm
  // because no notice is set.
  icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
  if (!alarm) return series;
  const icaltriggertype trigger =
      icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
  // Far enough for count moments of the mode, and some.
  const int spanDays[] = {2, 3, 60, 400, 8 * 366, 60 * 366};
  // The window opens at the start of 2026, before every first moment in the cases. Expansion
  // therefore begins at DTSTART itself.
  const icaltimetype from = icaltime_from_string("20260101T000000");
  // The window's length is its mode's span plus one more year. For daily it is 60 + 365 = 425 days
  // after 1 January 2026. The extra year covers a first moment late in the year, such as
  // 2026-12-29. The span is indexed by mode in the order ModeName lists the modes, once first.
  const icaltimetype end = icaltime_add(from, icaldurationtype_from_int(spanDays[mode] * 86400 + 365 * 86400));
  // libical's callback is a plain C function pointer, so the captureless lambda gets the output
  // vector and the trigger duration through this struct passed as the void* data.
  struct TCollect {
    std::vector<QString>* Series;
    icaldurationtype Trigger;
  } collect{&series, trigger.duration};
  icalcomponent_foreach_recurrence(
      event, from, end,
      [](icalcomponent*, struct icaltime_span* span, void* data) {
        auto* c = static_cast<TCollect*>(data);
        // The span's start is a time_t. Reading it in the UTC zone turns it back into calendar
        // fields for WallText.
        const icaltimetype at = icaltime_from_timet_with_zone(span->start, 0, icaltimezone_get_utc_timezone());
        // The trigger is added after expansion, so a negative trigger moves each ring earlier by
        // the same amount.
        c->Series->push_back(WallText(icaltime_add(at, c->Trigger)));
      },
      &collect);
  // RDATEs come after the rule's moments.
  std::sort(series.begin(), series.end());
  // The window usually holds more moments than asked for. Only the first count are compared.
  if (int(series.size()) > count) series.resize(size_t(count));
  return series;
}

// Every record below is exported in one calendar. Each event is then expanded by libical and
// compared, moment by moment, with our own stepping from the same next moment.
TEST(ExportCalendar, EveryModeRingsInLibicalWhereOurCalendarRings) {
  // Now is noon Berlin summer time, which is the 10:00Z that the DTSTAMP check expects.
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // Each row: mode, next moment. Month ends, 29 February and year ends are
  // where a rule most easily says something else than our calendar.
  const struct {
    int Mode;
    const char* Next;
  } kCases[] = {
      {rmOnce, "2026-07-01 08:00:00"},
      {rmHourly, "2026-06-15 23:30:15"},
      {rmDaily, "2026-06-30 07:00:00"},
      {rmWeekly, "2026-12-29 09:00:00"},
      {rmMonthly, "2026-07-31 10:00:00"},
      {rmMonthly, "2026-08-30 10:00:00"},
      {rmMonthly, "2027-01-29 10:00:00"},
      {rmYearly, "2028-02-29 06:00:00"},
      {rmYearly, "2027-02-28 06:00:00"},
      {rmYearly, "2026-12-31 23:59:59"},
      // Rules met before, which the export reads once: each must still be its own.
      {rmWeekly, "2027-01-05 09:00:00"},
      {rmMonthly, "2026-10-31 10:00:00"},
      {rmMonthly, "2026-09-30 10:00:00"},
      {rmYearly, "2027-12-31 23:59:59"},
      {rmYearly, "2026-12-30 23:59:59"},
  };
  // Records keep the order of kCases, which is also the order the events come back in. The loop
  // below relies on that to match event i with case i.
  std::vector<TReminderRecord> records;
  for (const auto& c : kCases) {
    // The title carries its index and the content has two lines joined by CR LF. The UID, SUMMARY
    // and DESCRIPTION checks below are built from these.
    TReminderRecord r = MakeRecord(Gbk(QStringLiteral("提醒 %1").arg(records.size())), c.Mode, "0101000000",
                                   QString::fromLatin1(c.Next), Gbk(QStringLiteral("第一行\r\n第二行")));
    // The id is 0x1000 plus the index, so the UID check can rebuild it as IdText(0x1000 + i).
    SetRecordId(r, 0x1000 + records.size());
    records.push_back(r);
  }
  // An empty UID map means every UID is derived from its record's id.
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), {}, now, BerlinZone());
  ASSERT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(text.contains("VERSION:2.0\r\n"));
  EXPECT_TRUE(text.contains("PRODID:-//Koravel//Koravel//ZH\r\n"));
  // Stamps are UTC: 12:00 in Berlin's summer is 10:00Z.
  EXPECT_TRUE(text.contains("DTSTAMP:20260615T100000Z\r\n"));

  const TParsed parsed(text);
  ASSERT_TRUE(parsed.Calendar());
  // The text is libical's own of the whole calendar, though written event by event.
  char* whole = icalcomponent_as_ical_string_r(parsed.Calendar());
  EXPECT_EQ(QByteArray(whole), text);
  // The _r variant hands the caller a buffer of its own, which libical's allocator must free.
  icalmemory_free_buffer(whole);
  int i = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT), ++i) {
    // Guards the kCases[i] lookups against a calendar holding more events than records.
    ASSERT_LT(i, int(std::size(kCases)));
    SCOPED_TRACE(kCases[i].Next);
    EXPECT_EQ(QStringLiteral("%1@koravel").arg(IdText(0x1000 + uint64_t(i))),
              QString::fromUtf8(icalcomponent_get_uid(event)));
    EXPECT_EQ(QStringLiteral("提醒 %1").arg(i), QString::fromUtf8(icalcomponent_get_summary(event)));
    // The record's CR LF comes back as a single LF once libical unescapes the TEXT value.
    EXPECT_EQ(QStringLiteral("第一行\n第二行"), QString::fromUtf8(icalcomponent_get_description(event)));
    // Floating time: the wall-clock time the file keeps, in no zone.
    const icaltimetype start = icalcomponent_get_dtstart(event);
    EXPECT_EQ(nullptr, start.zone);
    EXPECT_FALSE(icaltime_is_utc(start));
    // A one-time reminder rings once; for the others 40 rings are enough to cross several month
    // ends and a 29 February.
    const int count = kCases[i].Mode == rmOnce ? 1 : 40;
    EXPECT_EQ(OurSeries(kCases[i].Mode, QString::fromLatin1(kCases[i].Next), count),
              ExportedSeries(event, kCases[i].Mode, count));
  }
  // Counting every event proves that no record was dropped from the export.
  EXPECT_EQ(int(std::size(kCases)), i);
}

TEST(ExportCalendar, AOnceReminderThatRangGoesOutWhenItRangWithoutAnAlarm) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // The record's next moment is written in the year 2126 while its SetTime names 10 June 08:00.
  // The export below puts the event at 2026-06-10 08:00, which is before now.
  TReminderRecord rung = MakeRecord("rang", rmOnce, "0610080000", QStringLiteral("2126-06-10 08:00:00"));
  SetRecordId(rung, 5);
  // Records without an id are not exported: ids come first.
  const TReminderRecord noId = MakeRecord("no id", rmDaily, "0610080000", QStringLiteral("2026-06-16 08:00:00"));
  // Starts at -1 so the check below shows that the count was actually written.
  int exported = -1;
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile({rung, noId})), {}, now, BerlinZone(), &exported);
  EXPECT_EQ(1, exported);
  const TParsed parsed(text);
  icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(event);
  EXPECT_EQ(QStringLiteral("2026-06-10 08:00:00"), WallText(icalcomponent_get_dtstart(event)));
  // A ring that has already happened goes out as a plain past event: neither an alarm nor a rule.
  EXPECT_EQ(nullptr, icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT));
  EXPECT_EQ(nullptr, icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
  // The record without an id leaves no trace at all, not even its title.
  EXPECT_FALSE(text.contains("no id"));
}

TEST(ExportCalendar, APastDueReminderGoesOutWhereTheCatchUpWouldMoveIt) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // A daily reminder last due on 10 June. At noon on the 15th, that day's 08:00 has already
  // passed, so the export starts at 16 June 08:00.
  TReminderRecord late = MakeRecord("late", rmDaily, "0610080000", QStringLiteral("2026-06-10 08:00:00"));
  SetRecordId(late, 6);
  const TParsed parsed(ExportCalendar(TDataImage(MakeDataFile({late})), {}, now, BerlinZone()));
  icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(event);
  EXPECT_EQ(QStringLiteral("2026-06-16 08:00:00"), WallText(icalcomponent_get_dtstart(event)));
}

// Every alarm must be a DISPLAY one. The triggers are sorted ascending, so a 10-minute notice
// reads {-600, 0} whatever order the alarms were written in.
std::vector<int> TriggerSeconds(icalcomponent* event) {
  std::vector<int> triggers;
  for (icalcomponent* a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT)) {
    EXPECT_EQ(ICAL_ACTION_DISPLAY, icalproperty_get_action(icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY)));
    triggers.push_back(icaldurationtype_as_int(
        icalproperty_get_trigger(icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY)).duration));
  }
  std::sort(triggers.begin(), triggers.end());
  return triggers;
}

// Every physical line of an exported text ends in CR LF, holds at most 75
// bytes before it and only whole UTF-8 characters.
void ExpectWellFolded(const QByteArray& text) {
  // The text is cut at each LF. Each piece must end in CR, hold no other CR, and keep at most 75
  // bytes before that CR.
  for (qsizetype start = 0; start < text.size();) {
    const qsizetype lf = text.indexOf('\n', start);
    // An ASSERT here leaves only this helper. It still marks the test failed, which catches a text
    // whose last line has no LF.
    ASSERT_GE(lf, 0) << "no line end after byte " << start;
    const QByteArray line = text.mid(start, lf - start);
    SCOPED_TRACE(line.toStdString());
    ASSERT_TRUE(line.endsWith('\r'));
    EXPECT_FALSE(line.chopped(1).contains('\r'));
    EXPECT_LE(line.size() - 1, 75);
    // Valid UTF-8 on every physical line means a fold never split a multi-byte character between
    // two lines.
    EXPECT_TRUE(line.isValidUtf8());
    start = lf + 1;
  }
}

// A property's value as libical reads it: a TEXT value unescaped.
QString PropertyValue(icalcomponent* component, icalproperty_kind kind) {
  icalproperty* p = icalcomponent_get_first_property(component, kind);
  if (!p) return QStringLiteral("<none>");
  const icalvalue* value = icalproperty_get_value(p);
  // A TEXT value is taken unescaped, so commas, semicolons and backslashes compare as written.
  // Others, such as RRULE, are taken in their written form.
  return QString::fromUtf8(icalvalue_isa(value) == ICAL_TEXT_VALUE ? icalvalue_get_text(value)
                                                                   : icalproperty_get_value_as_string(p));
}

TEST(ExportCalendar, TrickyTextsGoOutAsLibicalWritesAndReadsThemBack) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const QString han = QStringLiteral("提醒内容测试");
  // Repeats the piece enough times, then trims it. For example, han has 6 characters; a length of
  // 120 repeats it 21 times to 126 characters and keeps the first 120.
  auto repeated = [](const QString& piece, int length) { return piece.repeated(length / piece.size() + 1).left(length); };
  struct TCase {
    QString Title, Content;
    int Mode;
    const char* Next;
    const char* Rule;  // a repeat rule of its own, started at Next
    int Notice;
    const char* Uid;    // one it came with
    const char* Start;  // DTSTART as libical reads it
    const char* RRule;  // RRULE as libical reads it
  };
  const std::vector<TCase> cases = {
      {QStringLiteral("逗号,分号;反斜杠\\"), QStringLiteral("a,b;c\\d\r\n第二行"), rmDaily, "2026-06-16 08:00:00",
       nullptr, 0, nullptr, "2026-06-16 08:00:00", "FREQ=DAILY"},
      {QStringLiteral("换行"), QStringLiteral("一\r\n二\r\n\r\n四\r\n"), rmOnce, "2026-07-01 08:00:00", nullptr, 10,
       nullptr, "2026-07-01 08:00:00", "<none>"},
      // Long texts folded inside characters at each of their three bytes.
      {QStringLiteral("长"), repeated(han, 120), rmHourly, "2026-06-15 12:30:15", nullptr, 0, nullptr,
       "2026-06-15 12:30:15", "FREQ=HOURLY"},
      {QStringLiteral("长1"), QStringLiteral("x") + repeated(han, 120), rmWeekly, "2026-12-29 09:00:00", nullptr, 90,
       nullptr, "2026-12-29 09:00:00", "FREQ=WEEKLY"},
      {QStringLiteral("长2"), QStringLiteral("xy") + repeated(han, 120), rmMonthly, "2026-07-31 10:00:00", nullptr,
       24 * 60, nullptr, "2026-07-31 10:00:00", "FREQ=MONTHLY;BYMONTHDAY=31"},
      // Spaces, colons and semicolons are where libical likes to fold (and
      // a space at a line's end is one its reader drops).
      {QStringLiteral("空 格"), repeated(QStringLiteral("提醒 内容:测试;"), 120) + QStringLiteral("完"), rmYearly, "2026-12-31 23:59:59",
       nullptr, 45, nullptr, "2026-12-31 23:59:59", "FREQ=YEARLY;BYMONTHDAY=31;BYMONTH=12"},
      // A last piece of 73 bytes, ASCII and Han, which libical cuts between
      // its CR and LF; one of 74, which it follows by an empty continuation.
      {QStringLiteral("73"), QString(73, QLatin1Char('a')), rmDaily, "2026-06-16 09:00:00", nullptr, 0, nullptr,
       "2026-06-16 09:00:00", "FREQ=DAILY"},
      {QStringLiteral("汉73"), QStringLiteral("a") + repeated(han, 24), rmDaily, "2026-06-16 09:00:00", nullptr, 0,
       nullptr, "2026-06-16 09:00:00", "FREQ=DAILY"},
      {QStringLiteral("74"), QString(74, QLatin1Char('a')), rmDaily, "2026-06-16 09:00:00", nullptr, 0, nullptr,
       "2026-06-16 09:00:00", "FREQ=DAILY"},
      // A full title; a tab and the euro sign (through the converter).
      {repeated(han, 15) + QLatin1Char('z'), QString(), rmDaily, "2026-06-16 10:00:00", nullptr, 0, nullptr,
       "2026-06-16 10:00:00", "FREQ=DAILY"},
      {QStringLiteral("a\tb €5"), QStringLiteral("价格 €5,\t含税"), rmDaily, "2026-06-16 10:00:00", nullptr, 0,
       nullptr, "2026-06-16 10:00:00", "FREQ=DAILY"},
      // A UID it came with, a rung one-time reminder, 29 February, rules.
      {QStringLiteral("外来"), QString(), rmDaily, "2026-06-16 11:00:00", nullptr, 0, "会议,1;2\\x@example.org",
       "2026-06-16 11:00:00", "FREQ=DAILY"},
      {QStringLiteral("响过"), QStringLiteral("已响"), rmOnce, "2126-06-10 08:00:00", nullptr, 0, nullptr,
       "2026-06-10 08:00:00", "<none>"},
      {QStringLiteral("闰日"), QString(), rmYearly, "2028-02-29 06:00:00", nullptr, 10, nullptr, "2029-02-28 06:00:00",
       "FREQ=YEARLY;BYMONTHDAY=28;BYMONTH=2"},
      {QStringLiteral("规则"), QStringLiteral("周一,周三"), rmWeekly, "2026-06-17 09:00:00",
       "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE", 15, nullptr, "2026-06-17 09:00:00", "FREQ=WEEKLY;COUNT=10;BYDAY=MO,WE"},
      {QStringLiteral("月末周五"), QString(), rmMonthly, "2026-06-26 19:00:00", "FREQ=MONTHLY;BYDAY=-1FR", 0, nullptr,
       "2026-06-26 19:00:00", "FREQ=MONTHLY;BYDAY=-1FR"},
  };
  std::vector<TReminderRecord> records;
  TRuleBook rules;
  TUidMap uids;
  for (const TCase& c : cases) {
    // Ids 0x7000 onward, so the UID check can rebuild our own UIDs through IdText(RecordId(r)).
    const uint64_t id = 0x7000 + records.size();
    TReminderRecord r;
    TRepeatRule rule;
    // A rule case builds its record through MakeRuleRecord with a throwaway book. The entry that
    // the export reads is stored in rules below.
    if (c.Rule) {
      rule = {c.Rule, Moment(QString::fromLatin1(c.Next))};
      TRuleBook one;
      r = MakeRuleRecord(Gbk(c.Title), id, rule, rule.Start, one);
    } else {
      r = MakeRecord(Gbk(c.Title), c.Mode, "0101000000", QString::fromLatin1(c.Next));
      SetRecordId(r, id);
    }
    // The content is set after the record is made, so rule and mode records receive it alike.
    SetSlotText(r.Content, Gbk(c.Content));
    // Stops here if the slot cut the content, since every later check assumes the record holds it
    // whole.
    ASSERT_EQ(Gbk(c.Content), SlotText(r.Content)) << "too long for the record";
    // An entry is made only for a rule or a notice. Plain records with no notice have none and go
    // out with a single alarm.
    if (c.Rule || c.Notice > 0) rules[id] = EntryFor(rule, r, c.Notice);
    // A UID the reminder came with is kept in the map under its id, and the export writes it in
    // place of the id-based one.
    if (c.Uid) uids[id] = QString::fromUtf8(c.Uid);
    records.push_back(r);
  }
  // No export count is wanted, so nullptr is passed; the rule book supplies the rules and notices.
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), uids, now, BerlinZone(), nullptr, rules);
  ExpectWellFolded(text);

  const TParsed parsed(text);
  ASSERT_TRUE(parsed.Calendar());
  // libical writes the calendar it read as we wrote it, but for the last
  // pieces it cuts between CR and LF.
  char* whole = icalcomponent_as_ical_string_r(parsed.Calendar());
  const QByteArray libical(whole);
  icalmemory_free_buffer(whole);
  // Exactly two places are cut between CR and LF: the two 73-byte last pieces, ASCII and Han.
  EXPECT_EQ(2, libical.count("\r\r\n \n"));
  // Undoing those two cuts must leave libical's text equal to the export byte for byte.
  EXPECT_EQ(QByteArray(libical).replace("\r\r\n \n", "\r\n"), text);

  size_t i = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT), ++i) {
    ASSERT_LT(i, cases.size());
    const TCase& c = cases[i];
    SCOPED_TRACE(c.Title.toStdString());
    const TReminderRecord& r = records[i];
    // What the record holds: GBK keeps every character of these texts.
    EXPECT_EQ(c.Title, FromGbk(SlotText(r.Title)));
    // A UID the reminder came with wins; otherwise the UID is IdText of the id followed by
    // @koravel.
    EXPECT_EQ(c.Uid ? QString::fromUtf8(c.Uid) : QStringLiteral("%1@koravel").arg(IdText(RecordId(r))),
              QString::fromUtf8(icalcomponent_get_uid(event)));
    EXPECT_EQ(c.Title, QString::fromUtf8(icalcomponent_get_summary(event)));
    // The stored CR LF line breaks are expected back as LF in libical's reading.
    const QString description = QString(c.Content).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Empty content gives no DESCRIPTION property at all.
    EXPECT_EQ(c.Content.isEmpty() ? QStringLiteral("<none>") : description,
              PropertyValue(event, ICAL_DESCRIPTION_PROPERTY));
    EXPECT_EQ(QString::fromLatin1(c.Start), WallText(icalcomponent_get_dtstart(event)));
    EXPECT_EQ(QString::fromLatin1(c.RRule), PropertyValue(event, ICAL_RRULE_PROPERTY));
    // Only the rung case qualifies: its next moment says 2126 while DTSTART is 2026. The leap-day
    // case also has a different start, but it is yearly, so it is not rung.
    const bool rung = c.Start != QLatin1String(c.Next) && c.Mode == rmOnce;
    // A rung reminder has no alarm. A notice gives two alarms, notice minutes in seconds before
    // the start and one at it. Every other case has one alarm at the start.
    const std::vector<int> triggers = rung ? std::vector<int>{}
                                      : c.Notice > 0 ? std::vector<int>{-c.Notice * 60, 0}
                                                     : std::vector<int>{0};
    EXPECT_EQ(triggers, TriggerSeconds(event));
    // Each alarm carries the reminder's title as its DESCRIPTION.
    for (icalcomponent* a = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT); a;
         a = icalcomponent_get_next_component(event, ICAL_VALARM_COMPONENT))
      EXPECT_EQ(c.Title, PropertyValue(a, ICAL_DESCRIPTION_PROPERTY));
  }
  // Every case must have come out as an event.
  EXPECT_EQ(cases.size(), i);
}

TEST(RoundTrip, ExportThenImportIntoAnEmptyFileGivesTheSameReminders) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const struct {
    int Mode;
    const char* Next;
    const char* Title;
    const char* Text;
  } kCases[] = {
      {rmOnce, "2026-07-01 08:00:00", "一次", "带\r\n换行"},   {rmHourly, "2026-06-15 12:30:15", "每时", ""},
      {rmDaily, "2026-06-30 07:00:00", "每天", "a;b,c\\d"},    {rmWeekly, "2026-12-29 09:00:00", "每周", "周二"},
      {rmMonthly, "2026-07-31 10:00:00", "月末", "31 号"},     {rmMonthly, "2026-06-30 10:00:00", "三十号", ""},
      {rmYearly, "2028-02-29 06:00:00", "闰日", "2 月 29 日"}, {rmYearly, "2027-02-28 06:00:00", "二月底", ""},
  };
  std::vector<TReminderRecord> records;
  for (const auto& c : kCases) {
    TReminderRecord r = MakeRecord(Gbk(QString::fromUtf8(c.Title)), c.Mode, "0101000000", QString::fromLatin1(c.Next),
                                   Gbk(QString::fromUtf8(c.Text)));
    // The ids must survive the round trip, checked below through RecordId, because our own UIDs
    // encode them.
    SetRecordId(r, 0xabc000 + records.size());
    records.push_back(r);
  }
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), {}, now, BerlinZone());

  // An empty data file, so every event is an addition and record i matches case i.
  TDataImage image(MakeDataFile({}));
  TUidMap uids;
  const TImportReport report = ImportCalendar(text, image, uids, now, BerlinZone());
  EXPECT_EQ(QStringLiteral("已导入 %1 条提醒").arg(std::size(kCases)), ImportSummary(report));
  EXPECT_EQ(int(std::size(kCases)), report.Added);
  ASSERT_EQ(uint32_t(std::size(kCases)), image.RecordsPresent());
  // Our own UIDs carry the id: nothing to remember.
  EXPECT_TRUE(uids.empty());
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) {
    SCOPED_TRACE(kCases[i].Next);
    const TReminderRecord r = ReadRecord(image, i);
    EXPECT_EQ(SlotText(records[i].Title), SlotText(r.Title));
    EXPECT_EQ(SlotText(records[i].Content), SlotText(r.Content));
    EXPECT_EQ(kCases[i].Mode, r.Mode);
    EXPECT_EQ(QString::fromLatin1(kCases[i].Next), Text(r.NextTime));
    EXPECT_EQ(RecordId(records[i]), RecordId(r));
    // SetTime must be the next moment as mmddhhmmss. For example, "2026-07-01 08:00:00" from the
    // month on with "- :" removed is "0701080000".
    EXPECT_EQ(QString::fromLatin1(kCases[i].Next).mid(5).remove(QRegularExpression(QStringLiteral("[- :]"))),
              QString::fromLatin1(SlotText(r.SetTime)));
  }
  // The same file again changes nothing.
  const QByteArray once = image.Bytes();
  const TImportReport again = ImportCalendar(text, image, uids, now, BerlinZone());
  // Each event is recognised by its UID and found equal, so all count as unchanged and none as
  // added or updated.
  EXPECT_EQ(int(std::size(kCases)), again.Unchanged);
  EXPECT_EQ(0, again.Added + again.Updated);
  EXPECT_EQ(once, image.Bytes());
}

QByteArray Fixture(const char* name) {
  // Fixture files come from the test-data folder that the build passes in as KORAVEL_TEST_DATA.
  QFile file(QStringLiteral(KORAVEL_TEST_DATA "/") + QString::fromLatin1(name));
  // A file that fails to open fails the test and gives an empty text to import.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
  return file.readAll();
}

QString ModeName(int mode) {
  static const char* const kNames[] = {"once", "hourly", "daily", "weekly", "monthly", "yearly"};
  // An unknown mode prints as "?" instead of indexing past the six names, so the line still forms
  // and shows the mismatch.
  return IsKnownMode(mode) ? QString::fromLatin1(kNames[mode]) : QStringLiteral("?");
}

TEST(ImportCalendar, HandWrittenFilesBecomeTheRemindersTheirAlarmsAre) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // Each row: the file; each reminder as "next | mode | title | text"; each
  // skipped one as "title | the start of the reason"; characters put as "?".
  const struct {
    const char* File;
    std::vector<const char*> Reminders;
    std::vector<const char*> Skipped;
    int Replaced;
  } kCases[] = {
      {"zoned.ics",
       {// The earlier of two alarms, in a zone the file describes by another name.
        "2026-06-22 08:45:00 | weekly | Weekly review | Bring the numbers, the slides\\r\\nand the coffee. This line "
        "is "
        "longer than seventy-five octets, so it is folded.",
        // 09:00 in New York's summer is 15:00 in Berlin's.
        "2026-07-01 14:50:00 | once | Call with New York | "},
       {"Sol meeting | 不认识的时区“Mars/Olympus_Mons”"},
       0},
      {"mixed-lf.ics",
       {"2026-06-20 09:00:00 | once | UTC once | ", "2026-06-16 07:30:00 | daily | Floating daily | ",
        "2026-07-03 09:00:00 | once | All day | ", "2026-06-25 08:00:00 | once | Absolute trigger | ",
        "2026-07-31 10:00:00 | monthly | Month end | ",
        // One reminder: the title cut to 31 bytes, the text the whole title and the description.
        "2026-06-30 09:00:00 | once | ? A title far longer than thirt | ? A title far longer than thirty-one "  // NOLINT(bugprone-suspicious-missing-comma)
        "bytes\\r\\nand its text",
        // One morning of three is left: a one-time reminder.
        "2026-06-16 07:00:00 | once | Last of three | ",
        // To-dos come after the events.
        "2026-06-18 16:30:00 | once | Hand in the report | "},
       {"No alarm | 没有提醒", "Email alarm only | 没有提醒", "Past once | 一次性提醒的时间已过",
        "Gym | 重复规则无法保持", "Ten mornings | 重复规则无法保持", "Until the month ends | 重复规则无法保持",
        // Its end lies beyond the rings compared; it used to come in as an endless daily one.
        "Daily for a year | 重复规则无法保持",
        // Ours rings on 28 February from the year after on, also in 2032.
        "Leap day | 重复规则无法保持", "Leap day or the day before | 重复规则无法保持",
        "Every other week | 重复规则无法保持"},
       1},
  };
  // Each file goes into a fresh, empty data file, so the record order is the order of import.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.File);
    TDataImage image(MakeDataFile({}));
    TUidMap uids;
    const TImportReport report = ImportCalendar(Fixture(c.File), image, uids, now, BerlinZone());
    EXPECT_EQ(QString(), report.Error);
    std::vector<QString> reminders, skipped;
    // Each record is written the way the expectations are: the next moment, the mode's name, the
    // title and the text, with CR LF shown as the two escapes \r\n.
    for (uint32_t i = 0; i < image.RecordsPresent(); ++i) {
      const TReminderRecord r = ReadRecord(image, i);
      reminders.push_back(
          QStringLiteral("%1 | %2 | %3 | %4")
              .arg(Text(r.NextTime), ModeName(r.Mode), FromGbk(SlotText(r.Title)),
                   FromGbk(SlotText(r.Content)).replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"))));
      // Every imported record's SetTime is its next moment as mmddhhnnss.
      EXPECT_EQ(FormatDateTime(QStringLiteral("mmddhhnnss"), r.NextTime, ProgramFormatSettings()).toLatin1(),
                SlotText(r.SetTime));
    }
    std::vector<QString> want;
    for (const char* w : c.Reminders) want.push_back(QString::fromUtf8(w));
    EXPECT_EQ(want, reminders);
    // Skipped events are reported in file order; each reason is matched on its start only.
    ASSERT_EQ(c.Skipped.size(), report.Skipped.size());
    for (size_t i = 0; i < c.Skipped.size(); ++i) {
      const QStringList parts = QString::fromUtf8(c.Skipped[i]).split(QStringLiteral(" | "));
      EXPECT_EQ(parts[0], report.Skipped[i].Title);
      EXPECT_TRUE(report.Skipped[i].Reason.startsWith(parts[1])) << report.Skipped[i].Reason.toStdString();
    }
    // The count of characters GBK could not store and were put as "?".
    EXPECT_EQ(c.Replaced, report.Replaced);
    EXPECT_EQ(int(c.Reminders.size()), report.Added);
    // The summary names every skipped one with its reason.
    const QString summary = ImportSummary(report);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("已导入 %1 条提醒").arg(c.Reminders.size())));
    // The summary joins each title and reason with a full-width colon.
    for (const TImportSkip& s : report.Skipped)
      EXPECT_TRUE(summary.contains(s.Title + QStringLiteral("：") + s.Reason));

    // A second import of the same file changes nothing.
    const QByteArray once = image.Bytes();
    // The same UID map is reused, so the second import sees the first import's records as its own
    // and finds them unchanged.
    const TImportReport again = ImportCalendar(Fixture(c.File), image, uids, now, BerlinZone());
    EXPECT_EQ(int(c.Reminders.size()), again.Unchanged);
    EXPECT_EQ(once, image.Bytes());
  }
}

TEST(ImportCalendar, AChangedEventUpdatesItsReminderInPlace) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // Builds a one-event calendar with the fixed UID "same", so two calls differ only in summary and
  // start.
  auto file = [](const char* summary, const char* start) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:same\r\nDTSTAMP:20260601T000000Z\r\n"
           "DTSTART:" +
           QByteArray(start) + "\r\nSUMMARY:" + summary +
           "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:"
           "VCALENDAR\r\n";
  };
  // An unrelated record with id 9 sits first, to show that the update touches only the matching
  // record.
  TReminderRecord other = MakeRecord("other", rmDaily, "0616080000", "2026-06-16 08:00:00");
  SetRecordId(other, 9);
  TDataImage image(MakeDataFile({other}));
  TUidMap uids;
  // The first import adds the event as the second record.
  EXPECT_EQ(1, ImportCalendar(file("first", "20260620T080000"), image, uids, now, BerlinZone()).Added);
  // Same UID, new summary and start: the reminder is updated in place, not added again.
  const TImportReport changed = ImportCalendar(file("second", "20260621T090000"), image, uids, now, BerlinZone());
  EXPECT_EQ(1, changed.Updated);
  EXPECT_EQ(0, changed.Added);
  // Still two records: the update neither added one nor moved the existing one.
  ASSERT_EQ(2u, image.RecordsPresent());
  EXPECT_EQ(QByteArray("second"), SlotText(ReadRecord(image, 1).Title));
  EXPECT_EQ(QStringLiteral("2026-06-21 09:00:00"), Text(ReadRecord(image, 1).NextTime));
  // A foreign UID's record id is IdForUid of that UID, and the map keeps the UID's text under that
  // id.
  EXPECT_EQ(IdForUid(QStringLiteral("same")), RecordId(ReadRecord(image, 1)));
  EXPECT_EQ(QStringLiteral("same"), uids.at(IdForUid(QStringLiteral("same"))));
  // The other record is left byte for byte as it was.
  EXPECT_EQ(Bytes(other), Bytes(ReadRecord(image, 0)));
}

TEST(ImportCalendar, MalformedInputGivesAClearAnswerAndNoCrashOrHang) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  const QByteArray tail = "END:VCALENDAR\r\n";
  // Every event gets a DTSTAMP and a DISPLAY alarm at its start, so only the given lines decide
  // whether it is imported.
  auto event = [](const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260601T000000Z\r\n" + lines +
           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  };
  QByteArray many = head;
  // 100,000 events, each on 1 July 2026 at 08:00 with seconds 10 + i % 50, that is 10 to 59. All
  // lie after now, so every one is added.
  for (int i = 0; i < 100000; ++i)
    many += event("n" + QByteArray::number(i), "DTSTART:20260701T0800" + QByteArray::number(10 + i % 50) + "\r\n");
  many += tail;
  // Each row: the text; the error (empty: an import); reminders added; the
  // start of the one skipped reason, if any.
  const struct {
    const char* Name;
    QByteArray Text;
    const char* Error;
    int Added;
    const char* Skip;
  } kCases[] = {
      {"100,000 components", many, "", 100000, nullptr},
      // libical drops a rule it cannot read; what is left is a moment of 1990.
      {"COUNT=2^31", head + event("c", "DTSTART:19900101T080000\r\nRRULE:FREQ=HOURLY;COUNT=2147483648\r\n") + tail, "",
       0, "一次性提醒的时间已过"},
      {"hourly since 1990, COUNT=2^31-1",
       head + event("h", "DTSTART:19900101T080000\r\nRRULE:FREQ=HOURLY;COUNT=2147483647\r\n") + tail, "", 0,
       "重复规则无法保持：次数太多"},
      // Stepped to today all the same, and then refused: ours never end.
      {"a huge COUNT of days",
       head + event("d", "DTSTART:19900101T080000\r\nRRULE:FREQ=DAILY;COUNT=2147483647\r\n") + tail, "", 0,
       "重复规则无法保持：FREQ=DAILY;COUNT=2147483647"},
      {"30 February", head + event("f", "DTSTART:20270230T080000\r\n") + tail, "", 0, "日期或时间无效"},
      {"month 13", head + event("m", "DTSTART:20271301T080000\r\n") + tail, "", 0, "日期或时间无效"},
      {"not a date", head + event("n", "DTSTART:tomorrow\r\n") + tail, "", 0, "没有开始时间"},
      {"unknown TZID", head + event("z", "DTSTART;TZID=Nowhere/Special:20270101T080000\r\n") + tail, "", 0,
       "不认识的时区“Nowhere/Special”"},
      {"an impossible rule",
       head + event("i", "DTSTART:20270101T080000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n") + tail, "", 0,
       "重复"},
      {"NUL inside", QByteArray("BEGIN:VCALENDAR\r\n\0END:VCALENDAR\r\n", 34), "iCalendar 文件不完整", 0, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a file holding one existing record, so a failed import can be checked
    // against the bytes it began with.
    const QByteArray before = MakeDataFile({MakeRecord("kept", rmDaily, "0616080000", "2026-06-16 08:00:00")});
    TDataImage image(before);
    TUidMap uids;
    const TImportReport report = ImportCalendar(c.Text, image, uids, now, BerlinZone());
    // A parse error must leave the data file untouched.
    if (*c.Error) {
      EXPECT_TRUE(report.Error.startsWith(QString::fromUtf8(c.Error))) << report.Error.toStdString();
      EXPECT_EQ(before, image.Bytes());
    } else {
      EXPECT_EQ(QString(), report.Error);
    }
    EXPECT_EQ(c.Added, report.Added);
    if (c.Skip) {
      ASSERT_EQ(1u, report.Skipped.size());
      EXPECT_TRUE(report.Skipped[0].Reason.startsWith(QString::fromUtf8(c.Skip)))
          << report.Skipped[0].Reason.toStdString();
    }
    // The kept record plus those added: nothing else is written, even when an event is skipped.
    EXPECT_EQ(1u + uint32_t(c.Added), image.RecordsPresent());
  }
}

}  // namespace

namespace {

// The TRIGGERs of the event's alarms in seconds from the start, read back by
// libical alone.
// The first moment at or after now of libical's own series from DTSTART (no
// shortcut of ours, no later start), the alarm offset added: the oracle for
// a floating event; nothing when it is too many steps off to look.
std::optional<QString> OracleFirstAlarm(const char* rule, const QString& start, int offset, TDateTime now) {
  // Turns "2026-06-15 12:00:00" into "20260615T120000", the floating form that libical reads.
  const icaltimetype dtstart = icaltime_from_string(QString(start)
                                                        .remove(QRegularExpression(QStringLiteral("[-:]")))
                                                        .replace(QLatin1Char(' '), QLatin1Char('T'))
                                                        .toLatin1()
                                                        .constData());
  // The iterator may be null if libical rejects the rule. The loop then never runs and nothing is
  // returned.
  icalrecur_iterator* it = icalrecur_iterator_new(icalrecurrencetype_from_string(rule), dtstart);
  std::optional<QString> found;
  for (int step = 0; it && !found; ++step) {
    const icaltimetype t = icalrecur_iterator_next(it);
    // After 1500 steps without reaching now, the case is given up and the caller skips it.
    if (step == 1500) {
      icalrecur_iterator_free(it);
      return std::nullopt;
    }
    // A null time means the series ended before now. It yields an empty text rather than nothing,
    // so the case is still compared.
    if (icaltime_is_null_time(t)) {
      found = QString();
      break;
    }
    // The offset is added after stepping. The first moment whose alarm is at or after now is
    // taken, not the first moment at or after now.
    const icaltimetype at = icaltime_add(t, icaldurationtype_from_int(offset));
    const QString text =
        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", at.year, at.month, at.day, at.hour, at.minute, at.second);
    // Moment parses the text back, so the comparison with now is on times, not on strings.
    if (Moment(text) >= now) found = text;
  }
  if (it) icalrecur_iterator_free(it);
  return found;
}

}  // namespace

// A notice goes out as a second DISPLAY alarm before the start and comes back
// as the same notice, for a mode and for a rule alike.
TEST(RoundTrip, ANoticeInAdvanceIsASecondAlarmBeforeTheStartBothWays) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const struct {
    int Mode;
    const char* Rule;
    const char* Next;
    int Notice;
  } kCases[] = {
      {rmOnce, nullptr, "2026-07-01 08:00:00", 10},
      {rmHourly, nullptr, "2026-06-15 12:30:00", 5},
      {rmDaily, nullptr, "2026-06-30 07:00:00", 60},
      {rmMonthly, nullptr, "2026-07-31 10:00:00", 24 * 60},
      {rmWeekly, "FREQ=WEEKLY;BYDAY=MO,WE", "2026-06-17 09:00:00", 15},
      {rmDaily, "FREQ=DAILY;INTERVAL=2", "2026-06-16 09:00:00", 30},
      // Kept to the minute, though the editor offers no such choice.
      {rmDaily, nullptr, "2026-06-16 06:00:00", 45},
      {rmYearly, nullptr, "2027-01-01 00:00:00", 0},
  };
  std::vector<TReminderRecord> records;
  TRuleBook rules;
  for (const auto& c : kCases) {
    TRepeatRule rule;
    TReminderRecord r;
    const uint64_t id = 0xabc000 + records.size();
    // A rule case builds its record with a throwaway book. Its entry, with the notice, is stored
    // in rules below.
    if (c.Rule) {
      rule = {c.Rule, Moment(QString::fromLatin1(c.Next))};
      TRuleBook one;
      r = MakeRuleRecord("r", id, rule, rule.Start, one);
    } else {
      r = MakeRecord("m", c.Mode, "0101000000", QString::fromLatin1(c.Next));
      // SetTime is made from the next moment in the same format that an import writes, so a record
      // of a mode looks as an imported one would.
      SetSlotText(r.SetTime,
                  FormatDateTime(QStringLiteral("mmddhhnnss"), r.NextTime, ProgramFormatSettings()).toLatin1());
      SetRecordId(r, id);
    }
    // The yearly case, with no rule and no notice, gets no entry and goes out with a single alarm.
    if (c.Rule || c.Notice > 0) rules[id] = EntryFor(rule, r, c.Notice);
    records.push_back(r);
  }
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), {}, now, BerlinZone(), nullptr, rules);

  const TParsed parsed(text);
  ASSERT_TRUE(parsed.Calendar());
  size_t i = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT), ++i) {
    ASSERT_LT(i, std::size(kCases));
    SCOPED_TRACE(kCases[i].Next);
    // A notice goes out as two alarms, its minutes in seconds before the start and one at it;
    // otherwise there is one at the start.
    const std::vector<int> want =
        kCases[i].Notice > 0 ? std::vector<int>{-kCases[i].Notice * 60, 0} : std::vector<int>{0};
    EXPECT_EQ(want, TriggerSeconds(event));
  }
  EXPECT_EQ(std::size(kCases), i);

  TDataImage image(MakeDataFile({}));
  TUidMap uids;
  TRuleBook imported;
  // Passing a rule book lets the import keep the rules and notices it reads, alongside the
  // records.
  const TImportReport report = ImportCalendar(text, image, uids, now, BerlinZone(), &imported);
  EXPECT_EQ(int(std::size(kCases)), report.Added);
  ASSERT_EQ(uint32_t(std::size(kCases)), image.RecordsPresent());
  for (uint32_t k = 0; k < image.RecordsPresent(); ++k) {
    SCOPED_TRACE(kCases[k].Next);
    const TReminderRecord r = ReadRecord(image, k);
    // The moment is the alarm at the start, not the notice's.
    EXPECT_EQ(QString::fromLatin1(kCases[k].Next), Text(r.NextTime));
    // No entry means neither a notice nor a rule, read here as 0 minutes and an empty rule.
    const TRuleEntry* entry = EntryOf(imported, r);
    EXPECT_EQ(kCases[k].Notice, entry ? entry->NoticeMinutes : 0);
    EXPECT_EQ(kCases[k].Rule ? QByteArray(kCases[k].Rule) : QByteArray(), entry ? entry->Rule.Text : QByteArray());
  }
  // The same file again changes nothing, the notices included.
  const TRuleBook before = imported;
  const TImportReport again = ImportCalendar(text, image, uids, now, BerlinZone(), &imported);
  EXPECT_EQ(int(std::size(kCases)), again.Unchanged);
  EXPECT_EQ(before, imported);
}

// Alarms of other calendars: one at the start and earlier ones make a
// notice of the earliest, to the minute; without one at the start the first
// to ring leads, as before.
TEST(ImportCalendar, AnAlarmAtTheStartLeadsAndTheEarliestBeforeItIsTheNotice) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const struct {
    const char* Triggers;  // separated by spaces
    const char* Next;
    int Notice;
  } kCases[] = {
      {"PT0S -PT10M", "2026-06-20 09:00:00", 10},    {"-PT10M PT0S", "2026-06-20 09:00:00", 10},
      {"PT0S -PT7M", "2026-06-20 09:00:00", 7},      {"PT0S -PT90S", "2026-06-20 09:00:00", 2},
      {"PT0S -PT20S", "2026-06-20 09:00:00", 1},     {"PT0S -PT10M -PT1H", "2026-06-20 09:00:00", 60},
      {"-P1D PT0S", "2026-06-20 09:00:00", 24 * 60}, {"-PT5M -PT15M", "2026-06-20 08:45:00", 0},
      {"-PT10M", "2026-06-20 08:50:00", 0},          {"PT0S", "2026-06-20 09:00:00", 0},
      {"PT0S PT5M", "2026-06-20 09:00:00", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Triggers);
    // One floating event at 2026-06-20 09:00, followed below by one DISPLAY alarm per trigger in
    // the given order.
    QByteArray body =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:n\r\nDTSTAMP:20260601T000000Z\r\n"
        "DTSTART:20260620T090000\r\nSUMMARY:s\r\n";
    for (const QByteArray& trigger : QByteArray(c.Triggers).split(' '))
      body += "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:" + trigger + "\r\nEND:VALARM\r\n";
    body += "END:VEVENT\r\nEND:VCALENDAR\r\n";
    TDataImage image(MakeDataFile({}));
    TUidMap uids;
    TRuleBook rules;
    // Each case imports one event into an empty file, so the record is always the first.
    ASSERT_EQ(1, ImportCalendar(body, image, uids, now, BerlinZone(), &rules).Added);
    const TReminderRecord r = ReadRecord(image, 0);
    // Per the table, with an alarm at the start the next moment stays 09:00. Without one, the
    // earliest alarm sets it: -PT5M and -PT15M give 08:45.
    EXPECT_EQ(QString::fromLatin1(c.Next), Text(r.NextTime));
    const TRuleEntry* entry = EntryOf(rules, r);
    // The table rounds a notice up to whole minutes: -PT90S becomes 2 and -PT20S becomes 1. An
    // alarm after the start, such as PT5M, adds no notice.
    EXPECT_EQ(c.Notice, entry ? entry->NoticeMinutes : 0);
  }
}

TEST(ImportCalendar, PlainRulesCountedOutAgreeWithLibicalsIteratorInEveryShape) {
  // Rules the import counts out itself, and near ones that must go to the
  // iterator (an interval, an end, a day not every month has, 29 February,
  // other days, a zone).
  const char* const kRules[] = {"FREQ=HOURLY",
                                "FREQ=DAILY",
                                "FREQ=WEEKLY",
                                "FREQ=MONTHLY;BYMONTHDAY=%d",
                                "FREQ=YEARLY;BYMONTH=%m;BYMONTHDAY=%d",
                                "FREQ=MONTHLY",
                                "FREQ=YEARLY",
                                "FREQ=DAILY;INTERVAL=2",
                                "FREQ=WEEKLY;INTERVAL=3",
                                "FREQ=DAILY;COUNT=40",
                                "FREQ=HOURLY;UNTIL=20260620T000000",
                                "FREQ=MONTHLY;BYMONTHDAY=31",
                                "FREQ=MONTHLY;BYMONTHDAY=1",
                                "FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=%d",
                                "FREQ=WEEKLY;BYDAY=MO,WE",
                                "FREQ=DAILY;BYHOUR=9,17",
                                "FREQ=MONTHLY;BYDAY=-1FR"};
  // Starts before, at and after now, at month and year ends, on 29 February, and in 1999, far in
  // the past.
  const char* const kStarts[] = {"2026-06-15 12:00:00", "2026-06-15 11:59:59", "2026-06-15 12:00:01",
                                 "2020-01-28 23:30:00", "2024-02-29 08:00:00", "2025-12-31 00:00:00",
                                 "2026-09-30 07:15:00", "1999-03-28 02:30:00", "2026-06-14 12:00:00"};
  // Alarm offsets in seconds from the start.
  const int kOffsets[] = {0, -900, -86400 * 3, 3600 * 5};
  // Now at the very end of 2026, so every start lies in the past and each import has to step
  // forward to it.
  const char* const kNows[] = {"2026-12-31 23:59:59"};
  for (const char* nowText : kNows) {
    const TDateTime now = Moment(QString::fromLatin1(nowText));
    QByteArray events;
    struct TCase {
      QString Uid, Rule, Start;
      int Offset;
      bool Zoned;
    };
    std::vector<TCase> cases;
    // Every rule, start and offset, floating; zoned ones only with the offset 0. That gives 17 × 9
    // × (4 + 1) = 765 events in one calendar.
    for (const char* rulePattern : kRules)
      for (const char* start : kStarts)
        for (const int offset : kOffsets)
          for (const bool zoned : {false, true}) {
            if (zoned && offset != 0) continue;
            const QString startText = QString::fromLatin1(start);
            QString rule = QString::fromLatin1(rulePattern);
            // %d and %m take the start's own day and month. For example, 2024-02-29 makes
            // "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29".
            rule.replace(QStringLiteral("%d"), QString::number(startText.mid(8, 2).toInt()))
                .replace(QStringLiteral("%m"), QString::number(startText.mid(5, 2).toInt()));
            // The UID, case-N, doubles as the summary, so an imported title leads back to its case
            // through its number.
            const QString uid = QStringLiteral("case-%1").arg(cases.size());
            const QString compact = QString(startText).remove(QLatin1Char('-')).remove(QLatin1Char(':'));
            const QString dtstart =
                (zoned ? QStringLiteral("DTSTART;TZID=Europe/Berlin:") : QStringLiteral("DTSTART:")) +
                QString(compact).replace(QLatin1Char(' '), QLatin1Char('T'));
            const QString trigger =
                offset < 0 ? QStringLiteral("-PT%1S").arg(-offset) : QStringLiteral("PT%1S").arg(offset);
            events +=
                (QStringLiteral("BEGIN:VEVENT\r\nUID:") + uid + QStringLiteral("\r\nDTSTAMP:20260601T000000Z\r\n") +
                 dtstart + QStringLiteral("\r\nRRULE:") + rule + QStringLiteral("\r\nSUMMARY:") + uid +
                 QStringLiteral("\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:") + trigger +
                 QStringLiteral("\r\nEND:VALARM\r\nEND:VEVENT\r\n"))
                    .toUtf8();
            cases.push_back({uid, rule, startText, offset, zoned});
          }
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
    // Both imports run without and with a rule book, because keeping rules may change which events
    // are imported.
    for (const bool withRules : {false, true}) {
      SCOPED_TRACE(std::string(nowText) + (withRules ? " with rules" : " without rules"));
      TDataImage plain(MakeDataFile({})), stepped(MakeDataFile({}));
      TUidMap plainUids, steppedUids;
      TRuleBook plainRules, steppedRules;
      // The two imports differ only in their last argument. Everything they write must agree.
      const TImportReport a =
          ImportCalendarStepwise(text, plain, plainUids, now, BerlinZone(), withRules ? &plainRules : nullptr, false);
      const TImportReport b = ImportCalendarStepwise(text, stepped, steppedUids, now, BerlinZone(),
                                                     withRules ? &steppedRules : nullptr, true);
      EXPECT_EQ(ImportSummary(b), ImportSummary(a));
      EXPECT_EQ(b.Added, a.Added);
      // More than a third of the 765 events, that is more than 255, must come in, so the
      // comparison covers enough records.
      EXPECT_GT(a.Added, int(cases.size()) / 3);
      ASSERT_EQ(stepped.RecordsPresent(), plain.RecordsPresent());
      for (uint32_t i = 0; i < plain.RecordsPresent(); ++i) {
        const TReminderRecord p = ReadRecord(plain, i), s = ReadRecord(stepped, i);
        SCOPED_TRACE(SlotText(p.Title).toStdString());
        // Byte for byte, NextTime's bits included: == on the double would let -0 pass for 0.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&p), sizeof p),
                  QByteArray(reinterpret_cast<const char*>(&s), sizeof s));
        EXPECT_EQ(Text(s.NextTime), Text(p.NextTime));
        EXPECT_EQ(s.Mode, p.Mode);
      }
      // Both rule books must also be equal, entry for entry.
      EXPECT_TRUE(plainRules == steppedRules);
      // And a floating event's first alarm is libical's own from DTSTART.
      int checked = 0;
      for (uint32_t i = 0; i < plain.RecordsPresent(); ++i) {
        const TReminderRecord r = ReadRecord(plain, i);
        // The title is "case-N" and mid(5) gives N, the index of the case it came from.
        const TCase& c = cases[size_t(SlotText(r.Title).mid(5).toInt())];
        // The oracle steps a floating DTSTART only, so zoned events are compared only between the
        // two imports.
        if (c.Zoned) continue;
        SCOPED_TRACE(
            (c.Rule + QLatin1Char(' ') + c.Start + QLatin1Char(' ') + QString::number(c.Offset)).toStdString());
        const std::optional<QString> oracle = OracleFirstAlarm(c.Rule.toLatin1().constData(), c.Start, c.Offset, now);
        // Cases that the oracle gives up on are left out of the count.
        if (!oracle) continue;
        EXPECT_EQ(*oracle, Text(r.NextTime));
        ++checked;
      }
      // At least a third of the cases must actually be checked against the oracle.
      EXPECT_GT(checked, int(cases.size()) / 3);
    }
  }
}

TEST(ImportCalendar, TitlesAndTextsAtTheirLimitsAndBeyondGBK) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // Each Han character takes two bytes in GBK, so fifteen of them plus "a" make exactly 31 bytes.
  const QString fifteen = QString(15, QChar(u'字'));
  // 127 two-byte characters make 254 bytes. A "b" brings the text to 255 and fits; a line break
  // counts two bytes, which would make 256, so it is cut.
  const QString text127 = QString(127, QChar(u'文'));
  // Each row: summary, description (as the file has them, before escaping);
  // the title and text kept, line breaks as \n; characters put as "?".
  const struct {
    QString Summary, Description, Title, Text;
    int Replaced;
  } kCases[] = {
      // 31 bytes fit; a 32nd cuts the title, which goes whole into the text.
      {fifteen + QLatin1Char('a'), QStringLiteral("x"), fifteen + QLatin1Char('a'), QStringLiteral("x"), 0},
      {fifteen + QStringLiteral("ab"), QString(), fifteen + QLatin1Char('a'), fifteen + QStringLiteral("ab"), 0},
      // 255 bytes of text fit (a line break counts two); a 256th is cut off.
      {QStringLiteral("t"), text127 + QLatin1Char('b'), QStringLiteral("t"), text127 + QLatin1Char('b'), 0},
      {QStringLiteral("t"), text127 + QStringLiteral("\n"), QStringLiteral("t"), text127, 0},
      {QStringLiteral("t"), text127 + QStringLiteral("bc"), QStringLiteral("t"), text127 + QLatin1Char('b'), 0},
      // Lone CRs and CR LF are line breaks.
      {QStringLiteral("t"), QStringLiteral("a\rb\r\nc"), QStringLiteral("t"), QStringLiteral("a\nb\nc"), 0},
      // What GBK lacks is put as "?".
      {QStringLiteral("喝水 🥤"), QStringLiteral("a 🎉 b"), QStringLiteral("喝水 ?"), QStringLiteral("a ? b"), 2},
  };
  QByteArray events;
  for (size_t i = 0; i < std::size(kCases); ++i) {
    // The backslash is escaped first, so the backslashes added for CR and LF are not doubled. CR
    // is written as the escape \r and LF as \n.
    auto escaped = [](QString s) -> QString {
      return s.replace(QStringLiteral("\\"), QStringLiteral("\\\\"))
          .replace(QStringLiteral("\r"), QStringLiteral("\\r"))
          .replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    };
    // Each event gets its own UID, edge-i, and starts on 1 July 2026, after now.
    QString event = QStringLiteral(
                        "BEGIN:VEVENT\r\nUID:edge-%1\r\nDTSTAMP:20260601T000000Z\r\n"
                        "DTSTART:20260701T080000\r\nSUMMARY:%2\r\n")
                        .arg(i)
                        .arg(escaped(kCases[i].Summary));
    // An empty description is left out entirely, so the title-only case has no DESCRIPTION.
    if (!kCases[i].Description.isEmpty())
      event += QStringLiteral("DESCRIPTION:") + escaped(kCases[i].Description) + QStringLiteral("\r\n");
    event += QStringLiteral(
        "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:PT0S\r\nEND:VALARM\r\n"
        "END:VEVENT\r\n");
    events += event.toUtf8();
  }
  const QByteArray text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
  TDataImage image(MakeDataFile({}));
  TUidMap uids;
  const TImportReport report = ImportCalendar(text, image, uids, now, BerlinZone());
  // Every case must be added, even those that lose bytes or characters, so record i matches case
  // i.
  ASSERT_EQ(int(std::size(kCases)), report.Added);
  int replaced = 0;
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) {
    SCOPED_TRACE(i);
    const TReminderRecord r = ReadRecord(image, i);
    EXPECT_EQ(kCases[i].Title, FromGbk(SlotText(r.Title)));
    // ContentText reads the stored text with its line breaks as \n, matching the table.
    EXPECT_EQ(kCases[i].Text, ContentText(SlotView(r.Content)));
    replaced += kCases[i].Replaced;
  }
  // The report's count of characters put as "?" is the sum over all the cases.
  EXPECT_EQ(replaced, report.Replaced);
}
