// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MainUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QGroupBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

#include "platform/gbk.h"
#include "platform/syscalls.h"
#include "store/rulebook.h"
#include "testutil.h"
#include "ui/AboutUnt.h"
#include "ui/AddUnt.h"
#include "ui/ArlamUnt.h"
#include "ui/MissedUnt.h"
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
    Fakes.Timer.Stop();
    return *Frm;
  }
  QString Cell(int row, int column) const {
    return Find<TReminderListModel>("ListModel")
        ->data(Find<TReminderListModel>("ListModel")->index(row, column))
        .toString();
  }
  // Rows as the view shows them, sorted or not.
  QRect RowRect(int row) const {
    auto* view = Find<QTableView>("ListView1");
    return view->visualRect(view->model()->index(row, 0));
  }
  QStringList ShownTitles() const {
    auto* view = Find<QTableView>("ListView1");
    QStringList titles;
    for (int row = 0; row < view->model()->rowCount(); ++row) titles << view->model()->index(row, 0).data().toString();
    return titles;
  }
  // A click on a column head of the list.
  void ClickColumnHead(int column) {
    QHeaderView* header = Find<QTableView>("ListView1")->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
  }
  QStringList Titles(const QByteArray& file) const {
    QStringList titles;
    const uint32_t count = *reinterpret_cast<const uint32_t*>(file.constData());
    for (uint32_t i = 0; i < count; ++i) titles << FromGbk(SlotText(RecordAt(file, i).Title));
    return titles;
  }
  // The title field of the editor that opens next, then closes it, or saves
  // it with a new title when one is given.
  void LookAtNextEditor(const QString& newTitle = QString()) {
    QTimer::singleShot(0, [this, newTitle] {
      auto* editor = qobject_cast<TAddFrm*>(QApplication::activeModalWidget());
      if (!editor) {
        ModalSeen = "none";
        return;
      }
      auto* title = editor->findChild<QLineEdit*>(QStringLiteral("Edit1"));
      ModalSeen = title->text();
      if (newTitle.isEmpty()) {
        editor->close();
        return;
      }
      title->setText(newTitle);
      editor->sbtnSaveClick();
    });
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
  EXPECT_EQ(QSize(433, 191), frm.minimumSize());
  // It may grow and be maximised; the designed size is where it starts.
  EXPECT_TRUE(frm.windowFlags() & Qt::WindowMaximizeButtonHint);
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
    EXPECT_EQ(Qt::TabFocus, button->focusPolicy());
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
  EXPECT_EQ(QStringList({"显示主窗口", "修改", "删除", "新建提醒条", "撤销删除", "清除已提醒", "设置", "显示剩余时间",
                         "导出…", "导入…", "关于", "-", "退出"}),
            items);
  EXPECT_EQ(Find<QAction>("N6"), Find<QMenu>("PopupMenu1")->actions().at(6));
  EXPECT_FALSE(Find<QAction>("mnuEdit")->isVisible()) << "only over a row of the list";
  EXPECT_FALSE(Find<QAction>("mnuDelete")->isVisible());
  EXPECT_FALSE(Find<QAction>("N1")->icon().isNull());
  EXPECT_FALSE(Find<QAction>("N6")->icon().isNull());
  EXPECT_FALSE(Find<QAction>("N3")->icon().isNull());
  EXPECT_EQ(QString("删到备忘"), Find<QAction>("mnuToLog")->text());
  EXPECT_EQ(QString("直接删除"), Find<QAction>("N5")->text());
  EXPECT_EQ(QString("Koravel"), Find<QSystemTrayIcon>("TrayIcon1")->toolTip());
  EXPECT_EQ(Find<QMenu>("PopupMenu1"), Find<QSystemTrayIcon>("TrayIcon1")->contextMenu());
}

// Every title but the main window's used to read "关于 — Koravel": the
// platform windows append an application display name when one is set.
TEST_F(MainFrmTest, WindowTitlesAreTheProgramsOwnTexts) {
  const QString name = QCoreApplication::applicationName();
  QCoreApplication::setApplicationName(QStringLiteral("probe"));
  // Without a display name of its own, the application's follows its name.
  EXPECT_EQ(QString("probe"), QGuiApplication::applicationDisplayName());
  QCoreApplication::setApplicationName(name);

  TMainFrm& frm = Show();
  TAddFrm add(&frm, Dir.Dir(), Clock, Boxes);
  TAddFrm edit(&frm, Dir.Dir(), Clock, Boxes);
  edit.setWindowTitle(QStringLiteral("修改提醒"));
  TAboutFrm about(&frm, Fakes.Links);
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("起床"), QString());
  const struct {
    QWidget* window;
    const char* title;
  } kWindows[] = {
      {&frm, "Koravel"}, {&add, "添加提醒"}, {&edit, "修改提醒"}, {&about, "关于"}, {popup, "Koravel－提醒窗"},
  };
  for (const auto& w : kWindows) {
    SCOPED_TRACE(w.title);
    w.window->show();
    ASSERT_NE(nullptr, w.window->windowHandle());
    EXPECT_EQ(QString(w.title), w.window->windowHandle()->title());
  }
  delete popup;
}

