// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MissedUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gbk.h"
#include "schedule/refresh.h"
#include "testutil.h"
#include "ui/MainUnt.h"
#include "uitest.h"

namespace {

class MissedFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = FormatSettings();
    FormatSettings().LongTimeLeadingZero = true;
    FormatSettings().TwelveHourClock = false;
    Clock.Set(Moment("2003-06-03 10:00:00"));
  }
  void TearDown() override {
    Frm.reset();
    FormatSettings() = FSaved;
  }

  // Starts the main window as the program does and lets the events run that
  // follow its first show.
  void Start() {
    Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
    Frm->show();
    Fakes.Timer.Stop();
    QCoreApplication::processEvents();
  }
  TMissedFrm* Missed() const { return Frm->findChild<TMissedFrm*>(); }
  // The rows of the missed list, each as its cells joined by "|".
  QStringList Rows() const {
    QStringList rows;
    auto* list = Missed()->findChild<QTableWidget*>(QStringLiteral("lvMissed"));
    for (int row = 0; row < list->rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < list->columnCount(); ++column) cells << list->item(row, column)->text();
      rows << cells.join('|');
    }
    return rows;
  }

  std::vector<TReminderRecord> Records() const {
    return {
        MakeRecord(Gbk("吃药"), rmHourly, "0601080000", "2003-06-03 06:00:00"),
        MakeRecord(Gbk("开会"), rmOnce, "0520090000", "2003-05-20 09:00:00"),
        MakeRecord(Gbk("未到"), rmDaily, "0601120000", "2003-06-03 12:00:00"),
        MakeRecord(Gbk("交房租"), rmMonthly, "0131090000", "2003-01-31 09:00:00"),
        MakeRecord(Gbk("周报"), rmWeekly, "0602090000", "2003-06-02 09:00:00"),
    };
  }

  TTempDataDir Dir;
  TFixedClock Clock;
  TFakeDesktop Fakes;
  std::unique_ptr<TMainFrm> Frm;

 private:
  TFormatSettings FSaved;
};

TEST_F(MissedFrmTest, TheRemindersMissedWhileNotRunningAreListedOnce) {
  WriteAll(Dir.DataFile(), MakeDataFile(Records()));
  Start();
  TMissedFrm* missed = Missed();
  ASSERT_NE(nullptr, missed);
  EXPECT_EQ(QString("错过的提醒"), missed->windowTitle());
  EXPECT_TRUE(missed->isVisible());
  EXPECT_FALSE(missed->isModal());
  EXPECT_EQ(nullptr, QApplication::activeModalWidget());

  auto* list = missed->findChild<QTableWidget*>(QStringLiteral("lvMissed"));
  QStringList headers;
  for (int column = 0; column < list->columnCount(); ++column) headers << list->horizontalHeaderItem(column)->text();
  EXPECT_EQ(QStringList({"记事条名", "到期时间", "方式", "到期次数", "下次提醒"}), headers);
  // Each: title, the moment it was due, its mode, how many times it came due
  // (06:00 to 10:00 for the hourly one, the last at the very moment of the
  // start; January, March and May for the 31st of each month; the 2nd of June
  // for the weekly one, whose next moment is a week from the start), its
  // next moment.
  EXPECT_EQ(QStringList({
                "吃药|2003-06-03 06:00:00|每时提醒|5|2003-06-03 11:00:00",
                "开会|2003-05-20 09:00:00|仅此一次|1|2103-05-20 09:00:00",
                "交房租|2003-01-31 09:00:00|每月提醒|3|2003-07-31 09:00:00",
                "周报|2003-06-02 09:00:00|每周提醒|1|2003-06-10 09:00:00",
            }),
            Rows());
  // The list above shows the same moments the file now holds.
  const QByteArray file = ReadAll(Dir.DataFile());
  EXPECT_EQ(QString("2003-06-03 11:00:00"), Text(RecordAt(file, 0).NextTime));
  EXPECT_EQ(QString("2003-06-03 12:00:00"), Text(RecordAt(file, 2).NextTime));
}

TEST_F(MissedFrmTest, TheDataFileChangesExactlyAsTheCatchUpAloneChangesIt) {
  WriteAll(Dir.DataFile(), MakeDataFile(Records()));
  TTempDataDir alone;
  WriteAll(alone.DataFile(), MakeDataFile(Records()));
  TFakeRows rows;
  TListBuffers buffers;
  RefreshList(rows, buffers, alone.DataFile(), Clock, true);

  Start();
  ASSERT_NE(nullptr, Missed());
  EXPECT_EQ(ReadAll(alone.DataFile()), ReadAll(Dir.DataFile()));
}

