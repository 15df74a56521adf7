// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "logcapture.h"
#include "platform/logging.h"
#include "testutil.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  QString Path() const { return Dir.Dir().SettingsPath(); }
  TTempDataDir Dir;
};

TSettings Changed() {
  TSettings values;
  values.SoundOn = false;
  values.SoundFile = QStringLiteral("/home/me/声音/铃, 叮.wav");
  values.Repeat = srOnce;
  values.RingMinutes = 10;
  values.ReRingMinutes = TSettings::kNoReRing;
  values.SnoozeMinutes = 30;
  values.DesktopNotifications = false;
  values.Autostart = true;
  values.ListSortColumn = 1;
  values.ListSortDescending = true;
  values.ListShowTimeLeft = true;
  values.WindowWidth = 640;
  values.WindowHeight = 480;
  values.Language = TInterfaceLanguage::English;
  return values;
}

TEST_F(SettingsTest, NoFileGivesTheDefaultsAndWritesNothing) {
  const TSettingsStore store(Path());
  const TSettings want;
  EXPECT_EQ(want, store.Values());
  EXPECT_TRUE(want.SoundOn);
  EXPECT_TRUE(want.SoundFile.isEmpty());
  EXPECT_EQ(srUntilClosed, want.Repeat);
  EXPECT_EQ(TSettings::kRingUntilClosed, want.RingMinutes);
  EXPECT_EQ(5, want.ReRingMinutes);
  EXPECT_EQ(5, want.SnoozeMinutes);
  EXPECT_TRUE(want.DesktopNotifications);
  EXPECT_FALSE(want.Autostart);
  EXPECT_FALSE(want.ListShowTimeLeft) << "the third column is off until asked for";
  EXPECT_FALSE(store.Damaged());
  EXPECT_FALSE(QFile::exists(Path()));
}

// Something else than a file at Koravel.ini: a FIFO there used to block the
// start for ever, inside the INI reader's open.
TEST_F(SettingsTest, SomethingElseThanAFileIsNeitherOpenedNorReplaced) {
  // Each row: what stands at the settings' path.
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
  } kCases[] = {
      {"a FIFO", [](const QString& path) { ASSERT_EQ(0, ::mkfifo(QFile::encodeName(path).constData(), 0600)); }},
      {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TTempDataDir dir;
    const QString path = dir.Dir().SettingsPath();
    c.make(path);
    const std::optional<QByteArray> said = RunInChild([&] {
      TSettingsStore store(path);
      const QByteArray values = store.Values() == TSettings() ? "defaults" : "other values";
      return store.Refusal().toUtf8() + "|" + values + "|" + ErrorText([&] { store.Save(Changed()); }).toUtf8();
    });
    ASSERT_TRUE(said.has_value()) << "the start hung";
    const QList<QByteArray> parts = said->split('|');
    ASSERT_EQ(3, parts.size()) << said->toStdString();
    EXPECT_TRUE(parts[0].contains(path.toUtf8())) << parts[0].toStdString();
    EXPECT_EQ("defaults", parts[1]);
    EXPECT_EQ(QString("Cannot create file %1").arg(path), QString::fromUtf8(parts[2]));
    EXPECT_FALSE(QFileInfo(path).isFile());
  }
  // A file, or none, is no refusal.
  EXPECT_TRUE(TSettingsStore(Path()).Refusal().isEmpty());
  WriteAll(Path(), "[Sound]\nOn=false\n");
  EXPECT_TRUE(TSettingsStore(Path()).Refusal().isEmpty());
}

TEST_F(SettingsTest, SavedSettingsAreReadBackByTheNextStart) {
  {
    TSettingsStore store(Path());
    store.Save(Changed());
    EXPECT_EQ(Changed(), store.Values());
  }
  const TSettingsStore again(Path());
  EXPECT_EQ(Changed(), again.Values());
  EXPECT_FALSE(again.Damaged());
  EXPECT_FALSE(QFile::exists(again.BackupPath()));
  // The keys a person or another program finds in the file.
  const QByteArray text = ReadAll(Path());
  for (const char* line : {"[Sound]", "On=false", "Repeat=once", "RingMinutes=10", "ReRingMinutes=0", "[Snooze]",
                           "Minutes=30", "[Desktop]", "Notifications=false", "Autostart=true", "[List]", "SortColumn=1",
                           "SortOrder=descending", "ShowTimeLeft=true", "[Window]", "Width=640", "Height=480"})
    EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
}

