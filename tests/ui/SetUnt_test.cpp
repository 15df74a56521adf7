// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SetUnt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <memory>

#include "fakekeystore.h"
#include "store/soundfile.h"
#include "sync/scheduler.h"
#include "ui/alarmpopups.h"
#include "uitest.h"

namespace {

class SetFrmTest : public ::testing::Test {
 protected:
  TSetFrm& Open() {
    Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files, Fakes.Boxes);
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
      {"rbRepeat", "反复响铃，持续："},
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
  EXPECT_EQ(QString("提醒声音"), Find<QGroupBox>("gbSound")->title());
  EXPECT_EQ(QString("稍后提醒"), Find<QGroupBox>("gbSnooze")->title());
  EXPECT_EQ(QString("桌面"), Find<QGroupBox>("gbDesktop")->title());
  EXPECT_EQ(QString("单击“稍后提醒”推迟："), Find<QLabel>("lblSnooze")->text());
  QStringList times;
  for (int i = 0; i < Find<QComboBox>("cbSnooze")->count(); ++i) times << Find<QComboBox>("cbSnooze")->itemText(i);
  EXPECT_EQ(QStringList({"5 分钟", "10 分钟", "30 分钟", "1 小时"}), times);
  EXPECT_TRUE(Find<QLineEdit>("edtFile")->isReadOnly());
  EXPECT_EQ(QString("停止后再响："), Find<QLabel>("lblReRing")->text());
  const auto items = [this](const char* name) {
    QStringList texts;
    for (int i = 0; i < Find<QComboBox>(name)->count(); ++i) texts << Find<QComboBox>(name)->itemText(i);
    return texts;
  };
  EXPECT_EQ(QStringList({"1 分钟", "5 分钟", "10 分钟", "30 分钟", "直到提醒关闭"}), items("cbRingTime"));
  EXPECT_EQ(QStringList({"不再响", "每 5 分钟", "每 10 分钟"}), items("cbReRing"));
  // Nothing is cut off: every control lies within its frame, no two overlap,
  // and each list is wide enough for its longest item.
  for (QWidget* parent : {static_cast<QWidget*>(&frm), Find<QWidget>("gbSound")}) {
    const QList<QWidget*> children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children) {
      if (child->isWindow() || child->objectName().isEmpty()) continue;
      SCOPED_TRACE(child->objectName().toStdString());
      EXPECT_TRUE(parent->rect().contains(child->geometry()));
      for (const QWidget* other : children) {
        if (other != child && !other->objectName().isEmpty() && !other->isWindow()) {
          EXPECT_FALSE(child->geometry().intersects(other->geometry())) << other->objectName().toStdString();
        }
      }
    }
  }
  for (const char* name : {"cbRingTime", "cbReRing", "lblReRing"}) {
    SCOPED_TRACE(name);
    QWidget* control = Find<QWidget>(name);
    EXPECT_TRUE(control->isVisible());
    int widest = 0;
    if (auto* box = qobject_cast<QComboBox*>(control)) {
      for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, QFontMetrics(box->font()).horizontalAdvance(box->itemText(i)));
      widest += 24;  // the arrow
    } else {
      widest = QFontMetrics(control->font()).horizontalAdvance(qobject_cast<QLabel*>(control)->text());
    }
    EXPECT_GE(control->width(), widest);
  }
  EXPECT_EQ(Find<QWidget>("cbRingTime")->x(), Find<QWidget>("cbReRing")->x()) << "aligned";
}