TEST_F(MissedFrmTest, NothingMissedShowsNothing) {
  WriteAll(Dir.DataFile(), MakeDataFile({MakeRecord(Gbk("未到"), rmDaily, "0601120000", "2003-06-03 12:00:00")}));
  Start();
  EXPECT_EQ(nullptr, Missed());
  // Nor on a first start, without a file.
  Frm.reset();
  QFile::remove(Dir.DataFile());
  Start();
  EXPECT_EQ(nullptr, Missed());
}

TEST_F(MissedFrmTest, AlarmsRingWhileTheWindowIsOpenAndItClosesByItself) {
  WriteAll(Dir.DataFile(), MakeDataFile(Records()));
  Start();
  QPointer<TMissedFrm> missed = Missed();
  ASSERT_FALSE(missed.isNull());
  // The hourly reminder's next moment comes.
  Clock.Set(Moment("2003-06-03 11:00:00.005"));
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Fakes.Alarms.Opened.size());
  EXPECT_EQ(Gbk("吃药"), Fakes.Alarms.Opened[0].Title);
  EXPECT_TRUE(missed->isVisible());

  missed->findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(missed.isNull());
}

TEST_F(MissedFrmTest, ShownWhenStartedInTheTrayToo) {
  Fakes.Tray.IsAvailable = true;
  WriteAll(Dir.DataFile(), MakeDataFile(Records()));
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->StartMinimized();
  Fakes.Timer.Stop();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Frm->isVisible());
  ASSERT_NE(nullptr, Missed());
  EXPECT_TRUE(Missed()->isVisible());
  EXPECT_EQ(4, Rows().size());
}

// A reminder with a rule was listed by the mode its record keeps for older
// builds ("每天提醒" for one that rings on working days).
TEST_F(MissedFrmTest, ARuleIsSaidInWordsWhereAModeIsSaidByItsName) {
  const auto caught = [](const char* title, int32_t mode, const char* due, const char* next,
                         std::optional<TRepeatRule> rule) {
    TCaughtUp c;
    c.Title = Gbk(title);
    c.Mode = mode;
    c.Due = Moment(due);
    c.Next = Moment(next);
    c.Rule = std::move(rule);
    return c;
  };
  const std::vector<TCaughtUp> missed = {
      caught("起床", rmDaily, "2003-06-02 07:30:00", "2003-06-04 07:30:00",
             TRepeatRule{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment("2003-06-02 07:30:00")}),
      caught("喝水", rmHourly, "2003-06-03 08:00:00", "2003-06-03 12:00:00",
             TRepeatRule{"FREQ=HOURLY;INTERVAL=2", Moment("2003-06-01 08:00:00")}),
      caught("结账", rmMonthly, "2003-05-30 19:00:00", "2003-06-27 19:00:00",
             TRepeatRule{"FREQ=MONTHLY;BYDAY=-1FR", Moment("2003-05-30 19:00:00")}),
      caught("周报", rmWeekly, "2003-06-02 09:00:00", "2003-06-09 09:00:00", std::nullopt),
  };
  TMissedFrm form(nullptr, missed, Moment("2003-06-03 10:00:00"));
  auto* list = form.findChild<QTableWidget*>(QStringLiteral("lvMissed"));
  QStringList rows;
  for (int row = 0; row < list->rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < list->columnCount(); ++column) cells << list->item(row, column)->text();
    rows << cells.join('|');
  }
  // Counted by the rule: Monday and Tuesday; 08:00 and 10:00 (the start's own moment).
  EXPECT_EQ(QStringList({
                "起床|2003-06-02 07:30:00|工作日 07:30:00|2|2003-06-04 07:30:00",
                "喝水|2003-06-03 08:00:00|每 2 小时|2|2003-06-03 12:00:00",
                "结账|2003-05-30 19:00:00|每月最后一个星期五 19:00:00|1|2003-06-27 19:00:00",
                "周报|2003-06-02 09:00:00|每周提醒|1|2003-06-09 09:00:00",
            }),
            rows);
  // The words are not cut: the column is as wide as the longest.
  const QFontMetrics metrics(list->font());
  for (int row = 0; row < list->rowCount(); ++row)
    EXPECT_GE(list->columnWidth(TMissedFrm::colMode),
              metrics.horizontalAdvance(list->item(row, TMissedFrm::colMode)->text()));
}

TEST_F(MissedFrmTest, EnterOrEscapeClosesIt) {
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
    SCOPED_TRACE(key);
    WriteAll(Dir.DataFile(), MakeDataFile(Records()));
    Start();
    QPointer<TMissedFrm> missed = Missed();
    ASSERT_FALSE(missed.isNull());
    QTest::keyClick(missed->findChild<QTableWidget*>(QStringLiteral("lvMissed")), key);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(missed.isNull());
    Frm.reset();
  }
}

}  // namespace