TEST_F(SettingsTest, SaveTellsWhatChangedAfterwards) {
  TSettingsStore store(Path());
  std::vector<std::pair<TSettings, TSettings>> told;
  store.OnChange = [&](const TSettings& before, const TSettings& after) {
    told.emplace_back(before, after);
    // Told once the file holds the new values.
    EXPECT_EQ(after, TSettingsStore(Path()).Values());
  };
  store.Save(Changed());
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ(TSettings(), told[0].first);
  EXPECT_EQ(Changed(), told[0].second);
}

TEST_F(SettingsTest, KeysOfOtherVersionsSurviveASave) {
  WriteAll(Path(), "[Sound]\nOn=false\n[Later]\nColour=blue\n");
  TSettingsStore store(Path());
  EXPECT_FALSE(store.Values().SoundOn);
  TSettings values = store.Values();
  values.SnoozeMinutes = 10;
  store.Save(values);
  const QByteArray text = ReadAll(Path());
  EXPECT_TRUE(text.contains("[Later]\nColour=blue")) << text.toStdString();
  EXPECT_TRUE(text.contains("Minutes=10")) << text.toStdString();
  EXPECT_FALSE(QFile::exists(store.BackupPath())) << "nothing was damaged";
}

// A settings file an editor or a crash left behind: the program starts with
// what can be read, shows nothing, and keeps the whole file aside before it
// first writes over it.
TEST_F(SettingsTest, FallbackLinesAreOffUnlessAskedFor) {
  EXPECT_STREQ("koravel.store", lcStore().categoryName());
  QLoggingCategory::setFilterRules(QString());
  EXPECT_FALSE(lcStore().isDebugEnabled());
  EXPECT_TRUE(lcStore().isWarningEnabled());
  {
    const TLogCapture log("koravel.store");
    EXPECT_TRUE(lcStore().isDebugEnabled());
  }
  EXPECT_FALSE(lcStore().isDebugEnabled());
}

