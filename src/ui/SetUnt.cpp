// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetUnt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "platform/filestream.h"
#include "schedule/alarmview.h"
#include "store/soundfile.h"
#include "ui/ArlamUnt.h"
#include "ui/alarmpopups.h"
#include "ui/application.h"
#include "ui/controls.h"
#include "ui/desktop.h"
#include "ui/placement.h"
#include "ui/syncgroup.h"

namespace {

// A free function has no tr(), so translate() is given the "TSetFrm" context to share the dialog's
// translations. kRingUntilClosed becomes "直到提醒关闭"; every other value is a span.
QString RingTimeText(int minutes) {
  return minutes == TSettings::kRingUntilClosed ? QCoreApplication::translate("TSetFrm", "直到提醒关闭")
                                                : SnoozeSpanText(minutes);
}

// kNoReRing becomes "不再响"; any other value becomes "每 " plus the span.
QString ReRingText(int minutes) {
  return minutes == TSettings::kNoReRing ? QCoreApplication::translate("TSetFrm", "不再响")
                                         : QCoreApplication::translate("TSetFrm", "每 %1").arg(SnoozeSpanText(minutes));
}

// Selects the item of value, adding it when the list does not offer it (a
// value written into the file by hand stays choosable).
void SelectData(QComboBox* box, int value, const QString& text) {
  // Items are matched by their data in minutes. A value the list lacks, such as 7, is appended
  // with its own text and selected, so Gathered writes it back unchanged.
  int index = box->findData(value);
  if (index < 0) {
    box->addItem(text, value);
    index = box->count() - 1;
  }
  box->setCurrentIndex(index);
}

}  // namespace

