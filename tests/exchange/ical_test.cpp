// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/ical.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QFile>
#include <algorithm>
#include <memory>

#include "calendar/calendar.h"
#include "exchangetest.h"
#include "platform/gbk.h"
#include "store/recordid.h"
#include "testutil.h"

namespace {

// Every moment a reminder rings from its first, as our calendar steps it.
std::vector<QString> OurSeries(int mode, const QString& first, int count) {
  std::vector<QString> series{first};
  TDateTime moment = Moment(first);
  while (int(series.size()) < count) {
    QString dateText, timeText;
    SplitMoment(moment, dateText, timeText);
    moment = NextOccurrence(mode, dateText, timeText, moment);
    series.push_back(Text(moment));
  }
  return series;
}

QString WallText(const icaltimetype& t) {
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The moments a calendar program would ring the exported event at, read back
// with libical alone: its own expansion of the recurrence set (DTSTART, RRULE,
// RDATE, EXDATE), each moment plus the alarm's trigger.
std::vector<QString> ExportedSeries(icalcomponent* event, int mode, int count) {
  std::vector<QString> series;
  icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
  if (!alarm) return series;
  const icaltriggertype trigger =
      icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
  // Far enough for count moments of the mode, and some.
  const int spanDays[] = {2, 3, 60, 400, 8 * 366, 60 * 366};
  const icaltimetype from = icaltime_from_string("20260101T000000");
  const icaltimetype end = icaltime_add(from, icaldurationtype_from_int(spanDays[mode] * 86400 + 365 * 86400));
  struct TCollect {
    std::vector<QString>* Series;
    icaldurationtype Trigger;
  } collect{&series, trigger.duration};
  icalcomponent_foreach_recurrence(
      event, from, end,
      [](icalcomponent*, struct icaltime_span* span, void* data) {
        auto* c = static_cast<TCollect*>(data);
        const icaltimetype at = icaltime_from_timet_with_zone(span->start, 0, icaltimezone_get_utc_timezone());
        c->Series->push_back(WallText(icaltime_add(at, c->Trigger)));
      },
      &collect);
  // RDATEs come after the rule's moments.
  std::sort(series.begin(), series.end());
  if (int(series.size()) > count) series.resize(size_t(count));
  return series;
}

TEST(ExportCalendar, EveryModeRingsInLibicalWhereOurCalendarRings) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  // Each row: mode, next moment. Month ends, 29 February and year ends are
  // where a rule most easily says something else than our calendar.
  const struct {
    int Mode;
    const char* Next;
  } kCases[] = {
      {rmOnce, "2026-07-01 08:00:00"},     {rmHourly, "2026-06-15 23:30:15"},  {rmDaily, "2026-06-30 07:00:00"},
      {rmWeekly, "2026-12-29 09:00:00"},   {rmMonthly, "2026-07-31 10:00:00"}, {rmMonthly, "2026-08-30 10:00:00"},
      {rmMonthly, "2027-01-29 10:00:00"},  {rmYearly, "2028-02-29 06:00:00"},  {rmYearly, "2027-02-28 06:00:00"},
      {rmYearly, "2026-12-31 23:59:59"},
  };
  std::vector<TReminderRecord> records;
  for (const auto& c : kCases) {
    TReminderRecord r = MakeRecord(Gbk(QStringLiteral("提醒 %1").arg(records.size())), c.Mode, "0101000000",
                                   QString::fromLatin1(c.Next), Gbk(QStringLiteral("第一行\r\n第二行")));
    SetRecordId(r, 0x1000 + records.size());
    records.push_back(r);
  }
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), {}, now, BerlinZone());
  ASSERT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
  EXPECT_TRUE(text.contains("VERSION:2.0\r\n"));
  EXPECT_TRUE(text.contains("PRODID:-//Koravel//Koravel//ZH\r\n"));
  // Stamps are UTC: 12:00 in Berlin's summer is 10:00Z.
  EXPECT_TRUE(text.contains("DTSTAMP:20260615T100000Z\r\n"));

  const TParsed parsed(text);
  ASSERT_TRUE(parsed.Calendar());
  int i = 0;
  for (icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT); event;
       event = icalcomponent_get_next_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT), ++i) {
    ASSERT_LT(i, int(std::size(kCases)));
    SCOPED_TRACE(kCases[i].Next);
    EXPECT_EQ(QStringLiteral("%1@koravel").arg(IdText(0x1000 + uint64_t(i))),
              QString::fromUtf8(icalcomponent_get_uid(event)));
    EXPECT_EQ(QStringLiteral("提醒 %1").arg(i), QString::fromUtf8(icalcomponent_get_summary(event)));
    EXPECT_EQ(QStringLiteral("第一行\n第二行"), QString::fromUtf8(icalcomponent_get_description(event)));
    // Floating time: the wall-clock time the file keeps, in no zone.
    const icaltimetype start = icalcomponent_get_dtstart(event);
    EXPECT_EQ(nullptr, start.zone);
    EXPECT_FALSE(icaltime_is_utc(start));
    const int count = kCases[i].Mode == rmOnce ? 1 : 40;
    EXPECT_EQ(OurSeries(kCases[i].Mode, QString::fromLatin1(kCases[i].Next), count), ExportedSeries(event, kCases[i].Mode, count));
  }
  EXPECT_EQ(int(std::size(kCases)), i);
}