TEST_F(SetFrmTest, TheControlsShowTheStoredSettings) {
  TSettings chosen;
  chosen.SoundFile = Dir.Path("铃.wav");
  chosen.Repeat = srOnce;
  chosen.RingMinutes = 30;
  chosen.ReRingMinutes = 10;
  chosen.SnoozeMinutes = 60;
  chosen.Autostart = true;
  chosen.DesktopNotifications = false;
  TSettings off;
  off.SoundOn = false;
  TSettings odd;
  odd.SnoozeMinutes = 15;  // written by hand into the file
  odd.RingMinutes = 2;
  odd.ReRingMinutes = 15;
  TSettings limited;
  limited.RingMinutes = 5;
  // Each row: settings, what the controls show, which of the ring's lists
  // can be changed.
  const struct {
    const char* name;
    TSettings values;
    bool chime, once, autostart, notify;
    const char* snooze;
    bool soundControls;
    const char *ring, *again;
    bool ringEnabled, againEnabled;
  } kCases[] = {
      {"defaults", TSettings(), true, false, false, true, "5 分钟", true, "直到提醒关闭", "每 5 分钟", true, false},
      {"chosen", chosen, false, true, true, false, "1 小时", true, "30 分钟", "每 10 分钟", false, false},
      {"sound off", off, true, false, false, true, "5 分钟", false, "直到提醒关闭", "每 5 分钟", false, false},
      {"odd times", odd, true, false, false, true, "15 分钟", true, "2 分钟", "每 15 分钟", true, true},
      {"a ring of five minutes", limited, true, false, false, true, "5 分钟", true, "5 分钟", "每 5 分钟", true, true},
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
    EXPECT_EQ(QString::fromUtf8(c.ring), Find<QComboBox>("cbRingTime")->currentText());
    EXPECT_EQ(QString::fromUtf8(c.again), Find<QComboBox>("cbReRing")->currentText());
    EXPECT_EQ(c.ringEnabled, Find<QWidget>("cbRingTime")->isEnabled());
    EXPECT_EQ(c.againEnabled, Find<QWidget>("cbReRing")->isEnabled());
    EXPECT_EQ(c.againEnabled, Find<QWidget>("lblReRing")->isEnabled());
    EXPECT_EQ(c.values, Frm->Gathered()) << "shown as stored, gathered as shown";
  }
}

// The interface's language: the three choices, named so whatever the
// interface speaks, shown as stored and kept by "确定".
TEST_F(SetFrmTest, TheLanguageIsChosenForTheNextStart) {
  Open();
  EXPECT_EQ(QString("界面语言"), Find<QGroupBox>("gbLanguage")->title());
  EXPECT_EQ(QString("重新启动 Koravel 后生效"), Find<QLabel>("lblLanguageNote")->text());
  QComboBox* box = Find<QComboBox>("cbLanguage");
  ASSERT_EQ(3, box->count());
  EXPECT_EQ(QStringList({"跟随系统", "中文", "English"}),
            QStringList({box->itemText(0), box->itemText(1), box->itemText(2)}));
  for (const TInterfaceLanguage language :
       {TInterfaceLanguage::English, TInterfaceLanguage::Chinese, TInterfaceLanguage::System}) {
    SCOPED_TRACE(int(language));
    TSettings stored;
    stored.Language = language;
    Store(stored);
    Open();
    EXPECT_EQ(int(language), Find<QComboBox>("cbLanguage")->currentData().toInt());
    EXPECT_EQ(stored, Frm->Gathered());
  }
  Find<QComboBox>("cbLanguage")->setCurrentIndex(2);
  Frm->btnOKClick();
  EXPECT_EQ(TInterfaceLanguage::English, TSettingsStore(Settings.Path()).Values().Language);
}