// "Centred on the screen" used to centre the client area, so the window
// sat a title bar's half too high (the settings and the missed list too).
TEST_F(MainFrmTest, TheMainWindowAndTheDialogsOpenCentredFrameAndAll) {
  TMainFrm& frm = Show();
  TAddFrm editor(&frm, Dir.Dir(), Clock, Boxes);
  TSetFrm settings(&frm, frm.Settings(), Fakes.Sound, Fakes.Files, Boxes);
  TMissedFrm missed(&frm, {}, Clock.Now());
  const std::initializer_list<QWidget*> windows{&frm, &editor, &settings, &missed};
  for (QWidget* window : windows) window->show();
  for (QWidget* window : windows) {
    SCOPED_TRACE(window->windowTitle().toStdString());
    const QRect area = window->screen()->availableGeometry();
    const QRect outer = window->windowHandle()->frameGeometry();
    ASSERT_GT(outer.height(), window->height()) << "the platform gives the window a frame";
    EXPECT_LE(std::abs(outer.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(outer.center().y() - area.center().y()), 1);
    // Once shown, it stays where it is put.
    window->activateWindow();
    window->windowHandle()->setPosition(QPoint(40, 30));
    QCoreApplication::processEvents();
    EXPECT_EQ(QPoint(40, 30), window->windowHandle()->position());
  }
}

// The captions' underline used to run under their leading spaces ("___添加").
TEST_F(MainFrmTest, CaptionsAreUnderlinedUnderTheWordsOnly) {
  Show();
  for (const char* name : {"sbtnAdd", "sbtnEdit", "sbtnDelete", "sbtnAbout", "sbtnCon"}) {
    SCOPED_TRACE(name);
    auto* button = Find<QToolButton>(name);
    const QImage shot = button->grab().toImage();
    const QColor ink = button->palette().color(QPalette::ButtonText);
    const QColor ground = shot.pixelColor(shot.width() - 1, 0);
    const auto distance = [](const QColor& a, const QColor& b) {
      return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // Ink, antialiased glyph edges included: nearer the text colour than the ground.
    const auto inked = [&](int x, int y) {
      const QColor c = shot.pixelColor(x, y);
      return distance(c, ground) > 60 && distance(c, ink) < distance(c, ground);
    };
    // Right of the picture: the underline is the lowest row with a long run
    // of ink; the words are the ink above it.
    const int from = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    int underline = -1, lineLeft = shot.width(), wordsLeft = shot.width();
    for (int y = shot.height() - 1; y >= 0 && underline < 0; --y) {
      int run = 0;
      for (int x = from; x < shot.width(); ++x) run += inked(x, y);
      if (run >= 20) underline = y;
    }
    ASSERT_GE(underline, 0) << "no underline";
    for (int x = from; x < shot.width(); ++x)
      if (inked(x, underline)) lineLeft = std::min(lineLeft, x);
    for (int y = 0; y < underline - 1; ++y)
      for (int x = from; x < shot.width(); ++x)
        if (inked(x, y)) wordsLeft = std::min(wordsLeft, x);
    // A glyph's ink starts a few pixels into its advance; a space is six.
    EXPECT_GE(lineLeft, wordsLeft - 4);
    EXPECT_LE(lineLeft, wordsLeft + 2);
  }
}

TEST_F(MainFrmTest, FirstStartCreatesTheFileAndStartsTheTimer) {
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  EXPECT_FALSE(Fakes.Timer.Armed());
  Frm->show();
  EXPECT_TRUE(Fakes.Timer.Armed());
  EXPECT_EQ(QByteArray("\0\0\0\0VQ\0\0", 8), ReadAll(Dir.DataFile()));
  EXPECT_EQ(0, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_TRUE(Boxes.Shown.empty());
  // Nothing can fall due: the tick sleeps, looking again within a minute.
  EXPECT_EQ(QString("2003-06-01 10:00:58"), Text(Fakes.Timer.ArmedAt));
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

// Under en_US the second column used to cut the moment ("2:00:00 …").
TEST_F(MainFrmTest, TheModeColumnShowsItsWholeTextInEveryLocale) {
  WriteFile({MakeRecord(Gbk("晚"), rmYearly, "1228225858", "2003-12-28 22:58:58"),
             MakeRecord(Gbk("早"), rmMonthly, "0610100000", "2003-06-10 10:00:00"),
             MakeRecord(Gbk("午夜"), rmDaily, "0610000000", "2003-06-10 00:00:00")});
  TMainFrm& frm = Show();
  auto* view = Find<QTableView>("ListView1");
  for (const char* locale : kTimeLocales) {
    SCOPED_TRACE(locale);
    const TFormatSettingsGuard guard;
    LoadTimeSettings(QLocale(QString::fromLatin1(locale)));
    frm.Logic().RefreshList(false);
    int needed = 0;
    for (int row = 0; row < 3; ++row) {
      const QModelIndex cell = view->model()->index(row, 1);
      SCOPED_TRACE(Cell(row, 1).toStdString());
      EXPECT_LE(view->sizeHintForIndex(cell).width(), view->columnWidth(1));
      needed = std::max(needed, view->sizeHintForIndex(cell).width());
    }
    // Never narrower than designed; the first column gives up what the
    // second takes beyond it, so both stay in view.
    EXPECT_GE(view->columnWidth(1), 198);
    EXPECT_EQ(128 + 198, view->columnWidth(0) + view->columnWidth(1));
    if (needed < 198) {
      EXPECT_EQ(128, view->columnWidth(0));
    }
  }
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
    const QRect cell = Find<QTableView>("ListView1")->visualRect(Find<QTableView>("ListView1")->model()->index(row, 1));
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

TEST_F(MainFrmTest, ThePopupsHearWhenTheNextAlarmFallsDue) {
  WriteAll(Dir.DataFile(), MakeDataFile({MakeRecord("r", rmDaily, "0601100002", "2003-06-01 10:00:02"),
                                         MakeRecord("s", rmDaily, "0601100001", "2003-06-01 10:00:01")}));
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->show();
  ASSERT_FALSE(Fakes.Alarms.DueAt.empty());
  EXPECT_NEAR(Moment("2003-06-01 10:00:01.001"), Fakes.Alarms.DueAt.back(), 1e-9) << "the earliest";
}

TEST_F(MainFrmTest, WrongSignatureStartsEmptyAndTheFirstTickStopsTheTimer) {
  QByteArray bytes = MakeDataFile({MakeRecord("r", rmDaily, "0610070000", "2003-06-10 07:00:00")});
  bytes[4] = 'X';
  WriteAll(Dir.DataFile(), bytes);
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->show();
  EXPECT_TRUE(Fakes.Timer.Armed());
  // At the next second, as the every-second timer told it; not at the minute's look.
  EXPECT_NEAR(Moment("2003-06-01 09:59:59.001"), Fakes.Timer.ArmedAt, 1e-9);
  EXPECT_EQ(0, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_TRUE(Boxes.Shown.empty());
  Clock.Advance(1);
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("数据文件格式不对!"), Boxes.Shown[0].Text);
  EXPECT_FALSE(Fakes.Timer.Armed());
}

TEST_F(MainFrmTest, FailingStartUpLeavesTheTimerOff) {
  WriteAll(Dir.DataFile(), QByteArray("\x03\0\0", 3));
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  Frm->show();
  EXPECT_FALSE(Fakes.Timer.Armed());
  EXPECT_EQ(0, Find<TReminderListModel>("ListModel")->rowCount());
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QStringLiteral("无法读取 %1：文件只有 3 字节，不是完整的数据文件.").arg(Dir.DataFile()),
            Boxes.Shown[0].Text);
  EXPECT_EQ(QString("Koravel"), Boxes.Shown[0].Caption);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[0].Icon);
}

// A full disk at the start-up catch-up's save used to show "Stream write
// error." without the file and leave the alarm timer off until a restart.
TEST_F(MainFrmTest, AFullDiskAtStartUpIsNamedAndTheAlarmsStillRing) {
  WriteFile({MakeRecord("past", rmDaily, "0531080000", "2003-05-31 08:00:00"),
             MakeRecord("soon", rmDaily, "0601100000", "2003-06-01 10:00:00")});
  const QByteArray before = ReadAll(Dir.DataFile());
  {
    const TSysCalls real = SysCalls();
    SysCalls().Write = [](int, const void*, size_t) -> ssize_t {
      errno = ENOSPC;
      return -1;
    };
    Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
    Frm->show();
    SysCalls() = real;
  }
  EXPECT_TRUE(Fakes.Timer.Armed());
  EXPECT_EQ(before, ReadAll(Dir.DataFile()));
  // The window says why once its timer runs.
  QCoreApplication::processEvents();
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ("无法保存 " + Dir.DataFile() + "：磁盘已满", Boxes.Shown[0].Text);
  EXPECT_EQ(QString("信息"), Boxes.Shown[0].Caption);

  Clock.Set(Moment("2003-06-01 10:00:00.001"));
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(QByteArray("soon"), Alarms.Opened[0].Title);
  // The alarm's save, the disk having room again, takes the catch-up along.
  EXPECT_EQ(QString("2003-06-02 08:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 0).NextTime));
  EXPECT_EQ(QString("2003-06-02 10:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 1).NextTime));
  EXPECT_EQ(1u, Boxes.Shown.size());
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

TEST_F(MainFrmTest, TheDeleteMenuOpensBelowTheButtonForAnyMouseButtonAndAtTheRowForTheKey) {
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
  EXPECT_EQ(expected, MenuOpened()[0]);
  EXPECT_EQ(expected, MenuOpened()[1]);
  // The key opens it at the row it deletes.
  QTableView* list = Find<QTableView>("ListView1");
  EXPECT_EQ(list->viewport()->mapToGlobal(RowRect(0).bottomLeft()), MenuOpened()[2]);
  // Dismissed each time: nothing changed.
  EXPECT_TRUE(Boxes.Shown.empty());
  EXPECT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
}

// A release off the button, after a press on it, used to do nothing; the
// button holds the mouse from the press, so the release is its own.
TEST_F(MainFrmTest, TheDeleteButtonActsOnTheReleaseWhereverItHappens) {
  WriteThree();
  Show();
  Find<QTableView>("ListView1")->selectRow(0);
  auto* button = Find<QToolButton>("sbtnDelete");
  // Each row: the mouse button, where it is released, relative to the button.
  const struct {
    Qt::MouseButton mouse;
    QPoint release;
  } kCases[] = {
      {Qt::LeftButton, QPoint(40, 11)},
      {Qt::LeftButton, QPoint(-120, 60)},
      {Qt::RightButton, QPoint(200, -30)},
      {Qt::MiddleButton, QPoint(40, 300)},
  };
  size_t opened = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.release.x());
    QTest::mousePress(button, c.mouse, {}, QPoint(40, 11));
    EXPECT_EQ(opened, MenuOpened().size()) << "not on the press";
    QTest::mouseRelease(button, c.mouse, {}, c.release);
    EXPECT_EQ(++opened, MenuOpened().size());
    EXPECT_FALSE(button->isDown());
  }
  // A release without a press on the button is not its own.
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 11));
  EXPECT_EQ(opened, MenuOpened().size());
}

// On a fresh start the menu once opened about 190 pixels above the button:
// QWidget::frameGeometry() keeps the first frame it is told of, and that one
// was taken while the window manager was still building the frame (1 x 1).
// The point follows the frame as the window system reports it now.
TEST_F(MainFrmTest, TheDeleteMenuPointFollowsTheFrameAsItIsNow) {
  TMainFrm& frm = Show();
  const auto expected = [&frm] {
    const QRect client = frm.geometry();
    const QRect outer = frm.windowHandle()->frameGeometry();
    return QPoint(outer.left() + 342, outer.top() + (outer.height() - client.height()) + 96);
  };
  EXPECT_EQ(expected(), frm.DeleteMenuPoint());
  // The frame changes after it was first seen: here it goes away.
  (void)frm.frameGeometry();
  frm.setWindowState(Qt::WindowFullScreen);
  QCoreApplication::processEvents();
  ASSERT_EQ(frm.geometry(), frm.windowHandle()->frameGeometry()) << "no frame in full screen";
  // The button keeps to the right edge of the grown window.
  auto* button = Find<QToolButton>("sbtnDelete");
  EXPECT_EQ(frm.geometry().topLeft() + button->mapTo(&frm, QPoint(2, button->height() - 3)), frm.DeleteMenuPoint());
  frm.setWindowState(Qt::WindowNoState);
  QCoreApplication::processEvents();
  EXPECT_EQ(expected(), frm.DeleteMenuPoint());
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

// The list used to show the old file after another program changed it, and
// 修改 then opened the editor on whatever stood at the row's place.
TEST_F(MainFrmTest, AChangedFileRebuildsTheListAndAStaleRowIsNotEdited) {
  WriteThree();
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  list->selectRow(2);
  const QByteArray three = ReadAll(Dir.DataFile());
  // Another program puts a reminder first; the tick after the watch's word rebuilds the list.
  const QByteArray four =
      MakeDataFile(4, {MakeRecord(Gbk("戊"), rmDaily, "0612090000", "2003-06-12 09:00:00")}) + three.mid(8);
  WriteAll(Dir.DataFile(), four);
  Frm->Logic().FileMayHaveChanged();
  Clock.Advance(1);
  Frm->Timer1Timer();
  ASSERT_EQ(4, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("戊"), Cell(0, 0));
  ASSERT_TRUE(list->selectionModel()->hasSelection());
  EXPECT_EQ(3, list->selectionModel()->selectedRows().first().row()) << "still on 丙";
  EXPECT_EQ(QString("第三条"), Find<QPlainTextEdit>("Memo1")->toPlainText());

  // Changed again with no tick between: 修改 says so instead of opening the editor.
  WriteAll(Dir.DataFile(), three);
  ModalSeen.clear();
  CloseNextModal();
  QTest::mouseClick(Find<QToolButton>("sbtnEdit"), Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(QString("none"), ModalSeen);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("提醒列表已被其他程序修改，请重新选择"), Boxes.Shown[0].Text);
  EXPECT_EQ(3, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(three, ReadAll(Dir.DataFile()));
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

TEST_F(MainFrmTest, ASnoozePutOffWhileTheTimerSleepsWakesItInItsSecond) {
  WriteThree();  // 乙 is due at 10:00:00
  TMainFrm& frm = Show();
  Clock.Set(Moment("2003-06-01 09:50:00.005"));
  frm.Timer1Timer();
  ASSERT_TRUE(Fakes.Timer.IsArmed);
  EXPECT_NEAR(Moment("2003-06-01 09:51:00.005"), Fakes.Timer.ArmedAt, 1e-9) << "at most a minute ahead";

  frm.Snoozes().Add(TSnooze{Gbk("稍后"), {}, Moment("2003-06-01 09:45:00"), Moment("2003-06-01 09:50:30")});
  EXPECT_NEAR(Moment("2003-06-01 09:50:30.001"), Fakes.Timer.ArmedAt, 1e-9);
  Clock.Set(Moment("2003-06-01 09:50:30.005"));
  frm.Timer1Timer();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(Gbk("稍后"), Alarms.Opened[0].Title);
  EXPECT_NEAR(Moment("2003-06-01 09:51:30.005"), Fakes.Timer.ArmedAt, 1e-9) << "back to the minute's look";
}

// A ring's save waits for its popups to be drawn; the timer meanwhile looks
// again in the next second, and once the save is done it waits for what
// comes next (here the minute's look).
TEST_F(MainFrmTest, WhileARingsSaveWaitsTheTimerLooksInTheNextSecond) {
  WriteThree();  // 乙 is due at 10:00:00
  Alarms.HoldShown = true;
  TMainFrm& frm = Show();
  Clock.Set(Moment("2003-06-01 10:00:00.005"));
  frm.Timer1Timer();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_TRUE(frm.Logic().RingSaveWaits());
  EXPECT_EQ(QString("2003-06-01 10:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 1).NextTime));
  EXPECT_NEAR(Moment("2003-06-01 10:00:01.001"), Fakes.Timer.ArmedAt, 1e-9);
  Alarms.RunHeld();
  EXPECT_FALSE(frm.Logic().RingSaveWaits());
  EXPECT_EQ(QString("2003-06-02 10:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 1).NextTime));
  EXPECT_NEAR(Moment("2003-06-01 10:01:00.005"), Fakes.Timer.ArmedAt, 1e-9);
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
  Fakes.Timer.ArmAt(Moment("2003-06-01 10:00:00"));
  bool closed = false;
  QObject::connect(&frm, &TMainFrm::Closed, [&closed] { closed = true; });
  Find<QAction>("N3")->trigger();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(frm.isVisible());
  EXPECT_FALSE(Fakes.Timer.Armed());
}

// Minimising the editor used to leave no window and no way back: the editor
// went down with the main window, which hid in the notification area, whose
// icon the editor's modality then blocked.
TEST_F(MainFrmTest, AMinimisedModalWindowComesBackWithTheMainWindow) {
  Fakes.Tray.IsAvailable = true;
  TMainFrm& frm = Show();
  // Each row: how the editor, the about box or the settings are opened, with
  // the main window shown or hidden in the notification area.
  const struct {
    const char* name;
    bool hidden;
    std::function<void()> open;
  } kCases[] = {
      {"add", false, [&] { QTest::mouseClick(Find<QToolButton>("sbtnAdd"), Qt::LeftButton); }},
      {"about", false, [&] { QTest::mouseClick(Find<QToolButton>("sbtnAbout"), Qt::LeftButton); }},
      {"settings", false, [&] { Find<QAction>("N6")->trigger(); }},
      {"add from the tray menu", true, [&] { Find<QAction>("N1")->trigger(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    frm.showNormal();
    if (c.hidden) frm.hide();
    bool checked = false;
    QTimer::singleShot(0, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == &frm) return ADD_FAILURE() << "no modal window";
      modal->showMinimized();
      QCoreApplication::processEvents();
      // The main window stays as the way back, minimised, not hidden.
      EXPECT_TRUE(frm.isVisible());
      EXPECT_TRUE(frm.isMinimized());
      frm.showNormal();
      QCoreApplication::processEvents();
      EXPECT_TRUE(modal->isVisible());
      EXPECT_FALSE(modal->isMinimized());
      EXPECT_EQ(modal, QApplication::activeModalWidget());
      checked = true;
      modal->close();
    });
    c.open();
    EXPECT_TRUE(checked);
  }
}

TEST_F(MainFrmTest, MinimisingWithoutANotificationAreaKeepsTheWindowReachable) {
  Fakes.Tray.IsAvailable = false;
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

TEST_F(MainFrmTest, WithANotificationAreaTheCloseBoxHidesTheWindowAndSaysSoOnce) {
  Fakes.Tray.IsAvailable = true;
  TMainFrm& frm = Show();
  Fakes.Timer.ArmAt(Clock.Now() + 1.0 / 86400);
  bool closed = false;
  QObject::connect(&frm, &TMainFrm::Closed, [&closed] { closed = true; });

  frm.close();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_FALSE(closed);
  EXPECT_TRUE(Fakes.Timer.Armed()) << "the alarms go on";
  EXPECT_TRUE(Find<QSystemTrayIcon>("TrayIcon1")->isVisible());
  ASSERT_EQ(1u, Fakes.Tray.Messages.size());
  EXPECT_EQ(Find<QSystemTrayIcon>("TrayIcon1"), Fakes.Tray.Messages[0].Icon);
  EXPECT_EQ(QString("Koravel 仍在运行"), Fakes.Tray.Messages[0].Title);
  EXPECT_TRUE(Fakes.Tray.Messages[0].Text.contains("“退出”")) << Fakes.Tray.Messages[0].Text.toStdString();
  EXPECT_TRUE(Fakes.Settings.HintShown);

  // The second time it says nothing.
  frm.RestoreFromTray();
  EXPECT_TRUE(frm.isVisible());
  frm.close();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_EQ(1u, Fakes.Tray.Messages.size());
  EXPECT_FALSE(closed);

  // "退出" ends the program all the same.
  Find<QAction>("N3")->trigger();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(Fakes.Timer.Armed());
  EXPECT_FALSE(Find<QSystemTrayIcon>("TrayIcon1")->isVisible());
}

TEST_F(MainFrmTest, TheHintOnceShownInAnEarlierRunIsNotShownAgain) {
  Fakes.Tray.IsAvailable = true;
  Fakes.Settings.HintShown = true;
  TMainFrm& frm = Show();
  frm.close();
  EXPECT_FALSE(frm.isVisible());
  EXPECT_TRUE(Fakes.Tray.Messages.empty());
}

TEST_F(MainFrmTest, WithoutANotificationAreaTheCloseBoxEndsTheProgram) {
  Fakes.Tray.IsAvailable = false;
  TMainFrm& frm = Show();
  Fakes.Timer.ArmAt(Clock.Now() + 1.0 / 86400);
  bool closed = false;
  QObject::connect(&frm, &TMainFrm::Closed, [&closed] { closed = true; });
  frm.close();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(frm.isVisible());
  EXPECT_FALSE(Fakes.Timer.Armed());
  EXPECT_TRUE(Fakes.Tray.Messages.empty());
}

TEST_F(MainFrmTest, TheTrayIconRestoresOnASingleClickAsOnADoubleClick) {
  Fakes.Tray.IsAvailable = true;
  // Each row: how the icon was activated, and whether the window comes back.
  const struct {
    QSystemTrayIcon::ActivationReason reason;
    bool restores;
  } kCases[] = {{QSystemTrayIcon::Trigger, true},
                {QSystemTrayIcon::DoubleClick, true},
                {QSystemTrayIcon::Context, false},
                {QSystemTrayIcon::MiddleClick, false}};
  TMainFrm& frm = Show();
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.reason);
    frm.showMinimized();
    // Minimising hides the window once the state change has been handled.
    QCoreApplication::processEvents();
    ASSERT_FALSE(frm.isVisible());
    emit Find<QSystemTrayIcon>("TrayIcon1")->activated(c.reason);
    EXPECT_EQ(c.restores, frm.isVisible());
    if (c.restores) {
      EXPECT_FALSE(frm.isMinimized());
      // The pane as it was.
      EXPECT_EQ(TMainFrm::kOpenHeight - TMainFrm::kDesignedFrame, frm.height());
    }
    frm.RestoreFromTray();
  }
}

TEST_F(MainFrmTest, TheTrayMenuOpensWithShowTheWindow) {
  Fakes.Tray.IsAvailable = true;
  TMainFrm& frm = Show();
  frm.close();
  ASSERT_FALSE(frm.isVisible());
  auto* show = Find<QAction>("mnuShow");
  EXPECT_EQ(show, Find<QMenu>("PopupMenu1")->actions().first());
  EXPECT_TRUE(show->isVisible());
  show->trigger();
  EXPECT_TRUE(frm.isVisible());

  // Over the list, where the window shows already, the item is left out.
  auto* list = Find<QTableView>("ListView1");
  emit list->customContextMenuRequested(QPoint(10, 10));
  EXPECT_TRUE(Find<QMenu>("PopupMenu1")->isVisible());
  EXPECT_FALSE(show->isVisible());
  Find<QMenu>("PopupMenu1")->hide();
  EXPECT_TRUE(show->isVisible());
}

TEST_F(MainFrmTest, StartingMinimizedLoadsEverythingAndShowsOnlyTheIcon) {
  WriteFile({MakeRecord(Gbk("周报"), rmWeekly, "0520090000", "2003-05-20 09:00:00")});
  Clock.Set(Moment("2003-06-03 10:00:00"));
  // Each row: a notification area or not.
  for (const bool tray : {true, false}) {
    SCOPED_TRACE(tray);
    Fakes.Tray.IsAvailable = tray;
    WriteFile({MakeRecord(Gbk("周报"), rmWeekly, "0520090000", "2003-05-20 09:00:00")});
    Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
    Frm->StartMinimized();
    EXPECT_TRUE(Fakes.Timer.Armed());
    Fakes.Timer.Stop();
    EXPECT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
    EXPECT_EQ(QString("2003-06-10 09:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 0).NextTime));
    EXPECT_EQ(!tray, Frm->isVisible());
    EXPECT_EQ(!tray, Frm->isMinimized());

    // Brought forward later, it does not start up a second time.
    const QByteArray past = MakeDataFile({MakeRecord(Gbk("周报"), rmWeekly, "0520090000", "2003-05-20 09:00:00")});
    WriteAll(Dir.DataFile(), past);
    Frm->RestoreFromTray();
    EXPECT_TRUE(Frm->isVisible());
    EXPECT_FALSE(Frm->isMinimized());
    EXPECT_EQ(past, ReadAll(Dir.DataFile()));
    EXPECT_FALSE(Fakes.Timer.Armed());
    Frm.reset();
  }
}

// Centred while it was still minimised, the window was moved, and a window
// manager that maps a moved window normally (openbox) showed it at once.
TEST_F(MainFrmTest, StartedMinimisedWithoutANotificationAreaItStaysPutUntilRestored) {
  Fakes.Tray.IsAvailable = false;
  Frm = std::make_unique<TMainFrm>(Dir.Dir(), Clock, Fakes.Desktop);
  const QPoint before = Frm->pos();
  Frm->StartMinimized();
  QCoreApplication::processEvents();
  EXPECT_TRUE(Frm->isMinimized());
  EXPECT_TRUE(Frm->isVisible());
  EXPECT_EQ(before, Frm->pos()) << "moved while minimised";

  // Restored, it is centred, frame and all, as a window shown normally is.
  Frm->RestoreFromTray();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Frm->isMinimized());
  const QRect area = Frm->screen()->availableGeometry();
  const QRect outer = Frm->windowHandle()->frameGeometry();
  EXPECT_LE(std::abs(outer.center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(outer.center().y() - area.center().y()), 1);
}

TEST_F(MainFrmTest, OnADarkPaletteTheDesignedColoursGiveWayToThePalettes) {
  const QPalette darkPalette = DarkPalette();
  std::unique_ptr<TAppPalette> dark = std::make_unique<TAppPalette>(darkPalette);
  WriteThree();
  Show();
  const QColor link = darkPalette.color(QPalette::Link);
  const QColor base = darkPalette.color(QPalette::Base);
  for (const char* name : {"sbtnAdd", "sbtnEdit", "sbtnDelete", "sbtnAbout", "sbtnCon"})
    EXPECT_EQ(link, Find<QToolButton>(name)->palette().color(QPalette::ButtonText)) << name;
  EXPECT_EQ(link, Find<QTableView>("ListView1")->palette().color(QPalette::Text));
  EXPECT_EQ(base, Find<QTableView>("ListView1")->palette().color(QPalette::Base));
  EXPECT_EQ(base, Find<QPlainTextEdit>("Memo1")->palette().color(QPalette::Base));
  // Readable: the texts stand apart from their ground, the row under the
  // mouse included.
  EXPECT_GE(ContrastRatio(link, base), 3.0);
  QWidget* viewport = Find<QTableView>("ListView1")->viewport();
  QTest::mouseMove(viewport, RowRect(1).center());
  const QRect cell = Find<QTableView>("ListView1")->visualRect(Find<QTableView>("ListView1")->model()->index(1, 1));
  const QColor lit = viewport->grab().toImage().pixelColor(cell.left() + 1, cell.top() + 1);
  EXPECT_NE(base, lit);
  EXPECT_GE(ContrastRatio(link, lit), 3.0) << lit.name().toStdString();

  // The desktop goes back to a light theme while the window is open. Qt hands
  // a new application palette on to the widgets while its event loop runs;
  // tests run none, so the test hands it on the same way.
  dark.reset();
  QEvent changed(QEvent::ApplicationPaletteChange);
  for (QWidget* widget : QApplication::allWidgets()) QApplication::sendEvent(widget, &changed);
  EXPECT_EQ(QColor(0, 0, 255), Find<QToolButton>("sbtnAdd")->palette().color(QPalette::ButtonText));
  EXPECT_EQ(QColor(0, 0, 255), Find<QTableView>("ListView1")->palette().color(QPalette::Text));
  EXPECT_EQ(Frm->palette().color(QPalette::ToolTipBase),
            Find<QTableView>("ListView1")->palette().color(QPalette::Base));
  EXPECT_EQ(Frm->palette().color(QPalette::ToolTipBase),
            Find<QPlainTextEdit>("Memo1")->palette().color(QPalette::Base));
}

TEST_F(MainFrmTest, ControlsHaveNamesForScreenReaders) {
  Show();
  // Each row: control, its name.
  const struct {
    const char *name, *accessible;
  } kCases[] = {{"sbtnAdd", "添加"},     {"sbtnEdit", "修改"},      {"sbtnDelete", "删除"}, {"sbtnAbout", "关于"},
                {"sbtnCon", "显示内容"}, {"ListView1", "提醒项目"}, {"Memo1", "内容"}};
  for (const auto& c : kCases) EXPECT_EQ(QString(c.accessible), Find<QWidget>(c.name)->accessibleName()) << c.name;
  // The pane's button says what it does now.
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(QString("隐藏内容"), Find<QToolButton>("sbtnCon")->accessibleName());
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(QString("显示内容"), Find<QToolButton>("sbtnCon")->accessibleName());
}

TEST_F(MainFrmTest, ImportFromTheMenuShowsOneMessageNamingWhatWasSkipped) {
  WriteThree();
  TMainFrm& frm = Show();
  (void)frm;
  // Floating times only: the same reminders in every zone the machine may have.
  const QString ics = Dir.Path(QStringLiteral("in.ics"));
  auto event = [](const char* uid, const char* summary, const char* start) {
    return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20030501T000000Z\r\nDTSTART" + start +
           "\r\nSUMMARY:" + summary +
           "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n";
  };
  WriteAll(ics, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + event("a", "Weekly review", ":20030602T090000") +
                    event("b", "Call", ":20030603T150000") +
                    event("c", "Sol meeting", ";TZID=Mars/Olympus_Mons:20030603T150000") + "END:VCALENDAR\r\n");
  Fakes.Files.Answer = ics;
  Find<QAction>("mnuImport")->trigger();
  ASSERT_EQ(1u, Fakes.Files.Asked.size());
  EXPECT_EQ(QString("导入提醒"), Fakes.Files.Asked[0].Caption);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QStringLiteral("已导入 2 条提醒\n跳过 1 项：\nSol meeting：不认识的时区“Mars/Olympus_Mons”"),
            Boxes.Shown[0].Text);
  EXPECT_EQ(QString("信息"), Boxes.Shown[0].Caption);
  // The list shows them at once.
  EXPECT_EQ(5, Find<TReminderListModel>("ListModel")->rowCount());
  EXPECT_EQ(QString("Weekly review"), Cell(3, 0));
  EXPECT_EQ(QString("Call"), Cell(4, 0));
  // A file that is no calendar says so, and the file stays as it was.
  const QByteArray before = ReadAll(Dir.DataFile());
  const QString text = Dir.Path(QStringLiteral("notes.txt"));
  WriteAll(text, "just notes\n");
  Fakes.Files.Answer = text;
  Find<QAction>("mnuImport")->trigger();
  ASSERT_EQ(2u, Boxes.Shown.size());
  EXPECT_EQ(QStringLiteral("这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）"), Boxes.Shown[1].Text);
  EXPECT_EQ(TMsgIcon::Error, Boxes.Shown[1].Icon);
  EXPECT_EQ(before, ReadAll(Dir.DataFile()));
}

TEST_F(MainFrmTest, ExportFromTheMenuWritesTheFileAndSaysHowMany) {
  WriteThree();
  Show();
  // Nothing chosen: nothing written, nothing said.
  Fakes.Files.Answer.clear();
  Find<QAction>("mnuExport")->trigger();
  EXPECT_TRUE(Boxes.Shown.empty());
  const QString out = Dir.Path(QStringLiteral("out.ics"));
  Fakes.Files.Answer = out;
  Find<QAction>("mnuExport")->trigger();
  ASSERT_EQ(2u, Fakes.Files.Asked.size());
  EXPECT_EQ(QString("导出提醒"), Fakes.Files.Asked[1].Caption);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("已导出 3 条提醒"), Boxes.Shown[0].Text);
  const QByteArray text = ReadAll(out);
  EXPECT_EQ(3, text.count("BEGIN:VEVENT"));
  EXPECT_TRUE(text.contains(QStringLiteral("SUMMARY:甲").toUtf8()));
}

// The command line changes the file while the window runs: the window's
// watch sees it and the tick rings what is due.
TEST_F(MainFrmTest, ACommandLineAddWhileRunningIsSeenAndRings) {
  if (!QFile::exists(kFakeTimeLibrary)) GTEST_SKIP() << "libfaketime is needed to set the command line's clock";
  WriteThree();
  TMainFrm& frm = Show();
  QFileSystemWatcher* watcher = frm.findChild<QFileSystemWatcher*>();
  ASSERT_TRUE(watcher);
  QSignalSpy changed(watcher, &QFileSystemWatcher::directoryChanged);
  EXPECT_FALSE(Fakes.Timer.Armed());

  QTemporaryDir home;
  const QProcessEnvironment env = RealProgramEnvironment(home.path(), QStringLiteral("2003-06-01 09:59:58"));
  QProcess child;
  child.setProcessEnvironment(env);
  child.start(QStringLiteral(KORAVEL_BINARY),
              {QStringLiteral("--data-dir"), Dir.Dir().Dir(), QStringLiteral("--add"), QStringLiteral("命令行"),
               QStringLiteral("--at"), QStringLiteral("2003-06-01 09:59:59"), QStringLiteral("--text"),
               QStringLiteral("从脚本来")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(0, child.exitCode()) << child.readAllStandardError().toStdString();
  ASSERT_TRUE(changed.count() > 0 || changed.wait(30000));
  // The change woke the sleeping timer for the next turn of a second.
  EXPECT_TRUE(Fakes.Timer.Armed());
  Clock.Set(Moment("2003-06-01 09:59:59.001"));
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(Gbk("命令行"), Alarms.Opened[0].Title);
  EXPECT_EQ(Gbk("从脚本来"), Alarms.Opened[0].Content);
  EXPECT_EQ(4, Find<TReminderListModel>("ListModel")->rowCount());
}

// With a sorted list, row i is no longer record i: every operation on the
// selected row acts on the record shown there.
TEST_F(MainFrmTest, ASortedListActsOnTheRecordShownInTheSelectedRow) {
  WriteThree();  // 甲 06-10 07:00, 乙 06-01 10:00, 丙 06-10 09:00
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  ClickColumnHead(1);
  EXPECT_EQ(QStringList({"乙", "甲", "丙"}), ShownTitles()) << "by next moment";
  ClickColumnHead(1);
  EXPECT_EQ(QStringList({"丙", "甲", "乙"}), ShownTitles()) << "a second click reverses";
  EXPECT_EQ(Qt::DescendingOrder, list->horizontalHeader()->sortIndicatorOrder());
  EXPECT_TRUE(list->horizontalHeader()->isSortIndicatorShown());
  // The file keeps its order.
  EXPECT_EQ(QStringList({"甲", "乙", "丙"}), Titles(ReadAll(Dir.DataFile())));

  // The content pane.
  list->selectRow(0);
  EXPECT_EQ(QString("第三条"), Find<QPlainTextEdit>("Memo1")->toPlainText());
  list->selectRow(2);
  EXPECT_EQ(QString("第二条"), Find<QPlainTextEdit>("Memo1")->toPlainText());

  // 修改 opens and saves the record of the row.
  list->selectRow(0);
  LookAtNextEditor("丁");
  QTest::mouseClick(Find<QToolButton>("sbtnEdit"), Qt::LeftButton);
  EXPECT_EQ(QString("丙"), ModalSeen);
  EXPECT_EQ(QStringList({"甲", "乙", "丁"}), Titles(ReadAll(Dir.DataFile())));
  EXPECT_EQ(QStringList({"丁", "甲", "乙"}), ShownTitles()) << "still sorted after the rebuild";

  // Enter and a double click on a row open the same record.
  LookAtNextEditor();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowRect(2).center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, RowRect(2).center());
  EXPECT_EQ(QString("乙"), ModalSeen);

  // 删除 removes the record of the row.
  list->selectRow(1);
  Fakes.Menus.Choice = Find<QAction>("N5");
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  ASSERT_EQ(1u, Boxes.Shown.size());
  EXPECT_EQ(QString("确实要将记事条【甲】直接删除吗?"), Boxes.Shown[0].Text);
  EXPECT_EQ(QStringList({"乙", "丁"}), Titles(ReadAll(Dir.DataFile())));
  EXPECT_EQ(QStringList({"丁", "乙"}), ShownTitles());
  EXPECT_TRUE(Boxes.Shown.size() == 1u);
}

TEST_F(MainFrmTest, ASortedListKeepsTheRowCheckAgainstAFileChangedByAnotherProgram) {
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  ClickColumnHead(1);
  for (const bool edit : {false, true}) {
    SCOPED_TRACE(edit ? "edit" : "delete");
    WriteThree();
    Frm->Logic().RefreshList(false);
    ASSERT_EQ(QStringList({"乙", "甲", "丙"}), ShownTitles());
    list->selectRow(1);  // 甲, record 0
    // Another program swaps 甲 and 丙 without the list seeing it yet.
    QByteArray swapped = ReadAll(Dir.DataFile());
    const QByteArray first = swapped.mid(8, 320), third = swapped.mid(8 + 640, 320);
    swapped.replace(8, 320, third).replace(8 + 640, 320, first);
    WriteAll(Dir.DataFile(), swapped);
    Boxes.Shown.clear();
    Fakes.Menus.Choice = Find<QAction>("N5");
    ModalSeen.clear();
    LookAtNextEditor("错");
    QTest::mouseClick(Find<QToolButton>(edit ? "sbtnEdit" : "sbtnDelete"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(QString("none"), ModalSeen);
    ASSERT_FALSE(Boxes.Shown.empty());
    EXPECT_EQ(QString("提醒列表已被其他程序修改，请重新选择"), Boxes.Shown.back().Text);
    EXPECT_EQ(swapped, ReadAll(Dir.DataFile())) << "nothing written";
  }
}

TEST_F(MainFrmTest, TheSortIsRememberedAndATickKeepsTheSelectionOnItsReminder) {
  WriteThree();
  Show();
  ClickColumnHead(0);
  QStringList byTitle({"甲", "乙", "丙"});
  // The oracle: the system's collation of the same titles.
  std::sort(byTitle.begin(), byTitle.end(),
            [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
  EXPECT_EQ(byTitle, ShownTitles());
  ClickColumnHead(1);
  EXPECT_EQ(QStringList({"乙", "甲", "丙"}), ShownTitles()) << "another column sorts ascending first";
  const TSettings saved = TSettingsStore(Dir.Dir().SettingsPath()).Values();
  EXPECT_EQ(1, saved.ListSortColumn);
  EXPECT_FALSE(saved.ListSortDescending);

  Frm.reset();
  Show();
  EXPECT_EQ(QStringList({"乙", "甲", "丙"}), ShownTitles()) << "the next start sorts the same way";
  QTableView* list = Find<QTableView>("ListView1");
  list->selectRow(2);  // 丙
  // Another program adds a reminder due before all of them.
  const QByteArray three = ReadAll(Dir.DataFile());
  WriteAll(Dir.DataFile(),
           MakeDataFile(4, {}) + three.mid(8) +
               MakeDataFile({MakeRecord(Gbk("戊"), rmDaily, "0601095959", "2003-06-01 09:59:59")}).mid(8));
  Frm->Logic().FileMayHaveChanged();
  Frm->Timer1Timer();
  ASSERT_EQ(QStringList({"戊", "乙", "甲", "丙"}), ShownTitles());
  ASSERT_TRUE(list->selectionModel()->hasSelection());
  EXPECT_EQ(3, list->selectionModel()->selectedRows().first().row()) << "still on 丙";
}

TEST_F(MainFrmTest, TheKeyboardReachesEveryActionOfTheList) {
  WriteThree();
  TMainFrm& frm = Show();
  QApplication::setActiveWindow(&frm);
  QTableView* list = Find<QTableView>("ListView1");
  list->setFocus();
  // Tab goes from the list through the buttons and the pane's toggle.
  QStringList order;
  for (int i = 0; i < 5; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(QStringList({"sbtnAdd", "sbtnEdit", "sbtnDelete", "sbtnAbout", "sbtnCon"}), order);

  // Space and Enter act on the focused toggle as a click does.
  QTest::keyClick(Find<QToolButton>("sbtnCon"), Qt::Key_Space);
  EXPECT_EQ(QString("隐藏内容<<"), Find<QToolButton>("sbtnCon")->text());
  QTest::keyClick(Find<QToolButton>("sbtnCon"), Qt::Key_Return);
  EXPECT_EQ(QString("显示内容>>"), Find<QToolButton>("sbtnCon")->text());

  // Enter on a row opens the editor on it, as 修改 does.
  list->selectRow(2);
  LookAtNextEditor();
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(QString("丙"), ModalSeen);

  // Space and Enter on 删除 open the delete menu below it.
  list->selectRow(0);
  QTest::keyClick(Find<QToolButton>("sbtnDelete"), Qt::Key_Space);
  QTest::keyClick(Find<QToolButton>("sbtnDelete"), Qt::Key_Enter);
  ASSERT_EQ(2u, MenuOpened().size());
  EXPECT_EQ(frm.DeleteMenuPoint(), MenuOpened()[1]);
  EXPECT_TRUE(Boxes.Shown.empty());
}

TEST_F(MainFrmTest, TheListsMenuOverARowOffersEditAndDelete) {
  WriteThree();
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  auto* menu = Find<QMenu>("PopupMenu1");
  // Over empty space: no row to act on.
  emit list->customContextMenuRequested(QPoint(100, 150));
  EXPECT_FALSE(Find<QAction>("mnuEdit")->isVisible());
  menu->hide();
  list->selectRow(1);
  emit list->customContextMenuRequested(RowRect(1).center());
  ASSERT_TRUE(menu->isVisible());
  EXPECT_TRUE(Find<QAction>("mnuEdit")->isVisible());
  EXPECT_TRUE(Find<QAction>("mnuDelete")->isVisible());
  menu->hide();
  EXPECT_FALSE(Find<QAction>("mnuEdit")->isVisible()) << "the tray's menu has none";

  LookAtNextEditor();
  Find<QAction>("mnuEdit")->trigger();
  EXPECT_EQ(QString("乙"), ModalSeen);
  list->selectRow(1);
  Find<QAction>("mnuDelete")->trigger();
  ASSERT_EQ(1u, MenuOpened().size());
  EXPECT_EQ(list->viewport()->mapToGlobal(RowRect(1).bottomLeft()), MenuOpened()[0]);
}

// The menu key opened the row menu where the mouse happened to be, maybe far
// from the row it acts on.
TEST_F(MainFrmTest, TheMenuKeyOpensTheRowMenuAtTheSelectedRowAndTheMouseAtThePointer) {
  WriteThree();
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  auto* menu = Find<QMenu>("PopupMenu1");
  list->setFocus();
  list->selectRow(2);
  const QPoint pointer = list->viewport()->rect().center() + QPoint(40, -20);
  const QPoint atRow = list->viewport()->mapToGlobal(RowRect(2).bottomLeft());
  ASSERT_NE(atRow, list->viewport()->mapToGlobal(pointer));
  // Each row: where the request came from, the widget it reaches, and where the menu opens.
  const struct {
    QContextMenuEvent::Reason reason;
    QWidget* target;
    QPoint want;
  } kCases[] = {
      {QContextMenuEvent::Keyboard, list, atRow},
      {QContextMenuEvent::Mouse, list->viewport(), list->viewport()->mapToGlobal(pointer)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.reason));
    QContextMenuEvent event(c.reason, pointer, c.target->mapToGlobal(pointer));
    QApplication::sendEvent(c.target, &event);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(c.want, menu->pos());
    EXPECT_TRUE(Find<QAction>("mnuEdit")->isVisible());
    EXPECT_TRUE(Find<QAction>("mnuDelete")->isVisible());
    EXPECT_FALSE(Find<QAction>("mnuShow")->isVisible());
    menu->hide();
  }
}

TEST_F(MainFrmTest, TheSecondColumnSaysARuleInWordsAndAModeByItsName) {
  TRuleBook rules;
  const auto rule = [](const char* text, const char* start) { return TRepeatRule{text, Moment(start)}; };
  WriteFile({
      MakeRuleRecord(Gbk("起床"), 0x11, rule("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2003-06-02 07:30:00"),
                     Moment("2003-06-02 07:30:00"), rules),
      MakeRuleRecord(Gbk("喝水"), 0x22, rule("FREQ=HOURLY;INTERVAL=2", "2003-06-01 08:00:00"),
                     Moment("2003-06-01 10:00:00"), rules),
      MakeRuleRecord(Gbk("结账"), 0x33, rule("FREQ=MONTHLY;BYDAY=-1FR", "2003-06-27 19:00:00"),
                     Moment("2003-06-27 19:00:00"), rules),
      MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
      MakeRecord(Gbk("周会"), rmWeekly, "0602090000", "2003-06-02 09:00:00"),
      MakeRecord(Gbk("开会"), rmOnce, "0520090000", "2103-05-20 09:00:00"),
  });
  SaveRules(RuleFilePath(Dir.DataFile()), rules);
  Show();
  const QStringList want = {
      "工作日 07:30:00（2003-06-02 07:30:00）",
      "每 2 小时（2003-06-01 10:00:00）",
      "每月最后一个星期五 19:00:00（2003-06-27 19:00:00）",
      "每天提醒（2003-06-01 10:00:00）",
      "每周提醒（2003-06-02 09:00:00）",
      "已提醒（2003-05-20 09:00:00）",
  };
  QAbstractItemModel* shown = Find<QTableView>("ListView1")->model();
  ASSERT_EQ(want.size(), shown->rowCount());
  for (int row = 0; row < int(want.size()); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(want[row], shown->index(row, 1).data().toString());
    // A screen reader hears the rule too, not the mode kept for older builds.
    EXPECT_EQ(shown->index(row, 0).data().toString() + "，" + want[row],
              shown->index(row, 1).data(Qt::AccessibleTextRole).toString());
  }
}

// A rule's words and moment are wider than the column: cut, they said nothing
// of what was cut.
TEST_F(MainFrmTest, ACutCellShowsItsWholeTextWhenTheMouseRestsOnIt) {
  TRuleBook rules;
  WriteFile({
      MakeRuleRecord(Gbk("结账"), 0x33, TRepeatRule{"FREQ=MONTHLY;BYDAY=-1FR", Moment("2003-06-27 19:00:00")},
                     Moment("2003-06-27 19:00:00"), rules),
      MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
  });
  SaveRules(RuleFilePath(Dir.DataFile()), rules);
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  const QFontMetrics metrics(list->font());
  // Each row: the row, whether its second cell is cut at the designed width.
  const struct {
    int row;
    bool cut;
  } kCases[] = {{1, false}, {0, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.row);
    const QModelIndex cell = list->model()->index(c.row, 1);
    const QString whole = cell.data().toString();
    const QRect rect = list->visualRect(cell);
    EXPECT_EQ(c.cut, metrics.horizontalAdvance(whole) > rect.width()) << "the case no longer cuts as it should";
    QHelpEvent help(QEvent::ToolTip, rect.center(), list->viewport()->mapToGlobal(rect.center()));
    QApplication::sendEvent(list->viewport(), &help);
    if (c.cut) {
      EXPECT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(whole, QToolTip::text());
    } else {
      EXPECT_NE(whole, QToolTip::text()) << "a text seen whole needs no tip";
    }
  }
  QToolTip::hideText();
}

TEST_F(MainFrmTest, EachRowTellsAScreenReaderItsTitleRepeatAndNextMoment) {
  WriteThree();
  Show();
  QAbstractItemModel* shown = Find<QTableView>("ListView1")->model();
  for (int column = 0; column < 2; ++column)
    EXPECT_EQ(QString("乙，每天提醒（2003-06-01 10:00:00）"), shown->index(1, column).data(Qt::AccessibleTextRole));
}

TEST_F(MainFrmTest, TheTrayIconNamesTheNextReminderAsItChanges) {
  Show();
  auto* tray = Find<QSystemTrayIcon>("TrayIcon1");
  EXPECT_EQ(QString("Koravel"), tray->toolTip()) << "nothing to ring";
  WriteThree();
  Frm->Logic().FileMayHaveChanged();
  Frm->Timer1Timer();
  EXPECT_EQ(QString("下一个提醒：乙，今天 10:00:00"), tray->toolTip());
  // 乙 rings and moves on to tomorrow.
  Clock.Set(Moment("2003-06-01 10:00:00.020"));
  Frm->Timer1Timer();
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(QString("下一个提醒：乙，明天 10:00:00"), tray->toolTip());
  // Deleted: the next is another.
  Find<QTableView>("ListView1")->selectRow(1);
  Fakes.Menus.Choice = Find<QAction>("N5");
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  EXPECT_EQ(QString("下一个提醒：甲，2003-06-10 07:00:00"), tray->toolTip());
}

// A one-time reminder that rang used to show a moment a hundred years on.
TEST_F(MainFrmTest, AOneTimeReminderThatRangShowsWhenItRangGreyedAndTheFileKeepsIt) {
  WriteFile({MakeRecord(Gbk("交房租"), rmOnce, "0601100000", "2003-06-01 10:00:00"),
             MakeRecord(Gbk("早响"), rmOnce, "0501080000", "2103-05-01 08:00:00"),
             MakeRecord(Gbk("远"), rmOnce, "0601120000", "2004-06-01 12:00:00")});
  Show();
  const QByteArray before = ReadAll(Dir.DataFile());
  EXPECT_EQ(QString("已提醒（2003-05-01 08:00:00）"), Cell(1, 1));
  EXPECT_EQ(QString("仅此一次（2004-06-01 12:00:00）"), Cell(2, 1));
  auto* model = Find<TReminderListModel>("ListModel");
  EXPECT_TRUE(model->data(model->index(1, 0), Qt::ForegroundRole).isValid()) << "greyed";
  EXPECT_FALSE(model->data(model->index(2, 0), Qt::ForegroundRole).isValid());
  EXPECT_EQ(before, ReadAll(Dir.DataFile()));
  // The first rings: the file holds what the old program writes, the row says when it rang.
  Clock.Set(Moment("2003-06-01 10:00:00.020"));
  Frm->Timer1Timer();
  EXPECT_EQ(QString("2103-06-01 10:00:00"), Text(RecordAt(ReadAll(Dir.DataFile()), 0).NextTime));
  EXPECT_EQ(QString("已提醒（2003-06-01 10:00:00）"), Cell(0, 1));
}

TEST_F(MainFrmTest, ClearingTheRungRemovesThemAllThroughTheArchiveWhenChosen) {
  const std::vector<TReminderRecord> records = {MakeRecord(Gbk("甲"), rmOnce, "0501080000", "2103-05-01 08:00:00"),
                                                MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
                                                MakeRecord(Gbk("丙"), rmOnce, "0502080000", "2103-05-02 08:00:00")};
  // Each row: what the delete menu answers, whether the archive holds them.
  const struct {
    const char* choice;
    bool archived;
  } kCases[] = {{"mnuToLog", true}, {"N5", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.choice);
    WriteFile(records);
    QFile::remove(Dir.Archive());
    Boxes.Shown.clear();
    Show();
    auto* clear = Find<QAction>("mnuClearRung");
    emit Find<QMenu>("PopupMenu1")->aboutToShow();
    EXPECT_TRUE(clear->isEnabled());
    Fakes.Menus.Choice = Find<QAction>(c.choice);
    clear->trigger();
    ASSERT_EQ(1u, Boxes.Shown.size());
    EXPECT_EQ(
        QString(c.archived ? "确实要将 2 条已提醒的记事条删除到备忘录中吗?" : "确实要将 2 条已提醒的记事条直接删除吗?"),
        Boxes.Shown[0].Text);
    EXPECT_EQ(QStringList({"乙"}), Titles(ReadAll(Dir.DataFile())));
    EXPECT_EQ(MakeDataFile({records[1]}), ReadAll(Dir.DataFile()));
    EXPECT_EQ(1, Find<TReminderListModel>("ListModel")->rowCount());
    const QByteArray archive = QFile::exists(Dir.Archive()) ? ReadAll(Dir.Archive()) : QByteArray();
    EXPECT_EQ(c.archived, archive.contains(Gbk("甲")) && archive.contains(Gbk("丙")));
    emit Find<QMenu>("PopupMenu1")->aboutToShow();
    EXPECT_FALSE(clear->isEnabled()) << "none left";
    Frm.reset();
  }
}

TEST_F(MainFrmTest, UndoBringsTheLastDeletedReminderBackAtItsPlace) {
  WriteThree();
  const QByteArray three = ReadAll(Dir.DataFile());
  TMainFrm& frm = Show();
  auto* undo = Find<QAction>("mnuUndo");
  EXPECT_EQ(QKeySequence(QKeySequence::Undo), undo->shortcut());
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_TRUE(frm.actions().contains(undo)) << "Ctrl+Z works with the menu closed";
  ClickColumnHead(0);  // sorted: the place is the file's, not the row's
  QTableView* list = Find<QTableView>("ListView1");
  list->selectRow(int(ShownTitles().indexOf("乙")));
  Fakes.Menus.Choice = Find<QAction>("mnuToLog");
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  ASSERT_EQ(QStringList({"甲", "丙"}), Titles(ReadAll(Dir.DataFile())));
  EXPECT_TRUE(undo->isEnabled());

  QApplication::setActiveWindow(&frm);
  QTest::keyClick(&frm, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(three, ReadAll(Dir.DataFile())) << "byte for byte where it was";
  ASSERT_TRUE(list->selectionModel()->hasSelection());
  EXPECT_EQ(QString("乙"), list->selectionModel()->selectedRows().first().data().toString());
  EXPECT_FALSE(undo->isEnabled());
  undo->trigger();
  EXPECT_EQ(three, ReadAll(Dir.DataFile())) << "only the last deletion comes back";
}

TEST_F(MainFrmTest, UndoMovesOnAReminderWhoseMomentPassedMeanwhile) {
  WriteThree();
  Show();
  Find<QTableView>("ListView1")->selectRow(1);  // 乙, daily at 10:00
  Fakes.Menus.Choice = Find<QAction>("N5");
  QTest::mouseClick(Find<QToolButton>("sbtnDelete"), Qt::LeftButton);
  Clock.Set(Moment("2003-06-01 11:00:00"));
  Find<QAction>("mnuUndo")->trigger();
  const QByteArray file = ReadAll(Dir.DataFile());
  EXPECT_EQ(QStringList({"甲", "乙", "丙"}), Titles(file));
  EXPECT_EQ(QString("2003-06-02 10:00:00"), Text(RecordAt(file, 1).NextTime));
}

TEST_F(MainFrmTest, TheWindowGrowsTheListTakesTheRoomAndTheSizeIsKept) {
  WriteThree();
  TMainFrm& frm = Show();
  frm.close();
  EXPECT_FALSE(QFile::exists(Dir.Dir().SettingsPath())) << "the designed size needs no setting";

  Show();
  Frm->resize(600, 400);
  QTableView* list = Find<QTableView>("ListView1");
  EXPECT_EQ(QRect(2, 14, 330 + 167, 166 + 209), list->geometry());
  EXPECT_EQ(QRect(4, 3, 425 + 167, 182 + 209), Find<QGroupBox>("GroupBox1")->geometry());
  // The buttons keep to the right edge, the pane's toggle to the bottom.
  EXPECT_EQ(QPoint(336 + 167, 18), Find<QToolButton>("sbtnAdd")->pos());
  EXPECT_EQ(QPoint(336 + 167, 153 + 209), Find<QToolButton>("sbtnCon")->pos());
  EXPECT_GE(list->columnWidth(0), 128 + 167) << "the title column takes the width";
  // The pane opens below the list, the window growing by its height.
  QTest::mouseClick(Find<QToolButton>("sbtnCon"), Qt::LeftButton);
  EXPECT_EQ(480, Frm->height());
  EXPECT_EQ(QRect(5, 194 + 209, 425 + 167, 74), Find<QGroupBox>("GroupBox2")->geometry());
  EXPECT_LE(Find<QGroupBox>("GroupBox2")->geometry().bottom(), Frm->height());
  Frm->close();
  const TSettings saved = TSettingsStore(Dir.Dir().SettingsPath()).Values();
  EXPECT_EQ(600, saved.WindowWidth);
  EXPECT_EQ(400, saved.WindowHeight) << "kept with the pane closed";

  Frm.reset();
  Show();
  EXPECT_EQ(QSize(600, 400), Frm->size());
  EXPECT_EQ(QSize(433, 191), Frm->minimumSize());
}

// The texts of a column as the view shows them, row by row.
QStringList ColumnTexts(const QTableView* view, int column) {
  QStringList texts;
  for (int row = 0; row < view->model()->rowCount(); ++row)
    texts << view->model()->index(row, column).data().toString();
  return texts;
}

TEST_F(MainFrmTest, TheTimeLeftColumnIsOffUntilTurnedOnWidensTheWindowAndIsKept) {
  WriteThree();  // 甲 06-10 07:00, 乙 06-01 10:00, 丙 06-10 09:00; now 09:59:58.500
  TMainFrm& frm = Show();
  QTableView* list = Find<QTableView>("ListView1");
  auto* action = Find<QAction>("mnuTimeLeft");
  EXPECT_TRUE(list->isColumnHidden(2));
  EXPECT_TRUE(action->isCheckable());
  EXPECT_FALSE(action->isChecked());
  EXPECT_FALSE(action->isVisible()) << "the tray's menu has none";
  // Offered over the column heads and over the list.
  emit list->horizontalHeader()->customContextMenuRequested(QPoint(20, 5));
  auto* heads = Find<QMenu>("HeaderMenu");
  ASSERT_TRUE(heads->isVisible());
  EXPECT_EQ(QList<QAction*>({action}), heads->actions());
  EXPECT_TRUE(action->isVisible());
  heads->hide();
  EXPECT_FALSE(action->isVisible());
  emit list->customContextMenuRequested(QPoint(100, 150));
  ASSERT_TRUE(Find<QMenu>("PopupMenu1")->isVisible());
  EXPECT_TRUE(action->isVisible());
  Find<QMenu>("PopupMenu1")->hide();

  const int width = frm.width();
  action->trigger();
  EXPECT_TRUE(action->isChecked());
  ASSERT_FALSE(list->isColumnHidden(2));
  EXPECT_EQ(QString("还有"), list->model()->headerData(2, Qt::Horizontal).toString());
  EXPECT_EQ(QStringList({"8 天 21 小时", "不到 1 分", "8 天 23 小时"}), ColumnTexts(list, 2));
  // The window grew by the column; the others kept what they had.
  EXPECT_EQ(width + list->columnWidth(2), frm.width());
  EXPECT_EQ(128, list->columnWidth(0));
  EXPECT_EQ(198, list->columnWidth(1));
  for (int row = 0; row < 3; ++row)
    EXPECT_LE(list->sizeHintForIndex(list->model()->index(row, 2)).width(), list->columnWidth(2));
  EXPECT_TRUE(TSettingsStore(Dir.Dir().SettingsPath()).Values().ListShowTimeLeft);

  // The next start shows it, in the window as wide as it was.
  frm.close();
  Frm.reset();
  Show();
  list = Find<QTableView>("ListView1");
  EXPECT_FALSE(list->isColumnHidden(2));
  EXPECT_TRUE(Find<QAction>("mnuTimeLeft")->isChecked());
  EXPECT_EQ(width + list->columnWidth(2), Frm->width());
  EXPECT_EQ(128, list->columnWidth(0));

  // Off: the window gives the room back.
  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_TRUE(list->isColumnHidden(2));
  EXPECT_EQ(width, Frm->width());
  EXPECT_EQ(128, list->columnWidth(0));
  EXPECT_FALSE(TSettingsStore(Dir.Dir().SettingsPath()).Values().ListShowTimeLeft);
}

TEST_F(MainFrmTest, WhereTheScreenHasNoRoomTheColumnsShareTheWindow) {
  WriteThree();
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  const QRect area = Frm->screen()->availableGeometry();
  const int frame = Frm->windowHandle()->frameGeometry().width() - Frm->width();
  // Room for 20 pixels more, the window at the screen's right edge.
  const int narrow = area.width() - frame - 20;
  Frm->resize(narrow, Frm->height());
  Frm->move(area.right() - (narrow + frame) + 1, Frm->y());
  ASSERT_EQ(narrow, Frm->width());
  Find<QAction>("mnuTimeLeft")->trigger();
  ASSERT_FALSE(list->isColumnHidden(2));
  EXPECT_EQ(narrow + 20, Frm->width()) << "as far as the screen goes";
  EXPECT_TRUE(area.contains(Frm->windowHandle()->frameGeometry())) << "moved in from the edge";
  EXPECT_LE(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_EQ(narrow, Frm->width()) << "what it took, given back";

  // At the designed width with no room at all, the title and the second
  // column give up what the time left takes.
  Frm->resize(433, Frm->height());
  Frm->setMaximumWidth(433);
  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_EQ(433, Frm->width());
  EXPECT_GE(list->columnWidth(0), TMainFrm::kMinTitleColumnWidth);
  EXPECT_LE(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2), list->viewport()->width());
}

// Sorted by the time left, the rows go as by the moment it counts to.
TEST_F(MainFrmTest, SortingByTheTimeLeftGoesByTheNextMoment) {
  WriteFile({MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00"),
             MakeRecord(Gbk("响过"), rmOnce, "0501080000", "2103-05-01 08:00:00"),
             MakeRecord(Gbk("乙"), rmDaily, "0601100000", "2003-06-01 10:00:00"),
             MakeRecord(Gbk("丙"), rmDaily, "0610090000", "2003-06-10 09:00:00")});
  Show();
  QTableView* list = Find<QTableView>("ListView1");
  Find<QAction>("mnuTimeLeft")->trigger();
  ClickColumnHead(1);
  const QStringList byMoment = ShownTitles();
  ClickColumnHead(2);
  EXPECT_EQ(byMoment, ShownTitles());
  EXPECT_EQ(QStringList({"乙", "甲", "丙", "响过"}), ShownTitles()) << "the one that rang, a hundred years on, last";
  ClickColumnHead(2);
  EXPECT_EQ(QStringList({"响过", "丙", "甲", "乙"}), ShownTitles());
  TSettings saved = TSettingsStore(Dir.Dir().SettingsPath()).Values();
  EXPECT_EQ(2, saved.ListSortColumn);
  EXPECT_TRUE(saved.ListSortDescending);
  // Hidden, its order stays, told by the moment's head.
  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_EQ(QStringList({"响过", "丙", "甲", "乙"}), ShownTitles());
  EXPECT_EQ(1, list->horizontalHeader()->sortIndicatorSection());
  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_EQ(2, list->horizontalHeader()->sortIndicatorSection());
}

TEST_F(MainFrmTest, EachRowTellsAScreenReaderItsTimeLeftWhenTheColumnIsShown) {
  WriteFile({MakeRecord(Gbk("甲"), rmDaily, "0610070000", "2003-06-10 07:00:00"),
             MakeRecord(Gbk("响过"), rmOnce, "0501080000", "2103-05-01 08:00:00")});
  Show();
  QAbstractItemModel* shown = Find<QTableView>("ListView1")->model();
  EXPECT_EQ(QString("甲，每天提醒（2003-06-10 07:00:00）"), shown->index(0, 0).data(Qt::AccessibleTextRole));
  Find<QAction>("mnuTimeLeft")->trigger();
  for (int column = 0; column < 3; ++column) {
    EXPECT_EQ(QString("甲，每天提醒（2003-06-10 07:00:00），还有 8 天 21 小时"),
              shown->index(0, column).data(Qt::AccessibleTextRole));
    EXPECT_EQ(QString("响过，已提醒（2003-05-01 08:00:00）"), shown->index(1, column).data(Qt::AccessibleTextRole));
  }
}

// Counts the paintings of a part of a widget.
class TPaintCounter : public QObject {
 public:
  TPaintCounter(QWidget* widget, QRect part) : FPart(part) { widget->installEventFilter(this); }
  int Count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().intersects(FPart)) ++Count;
    return QObject::eventFilter(watched, event);
  }

 private:
  QRect FPart;
};

// The column counts whole minutes. It is redrawn at each turn of a minute by
// the tick's own look once a minute, moved onto the turn, and only while the
// window is on the screen: the program wakes no more often for it.
TEST_F(MainFrmTest, TheTimeLeftIsRedrawnAtEachTurnOfAMinuteOnlyWhileOnTheScreen) {
  WriteFile({MakeRecord(Gbk("周报"), rmWeekly, "0610070000", "2003-06-10 07:00:00")});
  Fakes.Tray.IsAvailable = true;
  TMainFrm& frm = Show();
  QTableView* list = Find<QTableView>("ListView1");
  frm.Timer1Timer();
  EXPECT_NEAR(Moment("2003-06-01 10:00:58.500"), Fakes.Timer.ArmedAt, 1e-9) << "off: a minute from now";

  Find<QAction>("mnuTimeLeft")->trigger();
  EXPECT_NEAR(Moment("2003-06-01 10:00:00.001"), Fakes.Timer.ArmedAt, 1e-9) << "on: the turn of the minute";
  QCoreApplication::processEvents();
  const QRect column(list->columnViewportPosition(2), 0, list->columnWidth(2), list->viewport()->height());
  TPaintCounter paints(list->viewport(), column);
  EXPECT_EQ(QStringList({"8 天 21 小时"}), ColumnTexts(list, 2));
  Clock.Set(Moment("2003-06-01 10:00:00.001"));
  frm.Timer1Timer();
  QCoreApplication::processEvents();
  EXPECT_GE(paints.Count, 1) << "redrawn at the turn";
  EXPECT_EQ(QStringList({"8 天 20 小时"}), ColumnTexts(list, 2));
  EXPECT_NEAR(Moment("2003-06-01 10:01:00.001"), Fakes.Timer.ArmedAt, 1e-9);

  // Into the notification area: off the screen, a minute from now. (Looked
  // at at once: the window's size, written beside the data file, wakes the
  // tick at the next second once the folder's watch says so.)
  Clock.Set(Moment("2003-06-01 10:00:20"));
  frm.close();
  ASSERT_FALSE(frm.isVisible());
  EXPECT_NEAR(Moment("2003-06-01 10:01:20"), Fakes.Timer.ArmedAt, 1e-9);
  // Back on the screen: counting again from the next turn.
  frm.RestoreFromTray();
  EXPECT_NEAR(Moment("2003-06-01 10:01:00.001"), Fakes.Timer.ArmedAt, 1e-9);
  // Minimised: as off the screen.
  frm.showMinimized();
  EXPECT_NEAR(Moment("2003-06-01 10:01:20"), Fakes.Timer.ArmedAt, 1e-9);
}

}  // namespace
