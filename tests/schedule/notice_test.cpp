// SPDX-License-Identifier: GPL-3.0-or-later
// Notices in advance: when the tick wakes for them, what it shows, and that a
// notice never rings or moves its reminder.
#include <QDateTime>
#include <QTimeZone>
#include <memory>

#include "schedule_fixture.h"
#include "store/recordid.h"
#include "store/rulebook.h"

namespace {

// The wall-clock moment minutes before text, computed on a calendar without
// zones (UTC), apart from the program's own day arithmetic.
QString WallClockBefore(const char* text, int64_t seconds) {
  QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  moment.setTimeZone(QTimeZone::utc());
  return moment.addSecs(-seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

class NoticeTest : public ScheduleTest {
 protected:
  // A reminder of the mode (or rule, when ruleText is given) due at next,
  // with a notice minutes before it.
  TReminderRecord NoticeRecord(const QByteArray& title, int mode, const char* next, int minutes,
                               const char* ruleText = nullptr) {
    const QString nextText = QString::fromLatin1(next);
    TReminderRecord record;
    TRepeatRule rule;
    const uint64_t id = 0x1000 + Rules.size();
    if (ruleText) {
      rule = {ruleText, Moment(nextText)};
      TRuleBook one;
      record = MakeRuleRecord(title, id, rule, Moment(nextText), one);
    } else {
      const QByteArray setTime =
          FormatDateTime(QStringLiteral("mmddhhnnss"), Moment(nextText), ProgramFormatSettings()).toLatin1();
      record = MakeRecord(title, mode, setTime.constData(), nextText);
      SetRecordId(record, id);
    }
    Rules[id] = EntryFor(rule, record, minutes);
    return record;
  }
  void Write(const std::vector<TReminderRecord>& records) {
    WriteFile(records);
    SaveRules(RuleFilePath(Dir.DataFile()), Rules);
  }
  // A program started anew at the moment.
  void StartAt(const QString& moment) {
    Clock.Set(Moment(moment));
    Started = std::make_unique<TMainLogic>(Rows, Alarms, Boxes, Clock, Dir.Dir());
    ASSERT_TRUE(Started->StartUp());
  }
  void TickAt(const QString& moment) {
    Clock.Set(Moment(moment));
    ASSERT_TRUE(Started->Tick());
  }
  // The second the tick sleeps until.
  QString Wake() const {
    const std::optional<TDateTime> wake = Started->NextWake();
    return wake ? Text(*wake) : QStringLiteral("never");
  }
  TRuleBook Rules;
  std::unique_ptr<TMainLogic> Started;
};

struct TNoticeCase {
  const char* Zone;
  int Mode;
  const char* Rule;  // or nullptr: the mode
  const char* Due;
  int Minutes;
  const char* TickAt;   // the first tick at or after the notice's moment, when not just after it
  const char* Before;   // the tick before it, when not a second earlier
  int MinutesLeft;      // what the notice says then
  const char* NextDue;  // where the reminder moves once it rang
};

const TNoticeCase kNoticeCases[] = {
    {"UTC", rmOnce, nullptr, "2026-12-17 09:00:00", 10, nullptr, nullptr, 10, "2126-12-17 09:00:00"},
    {"UTC", rmHourly, nullptr, "2026-12-17 10:15:00", 30, nullptr, nullptr, 30, "2026-12-17 11:15:00"},
    // Across the turn of a day and of a year.
    {"UTC", rmDaily, nullptr, "2027-01-01 00:02:00", 5, nullptr, nullptr, 5, "2027-01-02 00:02:00"},
    {"UTC", rmWeekly, nullptr, "2026-12-21 00:30:00", 60, nullptr, nullptr, 60, "2026-12-28 00:30:00"},
    {"UTC", rmMonthly, nullptr, "2027-03-01 08:00:00", 1440, nullptr, nullptr, 1440, "2027-04-01 08:00:00"},
    {"UTC", rmYearly, nullptr, "2027-01-05 07:00:00", 15, nullptr, nullptr, 15, "2028-01-05 07:00:00"},
    {"UTC", rmDaily, "FREQ=WEEKLY;BYDAY=MO,WE", "2026-12-21 08:00:00", 60, nullptr, nullptr, 60, "2026-12-23 08:00:00"},
    {"UTC", rmDaily, "FREQ=MINUTELY;INTERVAL=90", "2026-12-17 00:10:00", 30, nullptr, nullptr, 30,
     "2026-12-17 01:40:00"},
    // Berlin's clock jumps from 02:00 to 03:00 on 29 March 2026: a notice at
    // 02:30, which never shows, comes at the jump, half an hour ahead.
    {"Europe/Berlin", rmDaily, nullptr, "2026-03-29 03:30:00", 60, "2026-03-29 03:00:00.004", "2026-03-29 01:59:59.004",
     30, "2026-03-30 03:30:00"},
    // On 25 October 2026 02:00-03:00 shows twice: the notice an hour of the
    // wall clock before, at 01:30, the first 02:30 an hour ahead.
    {"Europe/Berlin", rmDaily, nullptr, "2026-10-25 02:30:00", 60, nullptr, nullptr, 60, "2026-10-26 02:30:00"},
    {"Europe/Berlin", rmDaily, "FREQ=DAILY;INTERVAL=2", "2026-03-29 03:10:00", 1440, nullptr, nullptr, 1440,
     "2026-03-31 03:10:00"},
};

TEST_F(NoticeTest, TheTickWakesForTheNoticeShowsItAndRingsTheReminderAtItsOwnMoment) {
  for (const TNoticeCase& c : kNoticeCases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 -%4")
                     .arg(QString::fromLatin1(c.Zone), c.Rule ? QString::fromLatin1(c.Rule) : ModeText(c.Mode),
                          QString::fromLatin1(c.Due))
                     .arg(c.Minutes)
                     .toStdString());
    const TTimeZoneScope zone(c.Zone);
    Rules.clear();
    Alarms.Opened.clear();
    Alarms.Notices.clear();
    const TReminderRecord record = NoticeRecord("rent", c.Mode, c.Due, c.Minutes, c.Rule);
    // An earlier reminder without a notice: the tick wakes for it first.
    const int64_t ahead = int64_t(c.Minutes) * 60;
    const QString plain = WallClockBefore(c.Due, ahead + 7200);
    Write({MakeRecord("plain", rmOnce, "0101000000", plain), record});
    const QString notice = WallClockBefore(c.Due, ahead);
    StartAt(WallClockBefore(c.Due, ahead + 7320));
    EXPECT_EQ(plain, Wake());
    TickAt(plain + QStringLiteral(".004"));
    ASSERT_EQ(QStringList({"plain"}), AlarmTitles());

    EXPECT_EQ(notice, Wake());
    const QByteArray before = File();
    // A second before: nothing yet.
    TickAt(c.Before ? QString::fromLatin1(c.Before) : WallClockBefore(c.Due, ahead + 1) + QStringLiteral(".004"));
    EXPECT_TRUE(Alarms.Notices.empty());
    TickAt(c.TickAt ? QString::fromLatin1(c.TickAt) : notice + QStringLiteral(".004"));
    ASSERT_EQ(1u, Alarms.Notices.size());
    EXPECT_EQ(QByteArray("rent"), Alarms.Notices[0].Alarm.Title);
    EXPECT_EQ(QString::fromLatin1(c.Due), Text(Alarms.Notices[0].Alarm.Due));
    EXPECT_EQ(c.MinutesLeft, Alarms.Notices[0].MinutesLeft);
    // It neither rings nor moves the reminder.
    EXPECT_EQ(QStringList({"plain"}), AlarmTitles());
    EXPECT_EQ(before, File());
    EXPECT_EQ(QString::fromLatin1(c.Due), Wake());

    TickAt(QString::fromLatin1(c.Due) + QStringLiteral(".004"));
    EXPECT_EQ(QStringList({"plain", "rent"}), AlarmTitles());
    EXPECT_EQ(1u, Alarms.Notices.size());
    EXPECT_EQ(QString::fromLatin1(c.NextDue), NextTimeOf(1));
  }
}

// A machine asleep through the notice and the moment: the late tick rings the
// reminder and shows no notice; asleep through the notice only, it shows it
// with the time truly left.
TEST_F(NoticeTest, ALateTickShowsTheNoticeOnlyWhileItsReminderIsAhead) {
  Write({NoticeRecord("rent", rmDaily, "2026-12-17 09:00:00", 10),
         NoticeRecord("tax", rmDaily, "2026-12-17 09:20:00", 30)});
  StartAt("2026-12-17 08:40:00");
  EXPECT_EQ(QString("2026-12-17 08:50:00"), Wake());
  TickAt("2026-12-17 09:05:10.004");
  EXPECT_EQ(QStringList({"rent"}), AlarmTitles());
  ASSERT_EQ(1u, Alarms.Notices.size());
  EXPECT_EQ(QByteArray("tax"), Alarms.Notices[0].Alarm.Title);
  // 14 minutes 50 seconds, rounded up.
  EXPECT_EQ(15, Alarms.Notices[0].MinutesLeft);
  EXPECT_EQ(QString("2026-12-17 09:20:00"), Wake());
}

struct TStartCase {
  const char* Start;
  int Shown;  // notices shown by the start-up; -1 none
};

// A notice missed while the program was not running is shown at the start
// while its reminder is still ahead; once the reminder came due, the start
// moves it on and says nothing early of the moment it missed.
TEST_F(NoticeTest, TheStartShowsAMissedNoticeOnlyWhileItsReminderIsAhead) {
  const TStartCase cases[] = {
      {"2026-12-17 08:49:59.500", -1},  // not due yet: the first tick shows it
      {"2026-12-17 08:50:00.500", -1},  // due in this second: the first tick shows it
      {"2026-12-17 08:53:20.000", 7},  {"2026-12-17 08:59:59.000", 1},
      {"2026-12-17 09:00:00.000", -1},  // the reminder itself is due
      {"2026-12-17 09:30:00.000", -1},
  };
  for (const TStartCase& c : cases) {
    SCOPED_TRACE(c.Start);
    Rules.clear();
    Alarms.Notices.clear();
    Write({NoticeRecord("rent", rmDaily, "2026-12-17 09:00:00", 10)});
    StartAt(QString::fromLatin1(c.Start));
    if (c.Shown < 0) {
      EXPECT_TRUE(Alarms.Notices.empty());
    } else {
      ASSERT_EQ(1u, Alarms.Notices.size());
      EXPECT_EQ(c.Shown, Alarms.Notices[0].MinutesLeft);
    }
  }
}

// A reminder saved with a notice whose moment has passed (another program's
// edit, seen by the tick) shows no notice: only a notice's own second does.
TEST_F(NoticeTest, AReminderSavedAfterItsNoticeMomentShowsNone) {
  WriteFile({MakeRecord("plain", rmDaily, "0101120000", "2026-12-17 12:00:00")});
  StartAt("2026-12-17 08:40:00");
  TickAt("2026-12-17 08:55:00.004");
  Write({NoticeRecord("rent", rmDaily, "2026-12-17 09:00:00", 10)});
  Started->FileMayHaveChanged();
  TickAt("2026-12-17 08:55:01.004");
  TickAt("2026-12-17 08:55:02.004");
  EXPECT_TRUE(Alarms.Notices.empty());
  EXPECT_EQ(QString("2026-12-17 09:00:00"), Wake());
}

// Rules without notices wake the tick no more often than plain reminders.
TEST_F(NoticeTest, WithoutNoticesTheTickWakesOnlyForTheReminders) {
  Write({NoticeRecord("rule", rmDaily, "2026-12-17 09:00:00", 0, "FREQ=WEEKLY;BYDAY=TH"),
         MakeRecord("plain", rmDaily, "0101100000", "2026-12-17 10:00:00")});
  StartAt("2026-12-17 08:00:00");
  EXPECT_EQ(QString("2026-12-17 09:00:00"), Wake());
  TickAt("2026-12-17 09:00:00.004");
  EXPECT_EQ(QString("2026-12-17 10:00:00"), Wake());
  EXPECT_TRUE(Alarms.Notices.empty());
}

}  // namespace