TEST_F(SetFrmTest, OKWritesWhatTheControlsHoldAndTellsTheDesktopSettings) {
  Open();
  Click("chkAutostart");
  Click("chkNotify");
  Find<QComboBox>("cbRingTime")->setCurrentIndex(1);
  EXPECT_TRUE(Find<QWidget>("cbReRing")->isEnabled()) << "a ring that stops can ring again";
  Find<QComboBox>("cbReRing")->setCurrentIndex(2);
  Click("rbOnce");
  EXPECT_FALSE(Find<QWidget>("cbRingTime")->isEnabled());
  EXPECT_FALSE(Find<QWidget>("cbReRing")->isEnabled());
  Find<QComboBox>("cbSnooze")->setCurrentIndex(2);
  Click("btnOK");
  EXPECT_EQ(QDialog::Accepted, Frm->result());
  TSettings want;
  want.Autostart = true;
  want.DesktopNotifications = false;
  want.Repeat = srOnce;
  want.RingMinutes = 5;
  want.ReRingMinutes = 10;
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
  WriteAll(file, PlayableWav());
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
  WriteAll(file, PlayableWav());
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

// A 24-bit file used to be kept as it was and played nothing at all.
TEST_F(SetFrmTest, AFileThatPlaysOnlyConvertedIsHeardConvertedAndKeptAsACopy) {
  QByteArray samples;
  for (const int v : {0, 0x400000, -0x400000, 0x7fffff}) samples.append(reinterpret_cast<const char*>(&v), 3);
  const QByteArray deep = MakeWav(1, 24, 1, 48000, samples);
  const QString file = Dir.Path("录音 24 位.wav");
  WriteAll(file, deep);
  Open();
  Fakes.Files.Answer = file;
  Click("btnBrowse");
  EXPECT_EQ(file, Find<QLineEdit>("edtFile")->text());
  EXPECT_TRUE(Fakes.Boxes.Shown.empty());

  Click("btnPlay");
  ASSERT_EQ(1u, Fakes.Sound.Started.size());
  const QString heard = Fakes.Sound.Started[0].Source.toLocalFile();
  EXPECT_NE(file, heard);
  EXPECT_EQ(TSoundKind::Playable, CheckSoundFile(heard).Kind);
  const QString kept = QDir(Dir.Dir().Dir()).filePath(TSetFrm::kConvertedSound);
  EXPECT_FALSE(QFile::exists(kept)) << "hearing is not choosing";

  Click("btnOK");
  EXPECT_TRUE(Fakes.Boxes.Shown.empty());
  EXPECT_EQ(kept, Settings.Values().SoundFile);
  EXPECT_EQ(TSoundKind::Playable, CheckSoundFile(kept).Kind);
  QString problem;
  EXPECT_EQ(ConvertToPcm16(deep, problem), ReadAll(kept));
  EXPECT_EQ(deep, ReadAll(file)) << "the person's file is left as it is";
}

// Such files used to be kept and rang nothing, with no word to the person.
TEST_F(SetFrmTest, AFileThatCannotPlaySaysWhyAtChoosingHearingAndKeeping) {
  // Each row: the file's bytes, what the box gives as the reason.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } kCases[] = {
      {"not a sound", "this is a letter, not a sound", "不是能识别的 WAV 文件"},
      {"compressed", MakeWav(2, 4, 1, 8000, QByteArray(256, '\x11')), "这种编码"},
      {"no samples", MakeWav(1, 16, 1, 8000, {}), "文件里没有声音"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString file = Dir.Path(QString::fromUtf8(c.name) + QStringLiteral(".wav"));
    WriteAll(file, c.bytes);
    Fakes.Boxes.Shown.clear();
    Fakes.Sound = TFakeSound();
    Store(TSettings());
    Open();
    Fakes.Files.Answer = file;
    Click("btnBrowse");
    ASSERT_EQ(1u, Fakes.Boxes.Shown.size());
    const TShownBox box = Fakes.Boxes.Shown[0];
    EXPECT_EQ(QString("信息"), box.Caption);
    EXPECT_EQ(TMsgIcon::Information, box.Icon);
    EXPECT_TRUE(box.Text.startsWith(QStringLiteral("这个声音文件无法播放：\n") + file)) << box.Text.toStdString();
    EXPECT_TRUE(box.Text.contains(QString::fromUtf8(c.reason))) << box.Text.toStdString();
    EXPECT_TRUE(Find<QRadioButton>("rbChime")->isChecked()) << "not taken";
    EXPECT_EQ(QString(), Find<QLineEdit>("edtFile")->text());

    // The same file kept from before (or written into the settings by hand).
    TSettings stored;
    stored.SoundFile = file;
    Store(stored);
    Open();
    Click("btnPlay");
    EXPECT_TRUE(Fakes.Sound.Started.empty()) << "nothing silent pretends to play";
    ASSERT_EQ(2u, Fakes.Boxes.Shown.size());
    EXPECT_EQ(box.Text, Fakes.Boxes.Shown[1].Text);
    Click("chkAutostart");
    Click("btnOK");
    ASSERT_EQ(3u, Fakes.Boxes.Shown.size());
    EXPECT_EQ(box.Text, Fakes.Boxes.Shown[2].Text);
    EXPECT_TRUE(Frm->isVisible()) << "the dialog stays open";
    EXPECT_FALSE(Settings.Values().Autostart) << "nothing was written";
    Click("rbChime");
    Click("btnOK");
    EXPECT_FALSE(Frm->isVisible());
    EXPECT_TRUE(Settings.Values().Autostart);
  }
}

// The player kept whatever was heard last, and the next alarm waited for its
// own sound to be read again.
TEST_F(SetFrmTest, ClosingLeavesThePlayerReadyForTheAlarmsSound) {
  const QString file = Dir.Path("叮.wav");
  WriteAll(file, PlayableWav());
  Open();
  Fakes.Files.Answer = file;
  Click("btnBrowse");
  Click("btnPlay");
  Click("btnCancel");
  EXPECT_EQ(std::vector<QUrl>{TAlarmPopups::Chime()}, Fakes.Sound.Prepared) << "the chime is still the choice";

  Open();
  Click("btnBrowse");
  Click("btnOK");
  ASSERT_EQ(2u, Fakes.Sound.Prepared.size());
  EXPECT_EQ(QUrl::fromLocalFile(file), Fakes.Sound.Prepared[1]);

  Open();
  Click("btnCancel");
  EXPECT_EQ(2u, Fakes.Sound.Prepared.size()) << "nothing heard, nothing changed";
  Open();
  Click("chkSound");
  Click("btnOK");
  EXPECT_EQ(2u, Fakes.Sound.Prepared.size()) << "no sound to get ready";
}

TEST_F(SetFrmTest, AFileThatCannotBeWrittenKeepsTheDialogOpen) {
  WriteAll(Dir.Path("data"), "");
  TSettingsStore unwritable(Dir.Path("data/Koravel.ini"));
  TSetFrm frm(nullptr, unwritable, Fakes.Sound, Fakes.Files, Fakes.Boxes);
  frm.show();
  QTest::mouseClick(frm.findChild<QCheckBox*>("chkAutostart"), Qt::LeftButton);
  EXPECT_EQ(QString("Cannot create file %1").arg(unwritable.Path()), ErrorText([&] { frm.btnOKClick(); }));
  EXPECT_TRUE(frm.isVisible());
  EXPECT_FALSE(unwritable.Values().Autostart);
}

TEST_F(SetFrmTest, TheSyncGroupKeepsTheAccountInTheFileAndNoPassword) {
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TSyncScheduler sync(Dir.Dir(), clock, {});
  Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files, Fakes.Boxes, &sync);
  Frm->show();
  // Below the other groups, with the buttons under it.
  EXPECT_GT(Find<QGroupBox>("gbSync")->geometry().top(), Find<QGroupBox>("gbDesktop")->geometry().bottom());
  EXPECT_GT(Find<QPushButton>("btnOK")->geometry().top(), Find<QGroupBox>("gbSync")->geometry().bottom());
  EXPECT_EQ(Find<QLabel>("lblSyncStatus")->text(), QStringLiteral("没有设置同步"));
  EXPECT_EQ(Find<QSpinBox>("spSyncInterval")->value(), TSyncSettings::kDefaultInterval);
  Find<QLineEdit>("edtSyncUrl")->setText(QStringLiteral(" https://dav.example.com/ "));
  Find<QLineEdit>("edtSyncUser")->setText(QStringLiteral("anna"));
  Find<QComboBox>("cbSyncCalendar")->setEditText(QStringLiteral("https://dav.example.com/anna/work/"));
  Find<QSpinBox>("spSyncInterval")->setValue(30);
  Click("btnOK");
  EXPECT_FALSE(Frm->isVisible());
  const TSyncSettings saved = LoadSyncSettings(Dir.Dir().SettingsPath());
  EXPECT_EQ(saved.Url, QStringLiteral("https://dav.example.com/"));
  EXPECT_EQ(saved.User, QStringLiteral("anna"));
  EXPECT_EQ(saved.Calendar, QStringLiteral("https://dav.example.com/anna/work/"));
  EXPECT_EQ(saved.Interval, 30);
  // The sound settings were saved beside it, as before.
  EXPECT_EQ(Told.size(), 1u);
}

