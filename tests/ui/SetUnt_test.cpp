// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetUnt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "ui/alarmpopups.h"
#include "uitest.h"

namespace {

class SetFrmTest : public ::testing::Test {
 protected:
  TSetFrm& Open() {
    Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files);
    Frm->show();
    return *Frm;
  }
  template <typename T>
  T* Find(const char* name) const {
    T* child = Frm->findChild<T*>(QLatin1String(name));
    if (!child) ADD_FAILURE() << "no control " << name;
    return child;
  }
  // Near the left edge: on a check or radio box that is where its mark is.
  void Click(const char* name) {
    QAbstractButton* button = Find<QAbstractButton>(name);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }
  void Store(const TSettings& values) {
    Settings.Save(values);
    Told.clear();
  }

  TTempDataDir Dir;
  TSettingsStore Settings{Dir.Dir().SettingsPath()};
  TFakeDesktop Fakes;
  std::unique_ptr<TSetFrm> Frm;
  std::vector<TSettings> Told;

  void SetUp() override {
    Settings.OnChange = [this](const TSettings&, const TSettings& after) { Told.push_back(after); };
  }
};

TEST_F(SetFrmTest, TheDialogAsDesigned) {
  TSetFrm& frm = Open();
  EXPECT_EQ(QString("设置"), frm.windowTitle());
  EXPECT_EQ(QString("宋体"), frm.font().family());
  EXPECT_EQ(12, frm.font().pixelSize());
  // Each row: control, text.
  const struct {
    const char* name;
    const char* text;
  } kTexts[] = {
      {"chkSound", "提醒时播放声音"},
      {"rbChime", "Koravel 铃声"},
      {"rbFile", "声音文件（WAV）："},
      {"btnBrowse", "浏览..."},
      {"btnPlay", "试听"},
      {"rbOnce", "只响一次"},
      {"rbRepeat", "一直响到提醒关闭（最长 60 秒）"},
      {"chkAutostart", "开机时启动"},
      {"chkNotify", "同时显示桌面通知"},
      {"btnOK", "确定"},
      {"btnCancel", "取消"},
  };
  for (const auto& t : kTexts) {
    SCOPED_TRACE(t.name);
    auto* control = Find<QAbstractButton>(t.name);
    EXPECT_EQ(QString::fromUtf8(t.text), control->text());
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(frm.rect().contains(control->mapTo(&frm, control->rect().bottomRight())));
    EXPECT_GE(control->width(), QFontMetrics(control->font()).horizontalAdvance(control->text()));
  }
  EXPECT_EQ(QString("提醒声音"), Find<QGroupBox>("GroupBox1")->title());
  EXPECT_EQ(QString("稍后提醒"), Find<QGroupBox>("GroupBox2")->title());
  EXPECT_EQ(QString("桌面"), Find<QGroupBox>("GroupBox3")->title());
  EXPECT_EQ(QString("单击“稍后提醒”推迟："), Find<QLabel>("Label1")->text());
  QStringList times;
  for (int i = 0; i < Find<QComboBox>("cbSnooze")->count(); ++i) times << Find<QComboBox>("cbSnooze")->itemText(i);
  EXPECT_EQ(QStringList({"5 分钟", "10 分钟", "30 分钟", "1 小时"}), times);
  EXPECT_TRUE(Find<QLineEdit>("edtFile")->isReadOnly());
}