// CreateControls must come before ShowValues, which fills the controls it makes.
TSetFrm::TSetFrm(QWidget* owner, TSettingsStore& settings, TAlarmSound& sound, TFilePicker& files, TMessageBoxes& boxes,
                 TSyncScheduler* sync)
    : QDialog(owner), FSettings(settings), FSound(sound), FFiles(files), FBoxes(boxes) {
  setObjectName(QStringLiteral("SetFrm"));
  setWindowTitle(tr("设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  // The sync group adds its height plus a gap of 6; without it the dialog is 360×412.
  const int syncHeight = sync ? TSyncGroup::kHeight + 6 : 0;
  setFixedSize(360, 412 + syncHeight);
  setFont(SongFont(12));
  CreateControls(sync);
  ShowValues(FSettings.Values());
  CentreOnScreen(this);
}

TSetFrm::~TSetFrm() = default;

void TSetFrm::CreateControls(TSyncScheduler* sync) {
  gbSound = new QGroupBox(tr("提醒声音"), this);
  gbSound->setObjectName(QStringLiteral("gbSound"));
  gbSound->setGeometry(8, 6, 344, 196);
  chkSound = NewControl<QCheckBox>(gbSound, "chkSound", QRect(12, 20, 200, 18));
  chkSound->setText(tr("提醒时播放声音"));
  rbChime = NewControl<QRadioButton>(gbSound, "rbChime", QRect(28, 44, 200, 18));
  rbChime->setText(tr("Koravel 铃声"));
  btnPlay = NewControl<QPushButton>(gbSound, "btnPlay", QRect(268, 42, 64, 22));
  btnPlay->setText(tr("试听"));
  rbFile = NewControl<QRadioButton>(gbSound, "rbFile", QRect(28, 68, 200, 18));
  rbFile->setText(tr("声音文件（WAV）："));
  edtFile = NewControl<QLineEdit>(gbSound, "edtFile", QRect(44, 90, 216, 20));
  edtFile->setReadOnly(true);
  btnBrowse = NewControl<QPushButton>(gbSound, "btnBrowse", QRect(268, 89, 64, 22));
  btnBrowse->setText(tr("浏览..."));
  rbOnce = NewControl<QRadioButton>(gbSound, "rbOnce", QRect(28, 118, 300, 18));
  rbOnce->setText(tr("只响一次"));
  rbRepeat = NewControl<QRadioButton>(gbSound, "rbRepeat", QRect(28, 142, 136, 18));
  rbRepeat->setText(tr("反复响铃，持续："));
  cbRingTime = NewControl<QComboBox>(gbSound, "cbRingTime", QRect(168, 140, 100, 22));
  // Each item carries its minutes as data; Gathered reads that data, not the index.
  for (const int minutes : {1, 5, 10, 30, TSettings::kRingUntilClosed})
    cbRingTime->addItem(RingTimeText(minutes), minutes);
  lblReRing = NewControl<QLabel>(gbSound, "lblReRing", QRect(44, 169, 120, 16));
  lblReRing->setText(tr("停止后再响："));
  cbReRing = NewControl<QComboBox>(gbSound, "cbReRing", QRect(168, 166, 100, 22));
  for (const int minutes : {TSettings::kNoReRing, 5, 10}) cbReRing->addItem(ReRingText(minutes), minutes);
  // All four radios share gbSound as parent, so two button groups make the sound source and the
  // repeat choice exclusive separately.
  auto* sources = new QButtonGroup(this);
  sources->addButton(rbChime);
  sources->addButton(rbFile);
  auto* repeats = new QButtonGroup(this);
  repeats->addButton(rbOnce);
  repeats->addButton(rbRepeat);

  gbSnooze = new QGroupBox(tr("稍后提醒"), this);
  gbSnooze->setObjectName(QStringLiteral("gbSnooze"));
  gbSnooze->setGeometry(8, 208, 344, 50);
  lblSnooze = NewControl<QLabel>(gbSnooze, "lblSnooze", QRect(12, 22, 150, 16));
  lblSnooze->setText(tr("单击“稍后提醒”推迟："));
  cbSnooze = NewControl<QComboBox>(gbSnooze, "cbSnooze", QRect(168, 19, 100, 22));
  // These are the same choices the popup offers.
  for (const int minutes : TAralmFrm::kSnoozeChoices) cbSnooze->addItem(SnoozeSpanText(minutes), minutes);

  gbDesktop = new QGroupBox(tr("桌面"), this);
  gbDesktop->setObjectName(QStringLiteral("gbDesktop"));
  gbDesktop->setGeometry(8, 264, 344, 50);
  chkAutostart = NewControl<QCheckBox>(gbDesktop, "chkAutostart", QRect(12, 22, 130, 18));
  chkAutostart->setText(tr("开机时启动"));
  chkNotify = NewControl<QCheckBox>(gbDesktop, "chkNotify", QRect(150, 22, 190, 18));
  chkNotify->setText(tr("同时显示桌面通知"));

  gbLanguage = new QGroupBox(tr("界面语言"), this);
  gbLanguage->setObjectName(QStringLiteral("gbLanguage"));
  gbLanguage->setGeometry(8, 320, 344, 50);
  cbLanguage = NewControl<QComboBox>(gbLanguage, "cbLanguage", QRect(12, 19, 100, 22));
  // Each language is named in itself, whatever the interface speaks.
  cbLanguage->addItem(tr("跟随系统"), int(TInterfaceLanguage::System));
  cbLanguage->addItem(QStringLiteral("中文"), int(TInterfaceLanguage::Chinese));
  cbLanguage->addItem(QStringLiteral("English"), int(TInterfaceLanguage::English));
  lblLanguageNote = NewControl<QLabel>(gbLanguage, "lblLanguageNote", QRect(120, 22, 216, 16));
  lblLanguageNote->setText(tr("重新启动 Koravel 后生效"));

  // With sync the buttons move down by kHeight + 6, the same amount the constructor adds to the
  // height.
  int buttonsAt = 380;
  if (sync) {
    gbSync = new TSyncGroup(this, *sync, FSettings.Path(), FBoxes);
    gbSync->setGeometry(8, 376, 344, TSyncGroup::kHeight);
    buttonsAt += TSyncGroup::kHeight + 6;
  }
  btnOK = NewControl<QPushButton>(this, "btnOK", QRect(196, buttonsAt, 72, 24));
  btnOK->setText(tr("确定"));
  btnOK->setDefault(true);
  btnCancel = NewControl<QPushButton>(this, "btnCancel", QRect(280, buttonsAt, 72, 24));
  btnCancel->setText(tr("取消"));

  connect(chkSound, &QCheckBox::clicked, this, &TSetFrm::chkSoundClick);
  connect(rbChime, &QRadioButton::clicked, this, &TSetFrm::rbSourceClick);
  connect(rbFile, &QRadioButton::clicked, this, &TSetFrm::rbSourceClick);
  connect(rbOnce, &QRadioButton::clicked, this, &TSetFrm::rbRepeatClick);
  connect(rbRepeat, &QRadioButton::clicked, this, &TSetFrm::rbRepeatClick);
  // The ring time also decides whether re-ringing is possible, so a change to it recomputes the
  // enabled states.
  connect(cbRingTime, &QComboBox::currentIndexChanged, this, &TSetFrm::rbRepeatClick);
  connect(btnBrowse, &QPushButton::clicked, this, &TSetFrm::btnBrowseClick);
  connect(btnPlay, &QPushButton::clicked, this, &TSetFrm::btnPlayClick);
  connect(btnOK, &QPushButton::clicked, this, &TSetFrm::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &TSetFrm::btnCancelClick);
}

void TSetFrm::ShowValues(const TSettings& values) {
  chkSound->setChecked(values.SoundOn);
  edtFile->setText(values.SoundFile);
  (values.SoundFile.isEmpty() ? rbChime : rbFile)->setChecked(true);
  (values.Repeat == srOnce ? rbOnce : rbRepeat)->setChecked(true);
  SelectData(cbRingTime, values.RingMinutes, RingTimeText(values.RingMinutes));
  SelectData(cbReRing, values.ReRingMinutes, ReRingText(values.ReRingMinutes));
  SelectData(cbSnooze, values.SnoozeMinutes, SnoozeSpanText(values.SnoozeMinutes));
  chkAutostart->setChecked(values.Autostart);
  chkNotify->setChecked(values.DesktopNotifications);
  cbLanguage->setCurrentIndex(cbLanguage->findData(int(values.Language)));
  // setChecked emits no clicked signal, so the handlers did not run; the enabled states are set
  // here once all values are in.
  UpdateEnabled();
}

TSettings TSetFrm::Gathered() const {
  // Starting from the stored values keeps every field the dialog does not show as it was.
  TSettings values = FSettings.Values();
  values.SoundOn = chkSound->isChecked();
  // With the chime chosen, the file is stored empty even when edtFile still holds a path.
  values.SoundFile = rbFile->isChecked() ? edtFile->text() : QString();
  values.Repeat = rbOnce->isChecked() ? srOnce : srUntilClosed;
  values.RingMinutes = cbRingTime->currentData().toInt();
  values.ReRingMinutes = cbReRing->currentData().toInt();
  values.SnoozeMinutes = cbSnooze->currentData().toInt();
  values.Autostart = chkAutostart->isChecked();
  values.DesktopNotifications = chkNotify->isChecked();
  values.Language = TInterfaceLanguage(cbLanguage->currentData().toInt());
  return values;
}

void TSetFrm::UpdateEnabled() {
  const bool on = chkSound->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{rbChime, rbFile, btnPlay, rbOnce, rbRepeat, btnBrowse})
    control->setEnabled(on);
  edtFile->setEnabled(on && rbFile->isChecked());
  const bool repeats = on && rbRepeat->isChecked();
  cbRingTime->setEnabled(repeats);
  // Ringing again follows a ring that stops by itself.
  const bool again = repeats && cbRingTime->currentData().toInt() != TSettings::kRingUntilClosed;
  lblReRing->setEnabled(again);
  cbReRing->setEnabled(again);
}

void TSetFrm::chkSoundClick() {
  UpdateEnabled();
}

void TSetFrm::rbSourceClick() {
  UpdateEnabled();
}

void TSetFrm::rbRepeatClick() {
  UpdateEnabled();
}

void TSetFrm::Refuse(const QString& file, const QString& problem) {
  FBoxes.Show(tr("这个声音文件无法播放：\n%1\n\n%2。请另选一个 WAV 文件。").arg(file, problem), tr("信息"),
              TMsgIcon::Information, TMsgButtons::Ok);
}

// A playable file comes back unchanged. A convertible one is read and converted, each step leaving
// problem empty on success, then written as kConvertedSound in folder, and that path is returned.
// A file that fails any step gets the box and an empty result.
QString TSetFrm::PlayableFile(const QString& chosen, const QString& folder) {
  const TSoundCheck check = CheckSoundFile(chosen);
  if (check.Kind == TSoundKind::Playable) return chosen;
  QString problem = check.Problem;
  QByteArray converted;
  if (check.Kind == TSoundKind::Convertible) {
    const QByteArray original = ReadSoundFile(chosen, problem);
    if (problem.isEmpty()) converted = ConvertToPcm16(original, problem);
  }
  if (!problem.isEmpty()) {
    Refuse(chosen, problem);
    return {};
  }
  // The name is fixed, so each folder holds one converted copy, whichever file it came from.
  QString target = QDir(folder).filePath(QLatin1String(kConvertedSound));
  SaveFileImage(target, converted);
  return target;
}

void TSetFrm::btnBrowseClick() {
  // Browsing starts in the folder of the current file, or at the picker's default when there is
  // none.
  const QString start = edtFile->text().isEmpty() ? QString() : QFileInfo(edtFile->text()).absolutePath();
  const QString file = FFiles.OpenFile(this, tr("选择提醒声音"), start, tr("WAV 声音 (*.wav *.WAV);;所有文件 (*)"));
  if (file.isEmpty()) return;
  // Only a file that can never play is refused here; a convertible one is accepted and converted
  // later, when heard or kept.
  if (const TSoundCheck check = CheckSoundFile(file); check.Kind == TSoundKind::Unplayable) {
    Refuse(file, check.Problem);
    return;
  }
  edtFile->setText(file);
  // setChecked emits no clicked signal, so the enabled states are updated by hand.
  rbFile->setChecked(true);
  UpdateEnabled();
}

void TSetFrm::btnPlayClick() {
  QString file;
  // With the chime chosen or no file, file stays empty, which is how the chime is named in the
  // settings too.
  if (rbFile->isChecked() && !edtFile->text().isEmpty()) {
    // Heard is not kept: a converted copy goes to a folder of its own.
    if (!FPreviewDir) FPreviewDir = std::make_unique<QTemporaryDir>();
    file = PlayableFile(edtFile->text(), FPreviewDir->path());
    if (file.isEmpty()) return;
  }
  // A preview plays once whatever the repeat setting. FPreviewing tells done() to stop it and to
  // prepare the kept sound again.
  FSound.Start(TAlarmPopups::SoundSourceFor(file), srOnce);
  FPreviewing = true;
}

void TSetFrm::btnOKClick() {
  TSettings values = Gathered();
  if (!values.SoundFile.isEmpty()) {
    // The conversion for keeping goes beside the settings file. When it is refused, nothing is
    // saved and the dialog stays open.
    const QString file = PlayableFile(values.SoundFile, QFileInfo(FSettings.Path()).absolutePath());
    if (file.isEmpty()) return;
    values.SoundFile = file;
    // edtFile then shows the path actually stored, which may be the converted copy.
    edtFile->setText(file);
  }
  // If Save raises, accept() is not reached and the dialog stays open.
  FSettings.Save(values);
  if (gbSync) gbSync->Save();
  accept();
}

void TSetFrm::btnCancelClick() {
  reject();
}

// Accept, reject, Escape, the close button and kModesOnly all come through done(), so this cleanup
// runs on every way out.
void TSetFrm::done(int result) {
  // A preview does not outlive the dialog, and the player is left ready
  // for the sound the alarms play, not the one heard last.
  if (FPreviewing && FSound.IsPlaying()) FSound.Stop();
  // Read after any Save: on Accepted these are the new settings, otherwise the ones from before.
  const TSettings& kept = FSettings.Values();
  // The player is prepared again only when a preview may have loaded another sound or OK may have
  // changed it, and never when the sound is off.
  if ((FPreviewing || result == Accepted) && kept.SoundOn) FSound.Prepare(TAlarmPopups::SoundSourceFor(kept.SoundFile));
  FPreviewing = false;
  QDialog::done(result);
}
