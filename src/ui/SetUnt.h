// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings dialog ("设置", from PopupMenu1): the alarm sound (on or off,
// the chime or a WAV file of the person's own, with "试听" to hear it), whether
// it plays once or until the popups are closed, the default snooze, and the
// two desktop settings (start with the session, desktop notifications). The
// opener creates it for one modal showing. "确定" writes the settings file;
// "取消" leaves it alone.

#include <QDialog>

#include "store/settings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TAlarmSound;
class TFilePicker;

class TSetFrm : public QDialog {
  Q_OBJECT

 public:
  TSetFrm(QWidget* owner, TSettingsStore& settings, TAlarmSound& sound, TFilePicker& files);
  ~TSetFrm() override;

  // The settings as the dialog's controls hold them.
  TSettings Gathered() const;

  // Handlers, public so that tests drive them as clicks would.
  void chkSoundClick();
  void rbSourceClick();
  void btnBrowseClick();
  void btnPlayClick();
  // Raises when the file cannot be written; the dialog then stays open.
  void btnOKClick();
  void btnCancelClick();

 protected:
  void done(int result) override;

 private:
  // The controls; tests find them by these object names.
  QGroupBox* GroupBox1;
  QCheckBox* chkSound;
  QRadioButton* rbChime;
  QRadioButton* rbFile;
  QLineEdit* edtFile;
  QPushButton* btnBrowse;
  QPushButton* btnPlay;
  QRadioButton* rbOnce;
  QRadioButton* rbRepeat;
  QGroupBox* GroupBox2;
  QLabel* Label1;
  QComboBox* cbSnooze;
  QGroupBox* GroupBox3;
  QCheckBox* chkAutostart;
  QCheckBox* chkNotify;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void CreateControls();
  void ShowValues(const TSettings& values);
  void UpdateEnabled();

  TSettingsStore& FSettings;
  TAlarmSound& FSound;
  TFilePicker& FFiles;
  bool FPreviewing = false;
};
