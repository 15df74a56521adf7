// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/file.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "schedule_fixture.h"

namespace {

class TickTest : public ScheduleTest {
 protected:
  // Starts the program at the given moment, as the main window's first show does.
  void StartAt(const QString& moment) {
    Clock.Set(Moment(moment));
    ASSERT_TRUE(Logic.StartUp());
  }
  bool TickAt(const QString& moment) {
    Clock.Set(Moment(moment));
    return Logic.Tick();
  }
};

TEST_F(TickTest, SameSecondRemindersRingInFileOrderEachWithItsOwnMoment) {
  WriteFile({MakeRecord("first", rmDaily, "0601100000", "2003-06-01 10:00:00", "text one"),
             MakeRecord("other", rmDaily, "0601110000", "2003-06-01 11:00:00"),
             MakeRecord("second", rmHourly, "0601100000", "2003-06-01 10:00:00", "text two")});
  StartAt("2003-06-01 09:59:58.300");
  EXPECT_TRUE(TickAt("2003-06-01 09:59:59.004"));
  EXPECT_TRUE(Alarms.Opened.empty());
  EXPECT_TRUE(TickAt("2003-06-01 10:00:00.004"));

  EXPECT_EQ(QStringList({"first", "second"}), AlarmTitles());
  EXPECT_EQ(QByteArray("text two"), Alarms.Opened[1].Content);
  EXPECT_EQ(QString("2003-06-02 10:00:00"), NextTimeOf(0));
  EXPECT_EQ(QString("2003-06-01 11:00:00"), NextTimeOf(1));
  EXPECT_EQ(QString("2003-06-01 11:00:00"), NextTimeOf(2));
  EXPECT_EQ(3, Rows.Count());
  EXPECT_TRUE(Boxes.Shown.empty());
}

// The moments the catch-up and the alarms compute are the same in every
// locale; only the list's texts follow it.
TEST_F(TickTest, CatchUpAndAlarmsGiveTheSameMomentsInEveryLocale) {
  for (const char* locale : kTimeLocales) {
    SCOPED_TRACE(locale);
    const TFormatSettingsGuard guard;
    LoadTimeSettings(QLocale(QString::fromLatin1(locale)));
    Alarms.Opened.clear();
    WriteFile({MakeRecord("past", rmDaily, "0520213005", "2003-05-20 21:30:05"),
               MakeRecord("once", rmOnce, "0520080000", "2003-05-20 08:00:00"),
               MakeRecord("rings", rmHourly, "0601100000", "2003-06-01 10:00:00"),
               MakeRecord("monthly", rmMonthly, "0531235959", "2003-05-31 23:59:59")});
    StartAt("2003-06-01 09:59:58.300");
    EXPECT_EQ(QString("2003-06-02 21:30:05"), NextTimeOf(0));
    EXPECT_EQ(QString("2103-05-20 08:00:00"), NextTimeOf(1));
    EXPECT_EQ(QString("2003-07-31 23:59:59"), NextTimeOf(3));
    EXPECT_TRUE(TickAt("2003-06-01 10:00:00.004"));
    EXPECT_EQ(QStringList({"rings"}), AlarmTitles());
    EXPECT_EQ(QString("2003-06-01 11:00:00"), NextTimeOf(2));
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

// A tick that came late used to skip the seconds in between, and their alarms.
TEST_F(TickTest, ALateTickRingsEverySecondItMissedOnce) {
  WriteFile({MakeRecord("one", rmDaily, "0601100001", "2003-06-01 10:00:01"),
             MakeRecord("two", rmDaily, "0601100002", "2003-06-01 10:00:02"),
             MakeRecord("three", rmDaily, "0601100003", "2003-06-01 10:00:03"),
             MakeRecord("four", rmDaily, "0601100004", "2003-06-01 10:00:04")});
  StartAt("2003-06-01 09:59:59.500");
  TickAt("2003-06-01 10:00:00.010");
  TickAt("2003-06-01 10:00:03.010");
  EXPECT_EQ(QStringList({"one", "two", "three"}), AlarmTitles());
  // Each popup is told the second its reminder was due, not the late tick's.
  EXPECT_EQ(QString("2003-06-01 10:00:01"), Text(Alarms.Opened[0].Due));
  EXPECT_EQ(QString("2003-06-01 10:00:02"), Text(Alarms.Opened[1].Due));
  EXPECT_EQ(QString("2003-06-01 10:00:03"), Text(Alarms.Opened[2].Due));
  TickAt("2003-06-01 10:00:03.900");
  TickAt("2003-06-01 10:00:04.010");
  EXPECT_EQ(QStringList({"one", "two", "three", "four"}), AlarmTitles());
  for (uint32_t i = 0; i < 4; ++i) EXPECT_TRUE(NextTimeOf(i).startsWith("2003-06-02 10:00:0")) << i;
}

// The refresh after an alarm used to move a reminder due in the next second
// on without ringing it, when the popup took that long to appear.
TEST_F(TickTest, AReminderDueRightAfterAnotherAlarmStillRings) {
  WriteFile({MakeRecord("A", rmDaily, "0601100000", "2003-06-01 10:00:00"),
             MakeRecord("B", rmDaily, "0601100001", "2003-06-01 10:00:01")});
  StartAt("2003-06-01 09:59:59.100");
  Alarms.OnOpen = [this] { Clock.Set(Moment("2003-06-01 10:00:01.300")); };
  TickAt("2003-06-01 10:00:00.900");
  EXPECT_EQ(QStringList({"A"}), AlarmTitles());
  EXPECT_EQ(QString("2003-06-01 10:00:01"), NextTimeOf(1));
  Alarms.OnOpen = nullptr;
  TickAt("2003-06-01 10:00:01.400");
  EXPECT_EQ(QStringList({"A", "B"}), AlarmTitles());
  EXPECT_EQ(QString("2003-06-02 10:00:01"), NextTimeOf(1));
}

// The next moment counts from the tick's own reading, not from the time the
// popup finished appearing, so no slot is skipped.
TEST_F(TickTest, TheNextSlotCountsFromTheTicksOwnReading) {
  const struct {
    int mode;
    const char* moment;
    const char* popupDone;
    const char* want;
  } kCases[] = {
      {rmHourly, "2003-06-01 10:59:59", "2003-06-01 11:00:00.200", "2003-06-01 11:59:59"},
      {rmDaily, "2003-06-02 23:59:59", "2003-06-03 00:00:00.200", "2003-06-03 23:59:59"},
      {rmOnce, "2003-06-02 08:00:00", "2003-06-02 08:00:00.600", "2103-06-02 08:00:00"},
      // A yearly reminder on 29 February rings and moves to 28 February.
      {rmYearly, "2028-02-29 09:00:00", "2028-02-29 09:00:00.600", "2029-02-28 09:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.moment);
    WriteFile({MakeRecord("r", c.mode, "0101000000", c.moment)});
    Alarms.Opened.clear();
    StartAt(Text(Moment(c.moment) - 2.0 / 86400));
    Alarms.OnOpen = [this, c] { Clock.Set(Moment(c.popupDone)); };
    TickAt(QString(c.moment) + ".050");
    Alarms.OnOpen = nullptr;
    EXPECT_EQ(1u, Alarms.Opened.size());
    EXPECT_EQ(QString(c.want), NextTimeOf(0));
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

TEST_F(TickTest, ClockSetBackExaminesOnlyTheCurrentSecond) {
  WriteFile({});
  StartAt("2003-06-01 09:59:59.000");
  TickAt("2003-06-01 10:00:00.000");
  WriteFile({MakeRecord("earlier", rmDaily, "0601085959", "2003-06-01 08:59:59"),
             MakeRecord("now", rmDaily, "0601090000", "2003-06-01 09:00:00")});
  TickAt("2003-06-01 09:00:00.100");
  EXPECT_EQ(QStringList({"now"}), AlarmTitles());
}

TEST_F(TickTest, ARecordWithoutARowStillRings) {
  WriteFile({MakeRecord("listed", rmDaily, "0601120000", "2003-06-01 12:00:00")});
  StartAt("2003-06-01 09:59:59.500");
  // Another program appended a record since the list was built.
  WriteFile({MakeRecord("listed", rmDaily, "0601120000", "2003-06-01 12:00:00"),
             MakeRecord("unlisted", rmDaily, "0601100000", "2003-06-01 10:00:00")});
  ASSERT_EQ(1, Rows.Count());
  TickAt("2003-06-01 10:00:00.010");
  EXPECT_EQ(QStringList({"unlisted"}), AlarmTitles());
  EXPECT_EQ(QString("2003-06-02 10:00:00"), NextTimeOf(1));
}

TEST_F(TickTest, CountZeroDoesNothing) {
  WriteFile({});
  StartAt("2003-06-01 10:00:00");
  const QByteArray before = File();
  EXPECT_TRUE(TickAt("2003-06-01 10:00:01"));
  EXPECT_TRUE(Alarms.Opened.empty());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(before, File());
}

TEST_F(TickTest, WrongSignatureShowsOneBoxAndStopsTheTimerWhenClosed) {
  WriteFile({MakeRecord("r", rmDaily, "0601100000", "2003-06-01 10:00:01")});
  StartAt("2003-06-01 10:00:00");
  QByteArray bytes = File();
  bytes[5] = 'q';
  WriteAll(Dir.DataFile(), bytes);
  // While the box is open the timer keeps firing inside its event loop.
  std::vector<bool> nested;
  Boxes.OnShow = [this, &nested] {
    for (int i = 0; i < 5; ++i) {
      Clock.Advance(1);
      nested.push_back(Logic.Tick());
    }
  };
  EXPECT_FALSE(TickAt("2003-06-01 10:00:01"));
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("数据文件格式不对!"), Boxes.Shown[0].Text);
  EXPECT_EQ(QString("信息"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Information, Boxes.Shown[0].Icon);
  EXPECT_EQ(TMsgButtons::Ok, Boxes.Shown[0].Buttons);
  EXPECT_EQ(std::vector<bool>(5, true), nested);
  EXPECT_TRUE(Alarms.Opened.empty());
}

TEST_F(TickTest, ARemovedFileGivesTheOpenErrorOnceWhileItsBoxIsOpen) {
  WriteFile({MakeRecord("r", rmDaily, "0601100000", "2003-06-01 10:00:05")});
  StartAt("2003-06-01 10:00:00");
  QFile::remove(Dir.DataFile());
  Boxes.OnShow = [this] {
    for (int i = 0; i < 3; ++i) Logic.Tick();
  };
  EXPECT_TRUE(TickAt("2003-06-01 10:00:01"));
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ("Cannot open file " + Dir.DataFile() + ".", Boxes.Shown[0].Text);
  EXPECT_EQ(QString("Koravel"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
  // Once the box is gone, a later tick reports again.
  Boxes.OnShow = nullptr;
  TickAt("2003-06-01 10:00:02");
  EXPECT_EQ(2u, Boxes.Shown.size());
}

// An hourly reminder at 01:59:50 on the night the clock jumps from 02:00 to
// 03:00 used to ring twice, ten seconds apart: at 01:59:50 and, for 02:59:50,
// at the jump.
TEST_F(TickTest, AnHourlyReminderRingsOnceAcrossTheSpringJump) {
  const TTimeZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
  WriteFile({MakeRecord("hourly", rmHourly, "0329015950", "2026-03-29 01:59:50"),
             MakeRecord("daily", rmDaily, "0328023000", "2026-03-29 02:30:00")});
  StartAt("2026-03-29 01:59:49.500");
  TickAt("2026-03-29 01:59:50.001");
  EXPECT_EQ(QStringList({"hourly"}), AlarmTitles());
  EXPECT_EQ(QString("2026-03-29 03:59:50"), NextTimeOf(0));
  // The local clock's next reading after 01:59:59 is 03:00:00. The daily
  // reminder whose moment never came rings at the jump; the hourly one waits
  // for its hour.
  TickAt("2026-03-29 03:00:00.001");
  EXPECT_EQ(QStringList({"hourly", "daily"}), AlarmTitles());
  EXPECT_EQ(QString("2026-03-30 02:30:00"), NextTimeOf(1));
  TickAt("2026-03-29 03:59:50.001");
  EXPECT_EQ(QStringList({"hourly", "daily", "hourly"}), AlarmTitles());
  EXPECT_EQ(QString("2026-03-29 04:59:50"), NextTimeOf(0));
}

// A short file used to fail the start-up and raise "Stream read error" at every tick.
TEST_F(TickTest, AShortFileRingsTheRecordsThatAreThereWithoutAnError) {
  const auto r = MakeRecord("present", rmDaily, "0601100001", "2003-06-01 10:00:01");
  WriteAll(Dir.DataFile(), MakeDataFile(2, {MakeRecord("ahead", rmDaily, "0601120000", "2003-06-01 12:00:00")}));
  Clock.Set(Moment("2003-06-01 10:00:00"));
  EXPECT_TRUE(Logic.StartUp());
  WriteAll(Dir.DataFile(), MakeDataFile(2, {r}));
  TickAt("2003-06-01 10:00:01.010");
  EXPECT_EQ(QStringList({"present"}), AlarmTitles());
  EXPECT_TRUE(Boxes.Shown.empty());
  // The header still names two records; nothing was written to make it worse.
  EXPECT_EQ(8 + 320, File().size());
  EXPECT_EQ(QByteArray::fromHex("02000000"), File().left(4));
  EXPECT_EQ(QString("2003-06-02 10:00:01"), NextTimeOf(0));
}

// A box raised by a tick used to stop every alarm until it was closed.
TEST_F(TickTest, AlarmsGoOnWhileATickBoxIsOpen) {
  WriteFile({MakeRecord("first", rmDaily, "0601100005", "2003-06-01 10:00:05"),
             MakeRecord("second", rmDaily, "0601100010", "2003-06-01 10:00:10")});
  StartAt("2003-06-01 10:00:00");
  // A backup program holds the file for a moment: the first alarm's save fails.
  auto backup = std::make_unique<TOtherProcessHold>(Dir.DataFile(), LOCK_EX);
  ASSERT_TRUE(backup->Held());
  int nestedBoxes = -1;
  Boxes.OnShow = [&] {
    // Nobody has closed the box yet; the backup lets go; time goes on.
    backup.reset();
    TickAt("2003-06-01 10:00:10.005");
    nestedBoxes = int(Boxes.Shown.size());
  };
  EXPECT_TRUE(TickAt("2003-06-01 10:00:05.005"));
  EXPECT_EQ(QStringList({"first", "second"}), AlarmTitles());
  EXPECT_EQ(1, nestedBoxes);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ("无法保存 " + Dir.DataFile() + "：文件正被其他程序使用", Boxes.Shown[0].Text);
  // The second saved; the first, whose save failed, was caught up with it.
  EXPECT_EQ(QString("2003-06-02 10:00:10"), NextTimeOf(1));
  EXPECT_EQ(QString("2003-06-02 10:00:05"), NextTimeOf(0));
}

// Only our own errors used to be held to one box: anything else put up a box
// every second, nested, until the stack ran out.
TEST_F(TickTest, OneBoxAtATimeWhateverWentWrong) {
  // One reminder due each hour, so every tick below meets the failure anew.
  std::vector<TReminderRecord> records;
  for (int hour = 10; hour <= 16; ++hour)
    records.push_back(
        MakeRecord("r", rmDaily, "0601100001", QStringLiteral("2003-06-01 %1:00:01").arg(hour).toLatin1().constData()));
  WriteFile(records);
  StartAt("2003-06-01 10:00:00");
  Alarms.OnOpen = [] { throw std::bad_alloc(); };
  int nested = 0;
  Boxes.OnShow = [&] {
    for (int i = 0; i < 5; ++i) {
      Clock.Advance(3600);
      EXPECT_TRUE(Logic.Tick());
      ++nested;
    }
  };
  EXPECT_TRUE(TickAt("2003-06-01 10:00:01.005"));
  EXPECT_EQ(5, nested);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("std::bad_alloc."), Boxes.Shown[0].Text);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
  // Once it is closed, the next failure shows again.
  Boxes.OnShow = nullptr;
  Clock.Advance(3600);
  Logic.Tick();
  EXPECT_EQ(2u, Boxes.Shown.size());
}

// A file far longer than its Count needs used to be read whole every second
// (a file larger than memory: "std::bad_alloc." a second, until a crash).
TEST_F(TickTest, AFileFarLongerThanItsRecordsIsReadOnlyAsFarAsCount) {
  WriteFile({MakeRecord("r", rmDaily, "0601100001", "2003-06-01 10:00:01")});
  const QByteArray records = File();
  // Four gibibytes more, as a hole the file system does not store.
  const qint64 tail = qint64(4) << 30;
  {
    QFile file(Dir.DataFile());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(records.size() + tail));
    ASSERT_TRUE(file.seek(records.size() + tail - 4));
    file.write("tail");
  }
  StartAt("2003-06-01 10:00:00");
  EXPECT_TRUE(TickAt("2003-06-01 10:00:01.005"));
  EXPECT_EQ(QStringList({"r"}), AlarmTitles());
  EXPECT_TRUE(Boxes.Shown.empty());
  QFile file(Dir.DataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(records.size() + tail, file.size());
  EXPECT_EQ(QString("2003-06-02 10:00:01"), Text(RecordAt(file.read(records.size()), 0).NextTime));
  ASSERT_TRUE(file.seek(records.size() + tail - 4));
  EXPECT_EQ(QByteArray("tail"), file.read(4));
}

// A file of zero bytes whose Count named every record it could hold (4 GiB,
// 13,421,772 records) took 23 GiB of memory, and its catch-up wrote back
// 13.4 million empty reminders.
TEST_F(TickTest, AFileOfEmptyRecordsIsSaidToLookDamagedAndIsNeverWritten) {
  const qint64 size = qint64(256) << 20;
  {
    QFile file(Dir.DataFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
    ASSERT_EQ(8, file.write(MakeDataFile(uint32_t((size - 8) / 320), {})));
  }
  const QByteArray head = [&] {
    QFile file(Dir.DataFile());
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
  }();
  StartAt("2003-06-01 10:00:00");
  Logic.ShowFileNotes();
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_TRUE(Boxes.Shown[0].Text.contains(Dir.DataFile())) << Boxes.Shown[0].Text.toStdString();
  EXPECT_TRUE(Boxes.Shown[0].Text.contains(QStringLiteral("看起来已损坏"))) << Boxes.Shown[0].Text.toStdString();
  EXPECT_TRUE(TickAt("2003-06-01 10:00:01.005"));
  EXPECT_TRUE(Alarms.Opened.empty());
  QFile file(Dir.DataFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(size, file.size());
  EXPECT_EQ(head, file.read(4096));
  EXPECT_EQ(QStringList(),
            QDir(Dir.Dir().Dir()).entryList({QStringLiteral(".Vesk.Dat.*")}, QDir::Files | QDir::Hidden));
}

// The popups are drawn before the tick saves what rang: a save of a large
// file used to come first and held up their first paint by as long as it took.
// Whether it waits or not, the file ends up the same.
TEST_F(TickTest, TheRingIsSavedOnceThePopupsAreDrawnAsItWasBefore) {
  const struct {
    const char* name;
    const char* start;
    std::vector<const char*> ticks;
  } cases[] = {
      {"on time", "2003-06-01 09:59:59.100", {"2003-06-01 10:00:00.004"}},
      {"late, over several seconds", "2003-06-01 09:59:59.100", {"2003-06-01 10:00:02.500"}},
      {"two rings", "2003-06-01 09:59:59.100", {"2003-06-01 10:00:00.004", "2003-06-01 10:00:02.004"}},
  };
  const std::vector<TReminderRecord> records = {
      MakeRecord("daily", rmDaily, "0601100000", "2003-06-01 10:00:00", "text"),
      MakeRecord("past", rmDaily, "0520213005", "2003-05-20 21:30:05"),
      MakeRecord("hourly", rmHourly, "0601100002", "2003-06-01 10:00:02"),
      MakeRecord("later", rmWeekly, "0601110000", "2003-06-01 11:00:00")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The oracle: the same ticks with the save in the tick, as it was.
    TTempDataDir refDir;
    TFixedClock refClock;
    TFakeRows refRows;
    TFakeAlarms refAlarms;
    TFakeBoxes refBoxes;
    WriteAll(refDir.DataFile(), MakeDataFile(records));
    {
      TMainLogic ref(refRows, refAlarms, refBoxes, refClock, refDir.Dir());
      refClock.Set(Moment(c.start));
      ASSERT_TRUE(ref.StartUp());
      for (const char* tick : c.ticks) {
        refClock.Set(Moment(tick));
        ref.Tick();
      }
    }

    WriteFile(records);
    Alarms = TFakeAlarms();
    Alarms.HoldShown = true;
    TMainLogic logic(Rows, Alarms, Boxes, Clock, Dir.Dir());
    Clock.Set(Moment(c.start));
    ASSERT_TRUE(logic.StartUp());
    int saved = 0;
    logic.OnRingSaved = [&] { ++saved; };
    for (const char* tick : c.ticks) {
      const QByteArray before = File();
      const int shows = Rows.Shows;
      const size_t opened = Alarms.Opened.size();
      Clock.Set(Moment(tick));
      logic.Tick();
      // Rung, and nothing written or shown yet.
      EXPECT_GT(Alarms.Opened.size(), opened);
      EXPECT_TRUE(logic.RingSaveWaits());
      EXPECT_EQ(before, File());
      EXPECT_EQ(shows, Rows.Shows);
      // Saved from the tick's reading, however late the popups are drawn.
      Clock.Set(Clock.Now() + 0.7 / 86400);
      Alarms.RunHeld();
      EXPECT_FALSE(logic.RingSaveWaits());
      EXPECT_EQ(shows + 1, Rows.Shows);
    }
    EXPECT_EQ(int(c.ticks.size()), saved);
    EXPECT_EQ(refAlarms.Opened.size(), Alarms.Opened.size());
    EXPECT_EQ(ReadAll(refDir.DataFile()), File());
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

// Whatever comes before the popups are drawn finds the ring saved: the next
// tick, an operation on the file, the end of the program. Nothing rings twice,
// and a call that comes after the logic is gone does nothing.
TEST_F(TickTest, WhatComesBeforeThePopupsAreDrawnSavesTheRingFirst) {
  const std::vector<TReminderRecord> records = {MakeRecord("A", rmDaily, "0601100000", "2003-06-01 10:00:00"),
                                                MakeRecord("B", rmDaily, "0601100001", "2003-06-01 10:00:01")};
  const char* const kSaved = "2003-06-02 10:00:00";
  const std::vector<std::pair<const char*, std::function<void(TMainLogic&)>>> befores = {
      {"the next tick",
       [this](TMainLogic& logic) {
         Clock.Set(Moment("2003-06-01 10:00:01.004"));
         logic.Tick();
       }},
      {"a refresh", [](TMainLogic& logic) { logic.RefreshList(false); }},
      {"the end", [](TMainLogic&) {}},
  };
  for (const auto& [name, before] : befores) {
    SCOPED_TRACE(name);
    WriteFile(records);
    Alarms = TFakeAlarms();
    Alarms.HoldShown = true;
    {
      auto logic = std::make_unique<TMainLogic>(Rows, Alarms, Boxes, Clock, Dir.Dir());
      Clock.Set(Moment("2003-06-01 09:59:59.100"));
      ASSERT_TRUE(logic->StartUp());
      Clock.Set(Moment("2003-06-01 10:00:00.004"));
      logic->Tick();
      ASSERT_EQ(QString("2003-06-01 10:00:00"), NextTimeOf(0));
      before(*logic);
      if (QString(name) != "the end") {
        EXPECT_EQ(QString(kSaved), NextTimeOf(0));
      }
    }
    EXPECT_EQ(QString(kSaved), NextTimeOf(0));
    const QByteArray saved = File();
    Alarms.RunHeld();
    EXPECT_EQ(saved, File());
    EXPECT_EQ(1, AlarmTitles().count("A"));
    EXPECT_TRUE(Boxes.Shown.empty());
  }
}

// A crash between the popup and the save loses no alarm: the file is as it
// was, and the next start moves the reminder on and lists it as missed.
TEST_F(TickTest, ACrashBeforeTheRingIsSavedLeavesItMissedAtTheNextStart) {
  WriteFile({MakeRecord("A", rmDaily, "0601100000", "2003-06-01 10:00:00")});
  const QByteArray before = File();
  Alarms.HoldShown = true;
  StartAt("2003-06-01 09:59:59.100");
  TickAt("2003-06-01 10:00:00.004");
  ASSERT_EQ(QStringList({"A"}), AlarmTitles());
  EXPECT_EQ(before, File());
  // The next start, without this one having saved.
  TFakeAlarms alarms;
  TMainLogic next(Rows, alarms, Boxes, Clock, Dir.Dir());
  Clock.Set(Moment("2003-06-01 10:00:05"));
  ASSERT_TRUE(next.StartUp());
  ASSERT_EQ(1u, next.MissedAtStartUp().size());
  EXPECT_EQ(QByteArray("A"), next.MissedAtStartUp()[0].Title);
  EXPECT_EQ(QString("2003-06-02 10:00:00"), NextTimeOf(0));
}

}  // namespace
