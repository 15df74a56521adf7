// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/appid.h"
#include "platform/errors.h"
#include "testutil.h"

namespace {

// The configuration home pointed at a folder of the test's own while it lives.
class TConfigHome {
 public:
  TConfigHome() : FSaved(qgetenv("XDG_CONFIG_HOME")), FHad(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", FTemp.path().toLocal8Bit());
  }
  ~TConfigHome() {
    if (FHad)
      qputenv("XDG_CONFIG_HOME", FSaved);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  QString Path(const QString& name) const { return FTemp.filePath(name); }

 private:
  QTemporaryDir FTemp;
  QByteArray FSaved;
  bool FHad;
};

QString ExecLine(const QString& entry) {
  for (const QString& line : entry.split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Exec="))) return line.mid(5);
  return QString();
}

TEST(Autostart, ExecArgumentsAreQuotedAsDesktopEntriesRead) {
  // Each row: argument, as the Exec key holds it.
  const struct {
    const char* argument;
    const char* exec;
  } kCases[] = {
      {"/usr/bin/koravel", "/usr/bin/koravel"},
      {"--minimized", "--minimized"},
      {"/opt/my apps/koravel", "\"/opt/my apps/koravel\""},
      {"/opt/提醒/koravel", "/opt/提醒/koravel"},
      // Quoted, then the string value's own escape of the backslash.
      {"/opt/$HOME/koravel", "\"/opt/\\\\$HOME/koravel\""},
      {"/opt/a\"b/koravel", "\"/opt/a\\\\\"b/koravel\""},
      {"/opt/a`b`/koravel", "\"/opt/a\\\\`b\\\\`/koravel\""},
      {"/opt/a\\b/koravel", "\"/opt/a\\\\\\\\b/koravel\""},
      {"/opt/it's/koravel", "\"/opt/it's/koravel\""},
      {"/opt/a;b&c|d/koravel", "\"/opt/a;b&c|d/koravel\""},
      {"/opt/~x/(y)/*?#<>", "\"/opt/~x/(y)/*?#<>\""},
      // "%" starts a field code, quoted or not.
      {"/opt/100%/koravel", "/opt/100%%/koravel"},
      {"/opt/100% sure", "\"/opt/100%% sure\""},
      {"/opt/a\tb", "\"/opt/a\\tb\""},
      {"", "\"\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(QString::fromUtf8(c.exec), DesktopExecArgument(QString::fromUtf8(c.argument)));
  }
}

TEST(Autostart, EnableWritesTheEntryAndDisableRemovesIt) {
  const TConfigHome home;
  TAutostart autostart;
  EXPECT_EQ(home.Path("autostart/" + kApplicationId + ".desktop"), autostart.EntryPath());
  EXPECT_FALSE(autostart.IsEnabled());

  autostart.Enable("/opt/my apps/koravel", {"--minimized"});
  EXPECT_TRUE(autostart.IsEnabled());
  const QString entry = QString::fromUtf8(ReadAll(autostart.EntryPath()));
  EXPECT_TRUE(entry.startsWith("[Desktop Entry]\n")) << entry.toStdString();
  EXPECT_EQ(QString("\"/opt/my apps/koravel\" --minimized"), ExecLine(entry));
  EXPECT_TRUE(entry.contains("\nType=Application\n"));
  EXPECT_TRUE(entry.contains("\nName=Koravel\n"));
  EXPECT_TRUE(entry.contains("\nIcon=" + kApplicationId + "\n"));

  // Enabling again rewrites it, with the arguments of now.
  autostart.Enable("/usr/bin/koravel", {"--minimized", "--data-dir", "/home/u/my data"});
  EXPECT_EQ(QString("/usr/bin/koravel --minimized --data-dir \"/home/u/my data\""),
            ExecLine(QString::fromUtf8(ReadAll(autostart.EntryPath()))));

  autostart.Disable();
  EXPECT_FALSE(QFile::exists(autostart.EntryPath()));
  EXPECT_FALSE(autostart.IsEnabled());
  // Nothing to remove is no error.
  EXPECT_EQ(kNoError, ErrorText([&] { autostart.Disable(); }));
}

TEST(Autostart, AnEntryTheDesktopSwitchedOffCountsAsOff) {
  const TConfigHome home;
  TAutostart autostart;
  // Each row: a line the desktop's session settings add, and whether the entry is on.
  const struct {
    const char* line;
    bool enabled;
  } kCases[] = {
      {"Hidden=true", false},
      {"X-GNOME-Autostart-enabled=false", false},
      {"Hidden=false", true},
      {"X-GNOME-Autostart-enabled=true", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    autostart.Enable("/usr/bin/koravel", {"--minimized"});
    const QByteArray entry = ReadAll(autostart.EntryPath()).replace("X-GNOME-Autostart-enabled=true\n", "");
    WriteAll(autostart.EntryPath(), entry + c.line + "\n");
    EXPECT_EQ(c.enabled, autostart.IsEnabled());
  }
  // The same keys in another group are not the entry's own.
  WriteAll(autostart.EntryPath(), "[Desktop Entry]\nExec=koravel\n[Desktop Action x]\nHidden=true\n");
  EXPECT_TRUE(autostart.IsEnabled());
}

TEST(Autostart, AnEntryThatCannotBeWrittenRaises) {
  const TConfigHome home;
  // The autostart folder cannot be made where a file stands.
  WriteAll(home.Path("autostart"), "a file");
  TAutostart autostart;
  EXPECT_EQ(QString("Cannot create file %1").arg(autostart.EntryPath()),
            ErrorText([&] { autostart.Enable("/usr/bin/koravel", {"--minimized"}); }));
  EXPECT_FALSE(autostart.IsEnabled());
}

// A FIFO at the entry's path used to block the start for ever: the entry was
// read to learn whether it is switched on.
TEST(Autostart, SomethingElseThanAFileAtTheEntryIsNeitherOpenedNorReplaced) {
  QTemporaryDir config;
  TAutostart autostart(config.path());
  ASSERT_TRUE(QDir(config.path()).mkdir("autostart"));
  const QString path = autostart.EntryPath();
  EXPECT_TRUE(autostart.Refusal().isEmpty());
  ASSERT_EQ(0, ::mkfifo(QFile::encodeName(path).constData(), 0600));
  const std::optional<QByteArray> said = RunInChild([&] {
    const QByteArray enabled = autostart.IsEnabled() ? "on" : "off";
    return autostart.Refusal().toUtf8() + "|" + enabled + "|" +
           ErrorText([&] { autostart.Enable("/usr/bin/koravel", {"--minimized"}); }).toUtf8();
  });
  ASSERT_TRUE(said.has_value()) << "the start hung";
  const QList<QByteArray> parts = said->split('|');
  ASSERT_EQ(3, parts.size()) << said->toStdString();
  EXPECT_TRUE(parts[0].contains(path.toUtf8())) << parts[0].toStdString();
  EXPECT_EQ("off", parts[1]);
  EXPECT_EQ(QString("Cannot create file %1").arg(path), QString::fromUtf8(parts[2]));
  EXPECT_FALSE(QFileInfo(path).isFile());
}

TEST(Autostart, AnyConfigurationHomeCanBeGiven) {
  QTemporaryDir config;
  TAutostart autostart(config.path());
  autostart.Enable("/usr/bin/koravel", {"--minimized"});
  EXPECT_TRUE(QFile::exists(config.filePath("autostart/" + kApplicationId + ".desktop")));
}

}  // namespace
