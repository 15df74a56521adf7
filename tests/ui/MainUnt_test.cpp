// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "platform/gbk.h"
#include "testutil.h"
#include "ui/AboutUnt.h"
#include "ui/AddUnt.h"
#include "ui/SetUnt.h"
#include "ui/application.h"
#include "uitest.h"

namespace {

class MainFrmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSaved = FormatSettings();
    Clock.Set(Moment("2003-06-01 09:59:58.500"));
  }
  void TearDown() override {
    Frm.reset();
    FormatSettings() = FSaved;
  }

  template <typename T>
  T* Find(const char* name) const {
    T* child = Frm->findChild<T*>(QLatin1String(name));
    if (!child) ADD_FAILURE() << "no control " << name;
    return child;
  }

  void WriteFile(const std::vector<TReminderRecord>& records) { WriteAll(Dir.DataFile(), MakeDataFile(records)); }
  void WriteThree() {
    WriteFile({MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00", Gbk("第一条")),
               MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00", Gbk("第二条")),
               MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00", Gbk("第三条"))});
  }
  // Creates and shows the window: its first show loads the list and starts the timer.
  TMainFrm& Show() {
    Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
    Frm->show();
    // Ticks are driven by hand.
    Find<QTimer>("Timer1")->stop();
    return *Frm;
  }
  QString Cell(int row, int column) const {
    return Find<TReminderListModel>("ListModel")
        ->data(Find<TReminderListModel>("ListModel")->index(row, column))
        .toString();
  }
  QRect RowRect(int row) const {
    return Find<QTableView>("ListView1")->visualRect(Find<TReminderListModel>("ListModel")->index(row, 0));
  }
  // Closes whatever modal window opens next, remembering its class and caption.
  void CloseNextModal() {
    QTimer::singleShot(0, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      ModalSeen = modal ? QString::fromLatin1(modal->metaObject()->className()) + ":" + modal->windowTitle() : "none";
      if (modal) modal->close();
    });
  }

  // The delete menu's openings, where each opened.
  std::vector<QPoint> MenuOpened() const {
    std::vector<QPoint> points;
    for (const auto& opened : Fakes.Menus.Opened) {
      EXPECT_EQ(Find<QMenu>("DeleteMenu"), opened.Menu);
      points.push_back(opened.At);
    }
    return points;
  }

  TTempDataDir Dir;
  TFixedClock Clock;
  TFakeDesktop Fakes;
  TFakeAlarms& Alarms = Fakes.Alarms;
  TFakeBoxes& Boxes = Fakes.Boxes;
  std::unique_ptr<TMainFrm> Frm;
  QString ModalSeen;

 private:
  TFormatSettings FSaved;
};

