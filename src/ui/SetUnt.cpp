// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetUnt.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "ui/ArlamUnt.h"
#include "ui/alarmpopups.h"
#include "ui/application.h"
#include "ui/desktop.h"

namespace {

template <typename T>
T* Make(QWidget* parent, const char* name, const QRect& place) {
  auto* control = new T(parent);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(place);
  return control;
}

QString MinutesText(int minutes) {
  return minutes % 60 == 0 ? QStringLiteral("%1 小时").arg(minutes / 60) : QStringLiteral("%1 分钟").arg(minutes);
}

}  // namespace

TSetFrm::TSetFrm(QWidget* owner, TSettingsStore& settings, TAlarmSound& sound, TFilePicker& files)
    : QDialog(owner), FSettings(settings), FSound(sound), FFiles(files) {
  setObjectName(QStringLiteral("SetFrm"));
  setWindowTitle(QStringLiteral("设置"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(360, 330);
  setFont(SongFont(12));
  CreateControls();
  ShowValues(FSettings.Values());
  if (QScreen* s = owner ? owner->screen() : screen()) move(s->availableGeometry().center() - rect().center());
}

TSetFrm::~TSetFrm() = default;

void TSetFrm::CreateControls() {
  GroupBox1 = new QGroupBox(QStringLiteral("提醒声音"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 6, 344, 170);
  chkSound = Make<QCheckBox>(GroupBox1, "chkSound", QRect(12, 20, 200, 18));
  chkSound->setText(QStringLiteral("提醒时播放声音"));
  rbChime = Make<QRadioButton>(GroupBox1, "rbChime", QRect(28, 44, 200, 18));
  rbChime->setText(QStringLiteral("Koravel 铃声"));
  btnPlay = Make<QPushButton>(GroupBox1, "btnPlay", QRect(268, 42, 64, 22));
  btnPlay->setText(QStringLiteral("试听"));
  rbFile = Make<QRadioButton>(GroupBox1, "rbFile", QRect(28, 68, 200, 18));
  rbFile->setText(QStringLiteral("声音文件（WAV）："));
  edtFile = Make<QLineEdit>(GroupBox1, "edtFile", QRect(44, 90, 216, 20));
  edtFile->setReadOnly(true);
  btnBrowse = Make<QPushButton>(GroupBox1, "btnBrowse", QRect(268, 89, 64, 22));
  btnBrowse->setText(QStringLiteral("浏览..."));
  rbOnce = Make<QRadioButton>(GroupBox1, "rbOnce", QRect(28, 118, 300, 18));
  rbOnce->setText(QStringLiteral("只响一次"));
  rbRepeat = Make<QRadioButton>(GroupBox1, "rbRepeat", QRect(28, 140, 300, 18));
  rbRepeat->setText(QStringLiteral("一直响到提醒关闭（最长 %1 秒）").arg(TSettings::kSoundLimitSeconds));
  auto* sources = new QButtonGroup(this);
  sources->addButton(rbChime);
  sources->addButton(rbFile);
  auto* repeats = new QButtonGroup(this);
  repeats->addButton(rbOnce);
  repeats->addButton(rbRepeat);

  GroupBox2 = new QGroupBox(QStringLiteral("稍后提醒"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  GroupBox2->setGeometry(8, 182, 344, 50);
  Label1 = Make<QLabel>(GroupBox2, "Label1", QRect(12, 22, 150, 16));
  Label1->setText(QStringLiteral("单击“稍后提醒”推迟："));
  cbSnooze = Make<QComboBox>(GroupBox2, "cbSnooze", QRect(168, 19, 100, 22));
  for (const int minutes : TAralmFrm::kSnoozeChoices) cbSnooze->addItem(MinutesText(minutes), minutes);

  GroupBox3 = new QGroupBox(QStringLiteral("桌面"), this);
  GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
  GroupBox3->setGeometry(8, 238, 344, 50);
  chkAutostart = Make<QCheckBox>(GroupBox3, "chkAutostart", QRect(12, 22, 130, 18));
  chkAutostart->setText(QStringLiteral("开机时启动"));
  chkNotify = Make<QCheckBox>(GroupBox3, "chkNotify", QRect(150, 22, 190, 18));
  chkNotify->setText(QStringLiteral("同时显示桌面通知"));

  btnOK = Make<QPushButton>(this, "btnOK", QRect(196, 298, 72, 24));
  btnOK->setText(QStringLiteral("确定"));
  btnOK->setDefault(true);
  btnCancel = Make<QPushButton>(this, "btnCancel", QRect(280, 298, 72, 24));
  btnCancel->setText(QStringLiteral("取消"));

  connect(chkSound, &QCheckBox::clicked, this, &TSetFrm::chkSoundClick);
  connect(rbChime, &QRadioButton::clicked, this, &TSetFrm::rbSourceClick);
  connect(rbFile, &QRadioButton::clicked, this, &TSetFrm::rbSourceClick);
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
  int index = cbSnooze->findData(values.SnoozeMinutes);
  if (index < 0) {
    // A time of the settings file that the menu does not offer stays choosable.
    cbSnooze->addItem(MinutesText(values.SnoozeMinutes), values.SnoozeMinutes);
    index = cbSnooze->count() - 1;
  }
  cbSnooze->setCurrentIndex(index);
  chkAutostart->setChecked(values.Autostart);
  chkNotify->setChecked(values.DesktopNotifications);
  UpdateEnabled();
}

TSettings TSetFrm::Gathered() const {
  TSettings values = FSettings.Values();
  values.SoundOn = chkSound->isChecked();
  values.SoundFile = rbFile->isChecked() ? edtFile->text() : QString();
  values.Repeat = rbOnce->isChecked() ? srOnce : srUntilClosed;
  values.SnoozeMinutes = cbSnooze->currentData().toInt();
  values.Autostart = chkAutostart->isChecked();
  values.DesktopNotifications = chkNotify->isChecked();
  return values;
}

void TSetFrm::UpdateEnabled() {
  const bool on = chkSound->isChecked();
  for (QWidget* control : std::initializer_list<QWidget*>{rbChime, rbFile, btnPlay, rbOnce, rbRepeat, btnBrowse})
    control->setEnabled(on);
  edtFile->setEnabled(on && rbFile->isChecked());
}

void TSetFrm::chkSoundClick() {
  UpdateEnabled();
}

void TSetFrm::rbSourceClick() {
  UpdateEnabled();
}

void TSetFrm::btnBrowseClick() {
  const QString start = edtFile->text().isEmpty() ? QString() : QFileInfo(edtFile->text()).absolutePath();
  const QString file = FFiles.OpenFile(this, QStringLiteral("选择提醒声音"), start,
                                       QStringLiteral("WAV 声音 (*.wav *.WAV);;所有文件 (*)"));
  if (file.isEmpty()) return;
  edtFile->setText(file);
  rbFile->setChecked(true);
  UpdateEnabled();
}

void TSetFrm::btnPlayClick() {
  FSound.Start(TAlarmPopups::SoundSourceFor(rbFile->isChecked() ? edtFile->text() : QString()), srOnce);
  FPreviewing = true;
}

void TSetFrm::btnOKClick() {
  FSettings.Save(Gathered());
  accept();
}

void TSetFrm::btnCancelClick() {
  reject();
}

void TSetFrm::done(int result) {
  // A preview does not outlive the dialog.
  if (FPreviewing && FSound.IsPlaying()) FSound.Stop();
  FPreviewing = false;
  QDialog::done(result);
}
