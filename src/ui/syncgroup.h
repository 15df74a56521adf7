// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The group "同步" of the settings dialog: the server's address, the user
// and password, the calendar (found on the server with "查找", or typed),
// how often, "立即同步" (which reads "停止同步" while one runs) and the status line of the last sync. A certificate
// the system does not trust is named by its SHA-256 fingerprint, with a
// button to trust it for this server. The password goes to the desktop's key
// store, never into Koravel.ini.

#include <QGroupBox>

#include "sync/account.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TMessageBoxes;
class TSyncScheduler;

class TSyncGroup : public QGroupBox {
  Q_OBJECT

 public:
  static constexpr int kHeight = 182;

  TSyncGroup(QWidget* parent, TSyncScheduler& scheduler, const QString& iniPath, TMessageBoxes& boxes);

  // The settings as the fields hold them.
  TSyncSettings Gathered() const;
  // Writes [Sync] and a password typed in; true when something changed.
  // Raises the platform's file error when the file cannot be written.
  bool Save();

  void btnSyncNowClick();
  void btnFindClick();
  void btnTrustClick();

 private:
  void ShowStatus();
  void ShowSyncButton();

  TSyncScheduler& FScheduler;
  QString FIniPath;
  TMessageBoxes& FBoxes;
  TSyncSettings FLoaded;
  QLineEdit* edtSyncUrl;
  QLineEdit* edtSyncUser;
  QLineEdit* edtSyncPassword;
  QComboBox* cbSyncCalendar;
  QPushButton* btnFindCalendars;
  QSpinBox* spSyncInterval;
  QPushButton* btnSyncNow;
  QLabel* lblSyncStatus;
  QPushButton* btnTrust;
};