TEST_F(MainFrmTest, TheWindowAsDesigned) {
  TMainFrm& frm = Show();
  EXPECT_EQ(QString("Koravel"), frm.windowTitle());
  EXPECT_EQ(QSize(433, 191), frm.size());
  EXPECT_FALSE(frm.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(frm.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_EQ(QString("提醒项目"), Find<QGroupBox>("GroupBox1")->title());
  EXPECT_EQ(QRect(4, 3, 425, 182), Find<QGroupBox>("GroupBox1")->geometry());
  EXPECT_EQ(QRect(2, 14, 330, 166), Find<QTableView>("ListView1")->geometry());
  EXPECT_EQ(QString("记事条名"), Find<TReminderListModel>("ListModel")->headerData(0, Qt::Horizontal).toString());
  EXPECT_EQ(QString("方式"), Find<TReminderListModel>("ListModel")->headerData(1, Qt::Horizontal).toString());
  EXPECT_EQ(128, Find<QTableView>("ListView1")->columnWidth(0));
  EXPECT_EQ(198, Find<QTableView>("ListView1")->columnWidth(1));
  EXPECT_TRUE(Find<QTableView>("ListView1")->horizontalHeader()->sectionsMovable());
  EXPECT_EQ(QAbstractItemView::SingleSelection, Find<QTableView>("ListView1")->selectionMode());
  EXPECT_EQ(QAbstractItemView::SelectRows, Find<QTableView>("ListView1")->selectionBehavior());
  EXPECT_EQ(QAbstractItemView::NoEditTriggers, Find<QTableView>("ListView1")->editTriggers());
  EXPECT_EQ(QColor(0, 0, 255), Find<QTableView>("ListView1")->palette().color(QPalette::Text));
  EXPECT_EQ(frm.palette().color(QPalette::ToolTipBase), Find<QTableView>("ListView1")->palette().color(QPalette::Base));

  const struct {
    const char* name;
    const char* text;
    QRect place;
    bool picture;
  } kButtons[] = {
      {"sbtnAdd", "   添加", {336, 18, 81, 22}, true},      {"sbtnEdit", "   修改", {336, 46, 81, 22}, true},
      {"sbtnDelete", "   删除", {336, 74, 81, 22}, true},   {"sbtnAbout", "   关于", {336, 108, 81, 22}, true},
      {"sbtnCon", "显示内容>>", {336, 153, 81, 22}, false},
  };
  for (const auto& b : kButtons) {
    SCOPED_TRACE(b.name);
    auto* button = frm.findChild<QToolButton*>(b.name);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ(QString(b.text), button->text());
    EXPECT_EQ(b.place, button->geometry());
    EXPECT_EQ(Qt::NoFocus, button->focusPolicy());
    EXPECT_TRUE(button->autoRaise());
    EXPECT_TRUE(button->font().underline());
    EXPECT_EQ(Qt::PointingHandCursor, button->cursor().shape());
    EXPECT_EQ(QColor(0, 0, 255), button->palette().color(QPalette::ButtonText));
    EXPECT_EQ(b.picture, !button->icon().pixmap(16, 16).isNull());
  }
  EXPECT_EQ(QRect(5, 194, 425, 74), Find<QGroupBox>("GroupBox2")->geometry());
  EXPECT_TRUE(Find<QPlainTextEdit>("Memo1")->isReadOnly());

  QStringList items;
  for (QAction* action : Find<QMenu>("PopupMenu1")->actions()) items << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(QStringList({"新建提醒条", "设置", "关于", "-", "退出"}), items);
  EXPECT_EQ(Find<QAction>("N6"), Find<QMenu>("PopupMenu1")->actions().at(1));
  EXPECT_FALSE(Find<QAction>("N1")->icon().isNull());
  EXPECT_FALSE(Find<QAction>("N6")->icon().isNull());
  EXPECT_FALSE(Find<QAction>("N3")->icon().isNull());
  EXPECT_EQ(QString("删到备忘"), Find<QAction>("mnuToLog")->text());
  EXPECT_EQ(QString("直接删除"), Find<QAction>("N5")->text());
  EXPECT_EQ(QString("Koravel"), Find<QSystemTrayIcon>("TrayIcon1")->toolTip());
  EXPECT_EQ(Find<QMenu>("PopupMenu1"), Find<QSystemTrayIcon>("TrayIcon1")->contextMenu());
}

TEST_F(MainFrmTest, FirstStartCreatesTheFileAndStartsTheTimer) {
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
  Frm->show();
  EXPECT_TRUE(Find<QTimer>("Timer1")->isActive());
  Find<QTimer>("Timer1")->stop();
  EXPECT_EQ(QByteArray("\0\0\0\0VQ\0\0", 8), ReadAll(Dir.DataFile()));
  EXPECT_EQ(0, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_TRUE(Boxes.Shown.empty());
  // The timer fires just after the turn of the second.
  EXPECT_EQ(505, Find<QTimer>("Timer1")->interval());
}

TEST_F(MainFrmTest, StartUpShowsPastDueRemindersMovedForward) {
  FormatSettings().LongTimeLeadingZero = true;
  WriteFile({MakeRecord(Gbk("周报"), rmWeekly, "0520090000", "2003-05-20 09:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  Show();
  ASSERT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("周报"), Cell(0, 0));
  EXPECT_EQ(QString("每周提醒（2003-06-10 09:00:00）"), Cell(0, 1));
  EXPECT_EQ(QString("2003-06-10 09:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 0).NextTime));
}

TEST_F(MainFrmTest, TheListIsRebuiltInOneResetAndFormatsItsTextsWhenShown) {
  FormatSettings().LongTimeLeadingZero = true;
  WriteThree();
  TMainFrm& frm = Show();
  QSignalSpy resets(Find<TReminderListModel>("ListModel"), &QAbstractItemModel::modelReset);
  QSignalSpy inserts(Find<TReminderListModel>("ListModel"), &QAbstractItemModel::rowsInserted);
  frm.Logic().RefreshList(false);
  EXPECT_EQ(1, resets.count());
  EXPECT_EQ(0, inserts.count());
  ASSERT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("乙"), Cell(1, 0));
  EXPECT_FALSE(Find<TReminderListModel>("ListModel")
                   ->data(Find<TReminderListModel>("ListModel")->index(1, 0), Qt::DecorationRole)
                   .value<QIcon>()
                   .isNull());
  EXPECT_EQ(QString("每天提醒（2003-06-01 10:00:00）"), Cell(1, 1));
  // Texts follow the system's time settings as they are when drawn.
  FormatSettings().LongTimeLeadingZero = false;
  FormatSettings().TwelveHourClock = true;
  FormatSettings().TimeAMString = QStringLiteral("上午");
  FormatSettings().DesignatorBeforeTime = false;
  EXPECT_EQ(QString("每天提醒（2003-06-10 9:00:00 上午）"), Cell(2, 1));
}

TEST_F(MainFrmTest, TheWholeRowUnderTheMouseIsLit) {
  WriteThree();
  Show();
  QWidget* viewport = Find<QTableView>("ListView1")->viewport();
  const QString lit = Find<QTableView>("ListView1")->palette().color(QPalette::Midlight).name();
  const QString plain = Find<QTableView>("ListView1")->palette().color(QPalette::Base).name();
  ASSERT_NE(lit, plain);
  // A point of the second column clear of its text and the grid.
  auto shade = [&](int row) {
    const QRect cell = Find<QTableView>("ListView1")->visualRect(Find<TReminderListModel>("ListModel")->index(row, 1));
    return QColor(viewport->grab().toImage().pixel(cell.left() + 1, cell.top() + 1)).name();
  };
  QTest::mouseMove(viewport, RowRect(1).center());
  EXPECT_EQ(lit, shade(1));
  EXPECT_EQ(plain, shade(0));
  EXPECT_EQ(plain, shade(2));
  QTest::mouseMove(viewport, RowRect(2).center());
  EXPECT_EQ(plain, shade(1));
  EXPECT_EQ(lit, shade(2));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(viewport, &leave);
  EXPECT_EQ(plain, shade(2));
}

TEST_F(MainFrmTest, WrongSignatureStartsEmptyAndTheFirstTickStopsTheTimer) {
  QByteArray bytes = MakeDataFile({MakeRecord("r", rmDaily, "0610070000", "2003-06-10 07:00:00")});
  bytes[4] = 'X';
  WriteAll(Dir.DataFile(), bytes);
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->show();
  EXPECT_TRUE(Find<QTimer>("Timer1")->isActive());
  EXPECT_EQ(0, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_TRUE(Boxes.Shown.empty());
  Clock.Advance(1);
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("数据文件格式不对!"), Boxes.Shown[0].Text);
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
}

TEST_F(MainFrmTest, FailingStartUpLeavesTheTimerOff) {
  WriteAll(Dir.DataFile(), MakeDataFile(3, {MakeRecord("only", rmDaily, "0610070000", "2003-06-10 07:00:00")}));
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->show();
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
  EXPECT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("Stream read error."), Boxes.Shown[0].Text);
  EXPECT_EQ(QString("Koravel"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
}

TEST_F(MainFrmTest, TheErrorBoxEndsMessagesWithAFullStop) {
  const struct {
    const char* message;
    const char* shown;
  } kCases[] = {
      {"Stream read error", "Stream read error."},
      {"Cannot open file /tmp/Vesk.Dat", "Cannot open file /tmp/Vesk.Dat."},
      {"'2026-04-31' is not a valid date", "'2026-04-31' is not a valid date."},
      {"Already a sentence.", "Already a sentence."},
      {"Trailing mark!", "Trailing mark!"},
      {"Trailing dash-", "Trailing dash-"},
      {"数据文件格式不对", "数据文件格式不对."},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(QString(c.shown), ErrorBoxText(c.message)) << c.message;
}

TEST_F(MainFrmTest, AnErrorEndingAnEventIsShownAndTheLoopGoesOn) {
  WriteThree();
  Show();
  QFile::remove(Dir.DataFile());
  // Selecting a row reads its record; the file is gone.
  QTest::mouseClick(Find<QTableView>("ListView1")->viewport(), Qt::LeftButton, {}, RowRect(1).center());
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ("Cannot open file " + Dir.DataFile() + ".", Boxes.Shown[0].Text);
  EXPECT_EQ(QString("Koravel"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
  EXPECT_EQ(TMsgButtons::Ok, Boxes.Shown[0].Buttons);
}

TEST_F(MainFrmTest, SelectingARowShowsItsContentWhetherThePaneIsOpenOrNot) {
  WriteThree();
  TMainFrm& frm = Show();
  Find<QTableView>("ListView1")->selectRow(2);
  EXPECT_EQ(QString("第三条"), Find<QPlainTextEdit>("Memo1")->toPlainText());
  // A rebuild clears the selection; the pane keeps its text.
  frm.Logic().RefreshList(false);
  EXPECT_FALSE(Find<QTableView>("ListView1")->selectionModel()->hasSelection());
  EXPECT_EQ(QString("第三条"), Find<QPlainTextEdit>("Memo1")->toPlainText());
}

TEST_F(MainFrmTest, ThePaneOpensAndClosesWithItsCaption) {
  WriteThree();
  TMainFrm& frm = Show();
  // Opening with no selection shows what Memo1 held (empty at first).
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(QString("隐藏内容<<"), Find<QToolButton>("sbtnCon")->text());
  EXPECT_EQ(TMainFrm::kOpenHeight - TMainFrm::kDesignedFrame, frm.height());
  EXPECT_TRUE(Find<QPlainTextEdit>("Memo1")->toPlainText().isEmpty());
  EXPECT_TRUE(Find<QGroupBox>("GroupBox2")->geometry().bottom() < frm.height());
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(QString("显示内容>>"), Find<QToolButton>("sbtnCon")->text());
  EXPECT_EQ(191, frm.height());
  EXPECT_TRUE(Find<QGroupBox>("GroupBox2")->geometry().top() > frm.height());
  // Selected while closed, then opened: that row's content.
  Find<QTableView>("ListView1")->selectRow(1);
  Find<QPlainTextEdit>("Memo1")->clear();
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(QString("第二条"), Find<QPlainTextEdit>("Memo1")->toPlainText());
}

TEST_F(MainFrmTest, NothingSelectedMessages) {
  WriteThree();
  Show();
  QTest::mouseClick(Find<QToolButton>("sbtnEdit"), Qt::LeftButton);
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  QTest::keyClick(Find<QTableView>("ListView1"), Qt::Key_Delete);
  ASSERT_EQ(3u, Boxes.Shown.size());
  EXPECT_EQ(QString("你没有选定要修改的提醒！"), Boxes.Shown[0].Text);
  EXPECT_EQ(QString("你没有选择要删除的提醒条！"), Boxes.Shown[1].Text);
  EXPECT_EQ(QString("你没有选择要删除的提醒条！"), Boxes.Shown[2].Text);
  for (const auto& box : Boxes.Shown) {
    EXPECT_EQ(QString("信息"), box.Caption);
    EXPECT_EQ(TMsgIcon::Information, box.Icon);
  }
  EXPECT_TRUE(MenuOpened().empty());
  // A double click on empty space does nothing.
  QTest::mouseDClick(Find<QTableView>("ListView1")->viewport(), Qt::LeftButton, {}, QPoint(100, 150));
  EXPECT_EQ(3u, Boxes.Shown.size());
}

TEST_F(MainFrmTest, TheDeleteMenuOpensBelowTheButtonForAnyMouseButtonAndTheKey) {
  WriteThree();
  TMainFrm& frm = Show();
  frm.move(100, 50);
  Find<QTableView>("ListView1")->selectRow(0);
  const QPoint frame = frm.frameGeometry().topLeft();
  const int titleBar = frm.frameGeometry().height() - frm.height();
  const QPoint expected(frame.x() + 342, frame.y() + titleBar + 96);
  EXPECT_EQ(expected, frm.DeleteMenuPoint());

  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::RightButton);
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  QTest::keyClick(Find<QTableView>("ListView1"), Qt::Key_Delete);
  QTest::keyClick(Find<QTableView>("ListView1"), Qt::Key_Insert);
  ASSERT_EQ(3u, MenuOpened().size());
  for (const QPoint& at : MenuOpened()) EXPECT_EQ(expected, at);
  // Dismissed each time: nothing changed.
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
}

TEST_F(MainFrmTest, DeletingFromTheMenuAsksAndRemoves) {
  WriteThree();
  Show();
  Find<QTableView>("ListView1")->selectRow(1);
  Fakes.Menus.Choice = Find<QAction>("mnuToLog");
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("确实要将记事条【乙】删除到备忘录中吗?"), Boxes.Shown[0].Text);
  EXPECT_EQ(2, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("丙"), Cell(1, 0));
  EXPECT_TRUE(QFile::exists(Dir.Archive()));

  Find<QTableView>("ListView1")->selectRow(0);
  Fakes.Menus.Choice = Find<QAction>("N5");
  QTest::keyClick(Find<QTableView>("ListView1"), Qt::Key_Delete);
  EXPECT_EQ(QString("确实要将记事条【甲】直接删除吗?"), Boxes.Shown.back().Text);
  EXPECT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(8 + 320, ReadAll(Dir.DataFile()).size());
}

TEST_F(MainFrmTest, AnAlarmWhileTheQuestionIsOpenLeavesNothingToDelete) {
  WriteThree();
  Show();
  Find<QTableView>("ListView1")->selectRow(0);
  Fakes.Menus.Choice = Find<QAction>("N5");
  Boxes.OnShow = [this] {
    Clock.Set(Moment("2003-06-01 10:00:00.020"));
    Frm->Timer1Timer();
  };
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  EXPECT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(8 + 3 * 320, ReadAll(Dir.DataFile()).size());
}

TEST_F(MainFrmTest, AnAlarmWhileTheDeleteMenuIsOpenLeavesNothingToDelete) {
  WriteThree();
  Show();
  Find<QTableView>("ListView1")->selectRow(0);
  Fakes.Menus.Choice = Find<QAction>("N5");
  Fakes.Menus.OnPopup = [this] {
    Clock.Set(Moment("2003-06-01 10:00:00.020"));
    Frm->Timer1Timer();
  };
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  EXPECT_EQ(1u, Alarms.Opened.size());
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
}

TEST_F(MainFrmTest, AddAndEditOpenTheEditorAndRebuildTheList) {
  WriteThree();
  Show();
  // A rebuild after the editor shows moments as stored, without catch-up.
  WriteFile({MakeRecord(Gbk("过期"), rmDaily, "0501070000", "2003-05-01 07:00:00")});

  CloseNextModal();
  QTest::mouseClick(Find<QToolButton>("sbtnAdd"), Qt::LeftButton);
  EXPECT_EQ(QString("TAddFrm:添加提醒"), ModalSeen);
  ASSERT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("2003-05-01 07:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 0).NextTime));

  CloseNextModal();
  Find<QAction>("N1")->trigger();
  EXPECT_EQ(QString("TAddFrm:添加提醒"), ModalSeen);

  Find<QTableView>("ListView1")->selectRow(0);
  CloseNextModal();
  QTest::mouseClick(Find<QToolButton>("sbtnEdit"), Qt::LeftButton);
  EXPECT_EQ(QString("TAddFrm:修改提醒"), ModalSeen);
  EXPECT_FALSE(Find<QTableView>("ListView1")->selectionModel()->hasSelection());

  ModalSeen.clear();
  CloseNextModal();
  QTest::mouseClick(Find<QTableView>("ListView1")->viewport(), Qt::LeftButton, {}, RowRect(0).center());
  QTest::mouseDClick(Find<QTableView>("ListView1")->viewport(), Qt::LeftButton, {}, RowRect(0).center());
  EXPECT_EQ(QString("TAddFrm:修改提醒"), ModalSeen);
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainFrmTest, AboutOpensFromTheButtonAndTheMenu) {
  TMainFrm& frm = Show();
  CloseNextModal();
  QTest::mouseClick(Find<QToolButton>("sbtnAbout"), Qt::LeftButton);
  EXPECT_TRUE(ModalSeen.startsWith("TAboutFrm:")) << ModalSeen.toStdString();
  ModalSeen.clear();
  CloseNextModal();
  Find<QAction>("N2")->trigger();
  EXPECT_TRUE(ModalSeen.startsWith("TAboutFrm:")) << ModalSeen.toStdString();
  EXPECT_TRUE(frm.findChildren<TAboutFrm*>().isEmpty());
  EXPECT_TRUE(frm.findChildren<TAddFrm*>().isEmpty());
}

TEST_F(MainFrmTest, SettingsOpenFromTheMenuWithTheSettingsOfTheDataFolder) {
  TSettings stored;
  stored.SnoozeMinutes = 30;
  TSettingsStore(Dir.Dir().SettingsPath()).Save(stored);
  TMainFrm& frm = Show();
  EXPECT_EQ(QString("设置"), Find<QAction>("N6")->text());
  EXPECT_EQ(stored, frm.Settings().Values());
  QString snooze;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = qobject_cast<TSetFrm*>(QApplication::activeModalWidget())) {
      snooze = dialog->findChild<QComboBox*>("cbSnooze")->currentText();
      QTest::mouseClick(dialog->findChild<QCheckBox*>("chkAutostart"), Qt::LeftButton, {}, QPoint(6, 9));
      dialog->btnOKClick();
    }
  });
  Find<QAction>("N6")->trigger();
  EXPECT_EQ(QString("30 分钟"), snooze);
  EXPECT_TRUE(frm.Settings().Values().Autostart);
  EXPECT_TRUE(TSettingsStore(Dir.Dir().SettingsPath()).Values().Autostart);
  EXPECT_TRUE(frm.findChildren<TSetFrm*>().isEmpty()) << "destroyed once closed";
}

TEST_F(MainFrmTest, ASnoozeDueWhileNotRunningRingsAtStartUp) {
  WriteThree();
  {
    TSnoozeList snoozes(Dir.Dir().SnoozesPath());
    snoozes.Add({TSnooze{Gbk("早上的"), Gbk("吃药"), Moment("2003-06-01 08:00:00"), Moment("2003-06-01 08:05:00")},
                 TSnooze{Gbk("以后的"), {}, Moment("2003-06-01 09:00:00"), Moment("2003-06-01 10:05:00")}});
  }
  TMainFrm& frm = Show();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(Gbk("早上的"), Alarms.Opened[0].Title);
  EXPECT_EQ(Gbk("吃药"), Alarms.Opened[0].Content);
  EXPECT_EQ(QString("2003-06-01 08:00:00"), Text(Alarms.Opened[0].Due));
  ASSERT_EQ(1u, frm.Snoozes().Entries().size());
  EXPECT_EQ(QString("2003-06-01 10:05:00"), Text(*frm.Snoozes().NextDue()));
  EXPECT_EQ(1u, TSnoozeList(Dir.Dir().SnoozesPath()).Entries().size());
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainFrmTest, ASnoozeRingsFromTheTickAtItsSecondBesideTheReminders) {
  WriteThree();  // 乙 is due at 10:00:00
  {
    TSnoozeList snoozes(Dir.Dir().SnoozesPath());
    snoozes.Add(TSnooze{Gbk("稍后"), Gbk("再看"), Moment("2003-06-01 09:55:00"), Moment("2003-06-01 10:00:00")});
  }
  TMainFrm& frm = Show();
  Clock.Set(Moment("2003-06-01 09:59:59.005"));
  frm.Timer1Timer();
  EXPECT_TRUE(Alarms.Opened.empty());
  Clock.Set(Moment("2003-06-01 10:00:00.005"));
  frm.Timer1Timer();
  ASSERT_EQ(2u, Alarms.Opened.size());
  EXPECT_EQ(Gbk("乙"), Alarms.Opened[0].Title);
  EXPECT_EQ(Gbk("稍后"), Alarms.Opened[1].Title);
  EXPECT_EQ(QString("2003-06-01 09:55:00"), Text(Alarms.Opened[1].Due));
  EXPECT_TRUE(frm.Snoozes().Entries().empty());
  EXPECT_EQ(MakeDataFile({MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00", Gbk("第一条")),
                          MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-02 10:00:00", Gbk("第二条")),
                          MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00", Gbk("第三条"))}),
            ReadAll(Dir.DataFile()))
      << "the data file knows nothing of snoozes";
  frm.Timer1Timer();
  EXPECT_EQ(2u, Alarms.Opened.size());
}

TEST_F(MainFrmTest, DamagedSettingsAndSnoozeFilesShowNothingAndTheTickRuns) {
  WriteThree();
  WriteAll(Dir.Dir().SettingsPath(), "[Sound]\nOn=perhaps\n[Snooze]\nMinutes=10\n[Sou");
  WriteAll(Dir.Dir().SnoozesPath(), "{\"snoozes\": [{\"title\": \"cut");
  TMainFrm& frm = Show();
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_TRUE(frm.Settings().Damaged());
  EXPECT_TRUE(frm.Settings().Values().SoundOn);
  EXPECT_EQ(10, frm.Settings().Values().SnoozeMinutes);
  EXPECT_TRUE(frm.Snoozes().Damaged());
  Clock.Set(Moment("2003-06-01 10:00:00.005"));
  frm.Timer1Timer();
  EXPECT_EQ(1u, Alarms.Opened.size());
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainFrmTest, ExitClosesTheWindowAndStopsTheTimer) {
  TMainFrm& frm = Show();
  Find<QTimer>("Timer1")->start(1000);
  bool closed = false;
  QObject::connect(&frm, &TMainFrm::Closed, [&closed] { closed = true; });
  Find<QAction>("N3")->trigger();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(frm.isVisible());
  EXPECT_FALSE(Find<QTimer>("Timer1")->isActive());
}

TEST_F(MainFrmTest, MinimisingWithoutANotificationAreaKeepsTheWindowReachable) {
  if (QSystemTrayIcon::isSystemTrayAvailable()) GTEST_SKIP() << "this display has a notification area";
  TMainFrm& frm = Show();
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  frm.showMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(frm.isVisible());
  frm.RestoreFromTray();
  EXPECT_FALSE(frm.isMinimized());
  // The pane as it was.
  EXPECT_EQ(QString("隐藏内容<<"), Find<QToolButton>("sbtnCon")->text());
  EXPECT_EQ(TMainFrm::kOpenHeight - TMainFrm::kDesignedFrame, frm.height());
}

}  // namespace