TEST_F(SetFrmTest, ATypedPasswordGoesToTheKeyStoreOnly) {
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TFakeKeyStore keys;
  TSyncScheduler sync(Dir.Dir(), clock, {}, nullptr, keys);
  Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files, Fakes.Boxes, &sync);
  Frm->show();
  Find<QLineEdit>("edtSyncUrl")->setText(QStringLiteral("https://dav.example.com/"));
  Find<QLineEdit>("edtSyncUser")->setText(QStringLiteral("anna"));
  Find<QLineEdit>("edtSyncPassword")->setText(QStringLiteral("Zq7-secret"));
  Click("btnOK");
  EXPECT_EQ(keys.Entries,
            (std::map<QString, QString>{{QStringLiteral("anna@dav.example.com"), QStringLiteral("Zq7-secret")}}));
  EXPECT_FALSE(ReadAll(Dir.Dir().SettingsPath()).contains("Zq7-secret"));
  EXPECT_TRUE(Fakes.Boxes.Shown.empty());

  // Without a store: the settings are kept, the person is told another way.
  keys.Failure = TKeyStore::TResult::Unavailable;
  keys.Detail = QStringLiteral("no session bus");
  Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files, Fakes.Boxes, &sync);
  Frm->show();
  EXPECT_EQ(Find<QLineEdit>("edtSyncPassword")->placeholderText(), QStringLiteral("（已在密钥库）"));
  Find<QLineEdit>("edtSyncUser")->setText(QStringLiteral("bob"));
  Find<QLineEdit>("edtSyncPassword")->setText(QStringLiteral("Yx8-secret"));
  Click("btnOK");
  ASSERT_EQ(Fakes.Boxes.Shown.size(), 1u);
  EXPECT_EQ(Fakes.Boxes.Shown[0].Text,
            QStringLiteral("密码没能存入密钥库：无法使用密钥库：no session bus\n"
                           "可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令。"));
  EXPECT_EQ(LoadSyncSettings(Dir.Dir().SettingsPath()).User, QStringLiteral("bob"));
  EXPECT_FALSE(ReadAll(Dir.Dir().SettingsPath()).contains("Yx8-secret"));
  EXPECT_EQ(keys.Entries.size(), 1u);
}