TEST_F(SetFrmTest, TheControlsShowTheStoredSettings) {
  TSettings chosen;
  chosen.SoundFile = Dir.Path("铃.wav");
  chosen.Repeat = srOnce;
  chosen.SnoozeMinutes = 60;
  chosen.Autostart = true;
  chosen.DesktopNotifications = false;
  TSettings off;
  off.SoundOn = false;
  TSettings odd;
  odd.SnoozeMinutes = 15;  // written by hand into the file
  // Each row: settings, what the controls show.
  const struct {
    const char* name;
    TSettings values;
    bool chime, once, autostart, notify;
    const char* snooze;
    bool soundControls;
  } kCases[] = {
      {"defaults", TSettings(), true, false, false, true, "5 分钟", true},
      {"chosen", chosen, false, true, true, false, "1 小时", true},
      {"sound off", off, true, false, false, true, "5 分钟", false},
      {"odd snooze", odd, true, false, false, true, "15 分钟", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Store(c.values);
    Open();
    EXPECT_EQ(c.values.SoundOn, Find<QCheckBox>("chkSound")->isChecked());
    EXPECT_EQ(c.chime, Find<QRadioButton>("rbChime")->isChecked());
    EXPECT_EQ(!c.chime, Find<QRadioButton>("rbFile")->isChecked());
    EXPECT_EQ(c.values.SoundFile, Find<QLineEdit>("edtFile")->text());
    EXPECT_EQ(c.once, Find<QRadioButton>("rbOnce")->isChecked());
    EXPECT_EQ(!c.once, Find<QRadioButton>("rbRepeat")->isChecked());
    EXPECT_EQ(QString::fromUtf8(c.snooze), Find<QComboBox>("cbSnooze")->currentText());
    EXPECT_EQ(c.autostart, Find<QCheckBox>("chkAutostart")->isChecked());
    EXPECT_EQ(c.notify, Find<QCheckBox>("chkNotify")->isChecked());
    for (const char* name : {"rbChime", "rbFile", "btnPlay", "btnBrowse", "rbOnce", "rbRepeat"})
      EXPECT_EQ(c.soundControls, Find<QWidget>(name)->isEnabled()) << name;
    EXPECT_EQ(c.soundControls && !c.chime, Find<QLineEdit>("edtFile")->isEnabled());
    EXPECT_EQ(c.values, Frm->Gathered()) << "shown as stored, gathered as shown";
  }
}

TEST_F(SetFrmTest, OKWritesWhatTheControlsHoldAndTellsTheDesktopSettings) {
  Open();
  Click("chkAutostart");
  Click("chkNotify");
  Click("rbOnce");
  Find<QComboBox>("cbSnooze")->setCurrentIndex(2);
  Click("btnOK");
  EXPECT_EQ(QDialog::Accepted, Frm->result());
  TSettings want;
  want.Autostart = true;
  want.DesktopNotifications = false;
  want.Repeat = srOnce;
  want.SnoozeMinutes = 30;
  EXPECT_EQ(want, Settings.Values());
  EXPECT_EQ(want, TSettingsStore(Settings.Path()).Values()) << "in the file";
  ASSERT_EQ(1u, Told.size()) << "the hook of the desktop settings";
  EXPECT_EQ(want, Told[0]);
}

TEST_F(SetFrmTest, CancelLeavesTheFileAlone) {
  Open();
  Click("chkSound");
  Click("chkAutostart");
  Click("btnCancel");
  EXPECT_EQ(QDialog::Rejected, Frm->result());
  EXPECT_FALSE(QFile::exists(Settings.Path()));
  EXPECT_EQ(TSettings(), Settings.Values());
  EXPECT_TRUE(Told.empty());
}

TEST_F(SetFrmTest, TurningTheSoundOffGreysItsControlsAndIsWritten) {
  Open();
  Click("chkSound");
  EXPECT_FALSE(Find<QWidget>("btnPlay")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("rbRepeat")->isEnabled());
  EXPECT_TRUE(Find<QWidget>("cbSnooze")->isEnabled()) << "snoozing is not about the sound";
  Click("btnOK");
  EXPECT_FALSE(Settings.Values().SoundOn);
}

TEST_F(SetFrmTest, BrowsingChoosesAWavFile) {
  const QString file = Dir.Path("我的铃声.wav");
  WriteAll(file, "RIFF");
  Open();
  EXPECT_FALSE(Find<QLineEdit>("edtFile")->isEnabled());
  // Cancelled: nothing changes.
  Click("btnBrowse");
  ASSERT_EQ(1u, Fakes.Files.Asked.size());
  EXPECT_EQ(QString("选择提醒声音"), Fakes.Files.Asked[0].Caption);
  EXPECT_TRUE(Fakes.Files.Asked[0].Filter.startsWith("WAV 声音 (*.wav"));
  EXPECT_TRUE(Find<QRadioButton>("rbChime")->isChecked());

  Fakes.Files.Answer = file;
  Click("btnBrowse");
  EXPECT_EQ(file, Find<QLineEdit>("edtFile")->text());
  EXPECT_TRUE(Find<QRadioButton>("rbFile")->isChecked());
  EXPECT_TRUE(Find<QLineEdit>("edtFile")->isEnabled());
  // The next question starts in the file's folder.
  Fakes.Files.Answer.clear();
  Click("btnBrowse");
  EXPECT_EQ(QFileInfo(file).absolutePath(), Fakes.Files.Asked[2].Start);

  Click("btnOK");
  EXPECT_EQ(file, Settings.Values().SoundFile);
  // Back to the chime: no file is kept.
  Open();
  Click("rbChime");
  Click("btnOK");
  EXPECT_EQ(QString(), Settings.Values().SoundFile);
}

TEST_F(SetFrmTest, PlayLetsThePersonHearTheChoiceOnceAndClosingStopsIt) {
  const QString file = Dir.Path("叮.wav");
  WriteAll(file, "RIFF");
  Open();
  Click("btnPlay");
  ASSERT_EQ(1u, Fakes.Sound.Started.size());
  EXPECT_EQ(TAlarmPopups::Chime(), Fakes.Sound.Started[0].Source);
  EXPECT_EQ(srOnce, Fakes.Sound.Started[0].Repeat);

  Fakes.Files.Answer = file;
  Click("btnBrowse");
  Click("btnPlay");
  ASSERT_EQ(2u, Fakes.Sound.Started.size());
  EXPECT_EQ(QUrl::fromLocalFile(file), Fakes.Sound.Started[1].Source);
  EXPECT_FALSE(QFile::exists(Settings.Path())) << "hearing is not choosing";

  Click("btnCancel");
  EXPECT_EQ(1, Fakes.Sound.Stops);

  // A preview that has ended is not stopped again.
  Open();
  Click("btnPlay");
  Fakes.Sound.Playing = false;
  Click("btnOK");
  EXPECT_EQ(1, Fakes.Sound.Stops);
}

TEST_F(SetFrmTest, AFileThatCannotBeWrittenKeepsTheDialogOpen) {
  WriteAll(Dir.Path("data"), "");
  TSettingsStore unwritable(Dir.Path("data/Koravel.ini"));
  TSetFrm frm(nullptr, unwritable, Fakes.Sound, Fakes.Files);
  frm.show();
  QTest::mouseClick(frm.findChild<QCheckBox*>("chkAutostart"), Qt::LeftButton);
  EXPECT_EQ(QString("Cannot create file %1").arg(unwritable.Path()), ErrorText([&] { frm.btnOKClick(); }));
  EXPECT_TRUE(frm.isVisible());
  EXPECT_FALSE(unwritable.Values().Autostart);
}

}  // namespace
