// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the reminder list, the content pane, the buttons and
// menus, the tray icon and the alarm timer. The work behind them
// lives in TMainLogic; this form gathers what its widgets hold and shows the
// results.

#include <QTableView>
#include <QWidget>
#include <memory>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/mainlogic.h"
#include "schedule/snoozes.h"
#include "store/settings.h"
#include "ui/desktop.h"
#include "ui/reminderlist.h"

class QFileSystemWatcher;
class QGroupBox;
class QMenu;
class QAction;
class QDialog;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

class TSyncScheduler;

class TMainFrm : public QWidget {
  Q_OBJECT

 public:
  // Outer heights of the window with the content pane closed and open.
  static constexpr int kClosedHeight = 218;
  static constexpr int kOpenHeight = 298;
  // Title bar and frame of the designed window: 218 outer, 191 client.
  static constexpr int kDesignedFrame = 27;
  // The list's columns as designed; the first never narrower than the last.
  static constexpr int kTitleColumnWidth = 128;
  static constexpr int kModeColumnWidth = 198;
  static constexpr int kMinTitleColumnWidth = 64;
  // The client width as designed; the window may grow from there.
  static constexpr int kDesignedWidth = 433;

  // settings and snoozes are shared with the popups (desktop.Alarms), which
  // file the snoozes the person asks for.
  TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop, TSettingsStore& settings, TSnoozeList& snoozes);
  // The same with settings and snoozes of its own, read from dir.
  TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop);
  ~TMainFrm() override;

  TMainLogic& Logic() { return *FLogic; }
  TSettingsStore& Settings() { return FSettings; }
  // The snoozes; NextDue() is when the next one rings.
  TSnoozeList& Snoozes() { return FSnoozes; }
  // Brings the window back from the notification area or from behind others.
  void RestoreFromTray();
  // Starts with only the tray icon showing (minimised where there is no
  // notification area); the reminders load and the timer runs all the same.
  void StartMinimized();
  // The sync the settings dialog shows and starts ("同步"); none: no group.
  void SetSync(TSyncScheduler* sync) { FSync = sync; }
  // Where DeleteMenu opens for the window's present place.
  QPoint DeleteMenuPoint() const;

  // Handlers, public so that tests drive them as the events would.
  void FormShow();
  void Timer1Timer();
  void sbtnAddClick();
  void sbtnEditClick();
  void sbtnDeleteMouseUp();
  // 删除 from the keyboard or the list's menu: the delete menu opens at the row.
  void DeleteAtRow();
  // "撤销删除" (Ctrl+Z): the last deleted reminder back at its place.
  void mnuUndoClick();
  // "清除已提醒": every one-time reminder that has rung goes, through the
  // archive when the person picks 删到备忘.
  void mnuClearRungClick();
  void sbtnAboutClick();
  void sbtnConClick();
  void ListView1DblClick();
  void ListView1KeyDown(int key);
  void ListView1SelectItem();
  // A click on a column head: sorted by it, or the other way round when it
  // already is; the choice is kept in the settings.
  void ListView1ColumnClick(int column);
  // "显示剩余时间": the list's third column "还有" on or off, kept in the
  // settings; the window widens by the column while the screen has room.
  void mnuTimeLeftClick(bool shown);
  void mnuToLogClick();
  void N5Click();
  void N3Click();
  // The window "错过的提醒" for what the start-up catch-up moved on; nothing
  // when it moved nothing on.
  void ShowMissed();
  void N6Click();
  // 导出… and 导入…: all reminders to an iCalendar file, and reminders from one.
  void mnuExportClick();
  void mnuImportClick();
  // Opens the popups of the snoozes whose moment has come.
  void RingSnoozes();

 signals:
  // The window was closed: the program ends.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QGroupBox* GroupBox1;
  QTableView* ListView1;
  TReminderListModel* ListModel;    // the records, in the file's order
  QSortFilterProxyModel* ListSort;  // what ListView1 shows: ListModel sorted
  QToolButton* sbtnAdd;
  QGroupBox* GroupBox2;
  QPlainTextEdit* Memo1;
  QToolButton* sbtnEdit;
  QToolButton* sbtnDelete;
  QToolButton* sbtnCon;
  QSystemTrayIcon* TrayIcon1;
  TWakeTimer& Timer1;  // the desktop's; it wakes the tick when something can happen
  QMenu* PopupMenu1;
  QAction* mnuShow;
  QAction* mnuEdit;       // 修改, over a row of the list only
  QAction* mnuDelete;     // 删除, over a row of the list only
  QAction* mnuUndo;       // 撤销删除
  QAction* mnuClearRung;  // 清除已提醒
  QAction* N1;
  QAction* N6;           // 设置
  QAction* mnuTimeLeft;  // 显示剩余时间, over the list and its column heads
  QAction* mnuExport;    // 导出…
  QAction* mnuImport;    // 导入…
  QAction* N2;
  QAction* N4;
  QAction* N3;
  QToolButton* sbtnAbout;
  QMenu* HeaderMenu;  // the column heads' menu
  QMenu* DeleteMenu;
  QAction* mnuToLog;
  QAction* N5;

  TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop, TSettingsStore* settings, TSnoozeList* snoozes);
  void FormCreate();
  void BuildControls();
  void BuildMenus();
  void SetOuterHeight(int height);
  bool PaneOpen() const;
  // Lays the controls out for the present size: the list takes what the
  // window has beyond its designed size.
  void PlaceControls();
  // Keeps the window's size, pane closed, in the settings when it changed.
  void SaveWindowSize();
  void FitModeColumn();
  // As wide as the column "还有"'s longest text and its head.
  int TimeLeftColumnWidth() const;
  bool TimeLeftShown() const;
  // The column "还有" is on the screen: it is redrawn at each turn of a minute.
  bool TimeLeftCounting() const;
  void WidenForTimeLeft(bool shown);
  void ApplySort();
  // The delete menu at a point; then what was picked.
  void OpenDeleteMenu(const QPoint& at);
  // Where the selected row's bottom left corner is on the screen.
  QPoint SelectedRowPoint() const;
  // PopupMenu1 over the list, at a point on the screen.
  void OpenListMenu(const QPoint& at);
  // The tray icon's tooltip names what rings next.
  void ShowNextReminder();
  // Shows a dialog of ours modally; minimising it takes this window down too.
  void ExecModal(QDialog& dialog);
  // The open modal window, if any, back from minimised and in front.
  void RaiseModalWindow();
  // The data file, the clock, the snoozes or the list may have changed:
  // while the timer runs, arms Timer1 for when the tick next has work.
  void ScheduleMayHaveMoved();
  // Another program, or one of our own operations, changed the data file.
  void WatchDataFile();
  void DataFileChanged();
  // The first show's work, once: load the list, start the timer.
  void StartUp();
  void HideToTray();
  void ApplyColors();

  const TClock& FClock;
  TDataDir FDir;
  TDesktop FDesktop;
  std::unique_ptr<TSettingsStore> FOwnSettings;  // when none was handed in
  std::unique_ptr<TSnoozeList> FOwnSnoozes;
  TSettingsStore& FSettings;
  TSyncScheduler* FSync = nullptr;
  TSnoozeList& FSnoozes;
  std::unique_ptr<TListViewRows> FRows;
  std::unique_ptr<TMainLogic> FLogic;
  QFileSystemWatcher* FWatcher = nullptr;
  TDateTime FStartedAt = 0;  // the clock just after the start-up catch-up
  bool FStarted = false;
  bool FDeletePressed = false;  // a mouse button went down on sbtnDelete
  bool FTimerOn = false;
  int FWidenedForTimeLeft = -1;  // how much turning the column on widened the window; -1: it did not
  bool FQuitting = false;        // "退出": closing ends the program, tray or not
};