// While a sync runs its button stops it; the server here takes the
// connection and never answers, so only the stop can end the sync in time.
TEST_F(SetFrmTest, SyncNowReadsStopWhileASyncRunsAndStopsIt) {
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  const QString origin = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
  TSyncSettings account;
  account.Url = origin;
  account.Calendar = origin + QStringLiteral("cal/");
  SaveSyncSettings(Dir.Dir().SettingsPath(), account);
  TFixedClock clock(Moment(QStringLiteral("2026-06-01 09:00:00")));
  TFakeKeyStore keys;
  TSyncScheduler sync(Dir.Dir(), clock, {}, nullptr, keys);
  QSignalSpy synced(&sync, &TSyncScheduler::Synced);
  Frm = std::make_unique<TSetFrm>(nullptr, Settings, Fakes.Sound, Fakes.Files, Fakes.Boxes, &sync);
  Frm->show();
  QPushButton* button = Find<QPushButton>("btnSyncNow");
  EXPECT_EQ(button->text(), QStringLiteral("立即同步"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), QStringLiteral("停止同步"));
  EXPECT_TRUE(button->isEnabled());
  ASSERT_TRUE(QTest::qWaitFor([&] { return silent.hasPendingConnections(); }, 10000));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(Find<QLabel>("lblSyncStatus")->text(), QStringLiteral("正在停止同步…"));
  ASSERT_TRUE(synced.wait(10000));
  EXPECT_EQ(button->text(), QStringLiteral("立即同步"));
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(Find<QLabel>("lblSyncStatus")->text().endsWith(QStringLiteral(" 同步已停止")))
      << Find<QLabel>("lblSyncStatus")->text().toStdString();
  EXPECT_EQ(keys.Reads, 0);  // no user: no password asked for
}

}  // namespace