TEST(ExportCalendar, AOnceReminderThatRangGoesOutWhenItRangWithoutAnAlarm) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  TReminderRecord rung = MakeRecord("rang", rmOnce, "0610080000", QStringLiteral("2126-06-10 08:00:00"));
  SetRecordId(rung, 5);
  // Records without an id are not exported: ids come first.
  const TReminderRecord noId = MakeRecord("no id", rmDaily, "0610080000", QStringLiteral("2026-06-16 08:00:00"));
  int exported = -1;
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile({rung, noId})), {}, now, BerlinZone(), &exported);
  EXPECT_EQ(1, exported);
  const TParsed parsed(text);
  icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(event);
  EXPECT_EQ(QStringLiteral("2026-06-10 08:00:00"), WallText(icalcomponent_get_dtstart(event)));
  EXPECT_EQ(nullptr, icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT));
  EXPECT_EQ(nullptr, icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
  EXPECT_FALSE(text.contains("no id"));
}

TEST(ExportCalendar, APastDueReminderGoesOutWhereTheCatchUpWouldMoveIt) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  TReminderRecord late = MakeRecord("late", rmDaily, "0610080000", QStringLiteral("2026-06-10 08:00:00"));
  SetRecordId(late, 6);
  const TParsed parsed(ExportCalendar(TDataImage(MakeDataFile({late})), {}, now, BerlinZone()));
  icalcomponent* event = icalcomponent_get_first_component(parsed.Calendar(), ICAL_VEVENT_COMPONENT);
  ASSERT_TRUE(event);
  EXPECT_EQ(QStringLiteral("2026-06-16 08:00:00"), WallText(icalcomponent_get_dtstart(event)));
}

TEST(RoundTrip, ExportThenImportIntoAnEmptyFileGivesTheSameReminders) {
  const TDateTime now = Moment(QStringLiteral("2026-06-15 12:00:00"));
  const struct {
    int Mode;
    const char* Next;
    const char* Title;
    const char* Text;
  } kCases[] = {
      {rmOnce, "2026-07-01 08:00:00", "一次", "带\r\n换行"},
      {rmHourly, "2026-06-15 12:30:15", "每时", ""},
      {rmDaily, "2026-06-30 07:00:00", "每天", "a;b,c\\d"},
      {rmWeekly, "2026-12-29 09:00:00", "每周", "周二"},
      {rmMonthly, "2026-07-31 10:00:00", "月末", "31 号"},
      {rmMonthly, "2026-06-30 10:00:00", "三十号", ""},
      {rmYearly, "2028-02-29 06:00:00", "闰日", "2 月 29 日"},
      {rmYearly, "2027-02-28 06:00:00", "二月底", ""},
  };
  std::vector<TReminderRecord> records;
  for (const auto& c : kCases) {
    TReminderRecord r = MakeRecord(Gbk(QString::fromUtf8(c.Title)), c.Mode, "0101000000", QString::fromLatin1(c.Next),
                                   Gbk(QString::fromUtf8(c.Text)));
    SetRecordId(r, 0xabc000 + records.size());
    records.push_back(r);
  }
  const QByteArray text = ExportCalendar(TDataImage(MakeDataFile(records)), {}, now, BerlinZone());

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
    EXPECT_EQ(QString::fromLatin1(kCases[i].Next).mid(5).remove(QRegularExpression(QStringLiteral("[- :]"))),
              QString::fromLatin1(SlotText(r.SetTime)));
  }
  // The same file again changes nothing.
  const QByteArray once = image.Bytes();
  const TImportReport again = ImportCalendar(text, image, uids, now, BerlinZone());
  EXPECT_EQ(int(std::size(kCases)), again.Unchanged);
  EXPECT_EQ(0, again.Added + again.Updated);
  EXPECT_EQ(once, image.Bytes());
}

}  // namespace
