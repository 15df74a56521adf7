// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window: the reminder list, the content pane, the buttons and
// menus, the tray icon and the one-second alarm timer. The work behind them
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

class QGroupBox;
class QMenu;
class QAction;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

class TMainFrm : public QWidget {
  Q_OBJECT

 public:
  // Outer heights of the window with the content pane closed and open.
  static constexpr int kClosedHeight = 218;
  static constexpr int kOpenHeight = 298;
  // Title bar and frame of the designed window: 218 outer, 191 client.
  static constexpr int kDesignedFrame = 27;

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
  // Where DeleteMenu opens for the window's present place.
  QPoint DeleteMenuPoint() const;

  // Handlers, public so that tests drive them as the events would.
  void FormShow();
  void Timer1Timer();
  void sbtnAddClick();
  void sbtnEditClick();
  void sbtnDeleteMouseUp();
  void sbtnAboutClick();
  void sbtnConClick();
  void ListView1DblClick();
  void ListView1KeyDown(int key);
  void ListView1SelectItem();
  void mnuToLogClick();
  void N5Click();
  void N3Click();
  void N6Click();
  // Opens the popups of the snoozes whose moment has come.
  void RingSnoozes();

 signals:
  // The window was closed: the program ends.
  void Closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QGroupBox* GroupBox1;
  QTableView* ListView1;
  TReminderListModel* ListModel;  // what ListView1 shows
  QToolButton* sbtnAdd;
  QGroupBox* GroupBox2;
  QPlainTextEdit* Memo1;
  QToolButton* sbtnEdit;
  QToolButton* sbtnDelete;
  QToolButton* sbtnCon;
  QSystemTrayIcon* TrayIcon1;
  QTimer* Timer1;
  QMenu* PopupMenu1;
  QAction* N1;
  QAction* N6;  // 设置
  QAction* N2;
  QAction* N4;
  QAction* N3;
  QToolButton* sbtnAbout;
  QMenu* DeleteMenu;
  QAction* mnuToLog;
  QAction* N5;

  TMainFrm(TDataDir dir, const TClock& clock, const TDesktop& desktop, TSettingsStore* settings, TSnoozeList* snoozes);
  void FormCreate();
  void BuildControls();
  void BuildMenus();
  void SetOuterHeight(int height);
  void ScheduleTick();

  const TClock& FClock;
  TDataDir FDir;
  TDesktop FDesktop;
  std::unique_ptr<TSettingsStore> FOwnSettings;  // when none was handed in
  std::unique_ptr<TSnoozeList> FOwnSnoozes;
  TSettingsStore& FSettings;
  TSnoozeList& FSnoozes;
  std::unique_ptr<TListViewRows> FRows;
  std::unique_ptr<TMainLogic> FLogic;
  bool FShown = false;
  bool FTimerOn = false;
};