TEST_F(SettingsTest, DamagedFilesGiveTheDefaultsForWhatCannotBeRead) {
  TSettings soundOff;
  soundOff.SoundOn = false;
  TSettings halfHour;
  halfHour.SnoozeMinutes = 30;
  TSettings autostart;
  autostart.Autostart = true;
  TSettings byTitle;
  byTitle.ListSortColumn = 0;
  TSettings byTimeLeft;
  byTimeLeft.ListSortColumn = 2;
  byTimeLeft.ListShowTimeLeft = true;
  TSettings halfHourRing;
  halfHourRing.RingMinutes = 30;
  halfHourRing.ReRingMinutes = TSettings::kNoReRing;
  TSettings chinese;
  chinese.Language = TInterfaceLanguage::Chinese;
  TSettings english;
  english.Language = TInterfaceLanguage::English;
  // Each row: file, values read, damaged.
  const struct {
    const char* name;
    QByteArray file;
    TSettings want;
    bool damaged;
  } kCases[] = {
      {"empty", "", TSettings(), false},
      {"cut in a key", "[Sound]\nOn=false\nRepe", soundOff, true},
      {"cut in a section", "[Snooze]\nMinutes=30\n[Sou", halfHour, true},
      {"not a truth value", "[Sound]\nOn=maybe\n[Desktop]\nAutostart=true\n", autostart, true},
      {"not a number", "[Snooze]\nMinutes=abc\n", TSettings(), true},
      {"no such repeat", "[Sound]\nRepeat=7\n", TSettings(), true},
      {"snooze of no time", "[Snooze]\nMinutes=0\n", TSettings(), true},
      {"snooze beyond a day", "[Snooze]\nMinutes=1441\n", TSettings(), true},
      {"ring of negative length", "[Sound]\nRingMinutes=-1\n", TSettings(), true},
      {"ring beyond a day", "[Sound]\nRingMinutes=1441\n", TSettings(), true},
      {"ringing again at no number", "[Sound]\nReRingMinutes=often\n", TSettings(), true},
      {"a ring chosen", "[Sound]\nRingMinutes=30\nReRingMinutes=0\n", halfHourRing, false},
      {"a list for a file", "[Sound]\nFile=a,b\n", TSettings(), true},
      {"sorted by title", "[List]\nSortColumn=0\nSortOrder=ascending\n", byTitle, false},
      {"sorted by time left", "[List]\nSortColumn=2\nShowTimeLeft=true\n", byTimeLeft, false},
      {"sorted by no column", "[List]\nSortColumn=3\n", TSettings(), true},
      {"time left neither shown nor hidden", "[List]\nShowTimeLeft=sometimes\n", TSettings(), true},
      {"sorted neither way", "[List]\nSortOrder=up\n", TSettings(), true},
      {"a window of no size", "[Window]\nWidth=-5\n", TSettings(), true},
      {"Chinese chosen", "[Interface]\nLanguage=zh\n", chinese, false},
      {"English chosen", "[Interface]\nLanguage=EN\n", english, false},
      {"as the desktop", "[Interface]\nLanguage=system\n", TSettings(), false},
      {"no such language", "[Interface]\nLanguage=fr\n", TSettings(), true},
      {"a typed value", "[Desktop]\nNotifications=@Variant(\\0\\0\\0\\x7f)\n", TSettings(), true},
      {"binary", QByteArray("\x01\x02\xff\xfe\x00 junk\n=\n", 13), TSettings(), true},
      {"all well", "[Sound]\nOn=false\n", soundOff, false},
      {"written by hand", "[Snooze]\nMinutes = 30 \n", halfHour, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A folder of its own for each file: the INI reader keeps what it read
    // of a path for the rest of the process.
    const TTempDataDir dir;
    const QString path = dir.Dir().SettingsPath();
    WriteAll(path, c.file);
    TLogCapture log("koravel.store");
    TSettingsStore store(path);
    // A damaged file says so in the log, naming the file; a sound one says nothing.
    EXPECT_EQ(c.damaged ? 1 : 0, log.Lines().size()) << log.Lines().join(QLatin1Char('\n')).toStdString();
    if (c.damaged) {
      EXPECT_TRUE(log.Lines().value(0).startsWith(QStringLiteral("settings file damaged")))
          << log.Lines().value(0).toStdString();
      EXPECT_TRUE(log.Lines().value(0).contains(path));
    }
    EXPECT_EQ(c.want, store.Values());
    EXPECT_EQ(c.damaged, store.Damaged());
    EXPECT_EQ(c.file, ReadAll(path)) << "reading leaves the file alone";

    TSettings values = store.Values();
    values.Repeat = srOnce;
    store.Save(values);
    EXPECT_EQ(c.damaged, QFile::exists(store.BackupPath()));
    if (c.damaged) {
      EXPECT_EQ(c.file, ReadAll(store.BackupPath())) << "kept whole";
    }
    const TSettingsStore again(path);
    EXPECT_EQ(values, again.Values());
    EXPECT_FALSE(again.Damaged()) << ReadAll(path).toStdString();
  }
}

// Files written before the ring's length could be chosen: "untilclosed"
// keeps meaning until the popups are closed, not some length picked for
// the person.
TEST_F(SettingsTest, AnOlderUntilClosedRingsUntilClosed) {
  WriteAll(Path(), "[Sound]\nOn=true\nFile=\nRepeat=untilclosed\n[Snooze]\nMinutes=5\n");
  const TSettingsStore store(Path());
  EXPECT_FALSE(store.Damaged());
  EXPECT_EQ(srUntilClosed, store.Values().Repeat);
  EXPECT_EQ(TSettings::kRingUntilClosed, store.Values().RingMinutes);
}

TEST_F(SettingsTest, ASecondDamageReplacesTheOlderBackup) {
  WriteAll(Path(), "[Sound]\nOn=first");
  TSettingsStore(Path()).Save(TSettings());
  WriteAll(Path(), "[Sound]\nOn=second");
  TSettingsStore store(Path());
  store.Save(TSettings());
  EXPECT_EQ(QByteArray("[Sound]\nOn=second"), ReadAll(store.BackupPath()));
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenRaisesAndKeepsTheValues) {
  // A file stands where the folder should be.
  WriteAll(Dir.Path("data"), "");
  TSettingsStore store(Dir.Path("data/Koravel.ini"));
  EXPECT_EQ(QString("Cannot create file %1").arg(store.Path()), ErrorText([&] { store.Save(Changed()); }));
  EXPECT_EQ(TSettings(), store.Values());
}

}  // namespace
