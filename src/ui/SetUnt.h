// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The settings dialog ("设置", from PopupMenu1): the alarm sound (on or off,
// the chime or a WAV file of the person's own, with "试听" to hear it), whether
// it plays once or over and over, for how long, and how often it rings again
// after that while a popup is open; the default snooze, and the two desktop
// settings (start with the session, desktop notifications), the interface's
// language (at the next start), and the sync
// with a calendar server (ui/syncgroup.h). The opener
// creates it for one modal showing. "确定" writes the settings file; "取消"
// leaves it alone.
//
// A sound file is looked at when it is chosen, heard and kept: one the
// player cannot play is refused with a box saying why; one it can play only
// once converted (24-bit, floating point, ...) is converted to 16-bit PCM,
// into kConvertedSound in the data folder when it is kept.

#include <QDialog>
#include <memory>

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
class TMessageBoxes;
class QTemporaryDir;
class TSyncGroup;
class TSyncScheduler;

class TSetFrm : public QDialog {
  Q_OBJECT

 public:
  // The converted copy of the person's sound, beside the settings file.
  static constexpr const char* kConvertedSound = "Koravel-sound.wav";

  // With a sync scheduler the dialog also has the group "同步".
  TSetFrm(QWidget* owner, TSettingsStore& settings, TAlarmSound& sound, TFilePicker& files, TMessageBoxes& boxes,
          TSyncScheduler* sync = nullptr);
  ~TSetFrm() override;

  // The settings as the dialog's controls hold them.
  TSettings Gathered() const;

  // Handlers, public so that tests drive them as clicks would.
  void chkSoundClick();
  void rbSourceClick();
  void rbRepeatClick();
  void btnBrowseClick();
  void btnPlayClick();
  // Raises when the file cannot be written; the dialog then stays open.
  void btnOKClick();
  void btnCancelClick();

 protected:
  void done(int result) override;

 private:
  // The controls; tests find them by these object names.
  QGroupBox* gbSound;
  QCheckBox* chkSound;
  QRadioButton* rbChime;
  QRadioButton* rbFile;
  QLineEdit* edtFile;
  QPushButton* btnBrowse;
  QPushButton* btnPlay;
  QRadioButton* rbOnce;
  QRadioButton* rbRepeat;
  QComboBox* cbRingTime;
  QLabel* lblReRing;
  QComboBox* cbReRing;
  QGroupBox* gbSnooze;
  QLabel* lblSnooze;
  QComboBox* cbSnooze;
  QGroupBox* gbDesktop;
  QCheckBox* chkAutostart;
  QCheckBox* chkNotify;
  QGroupBox* gbLanguage;
  QComboBox* cbLanguage;
  QLabel* lblLanguageNote;
  TSyncGroup* gbSync = nullptr;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void CreateControls(TSyncScheduler* sync);
  void ShowValues(const TSettings& values);
  void UpdateEnabled();
  // The file to play for the chosen one, converted into folder when it must
  // be; empty, after a box saying why, when it cannot be played.
  QString PlayableFile(const QString& chosen, const QString& folder);
  void Refuse(const QString& file, const QString& problem);

  TSettingsStore& FSettings;
  TAlarmSound& FSound;
  TFilePicker& FFiles;
  TMessageBoxes& FBoxes;
  bool FPreviewing = false;
  // Where a converted sound is put to be heard before it is kept.
  std::unique_ptr<QTemporaryDir> FPreviewDir;
};
