// SPDX-License-Identifier: GPL-3.0-or-later
// The built program run as a script runs it: no display at all, a home and
// data folder of its own, its clock set by libfaketime.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/filestream.h"
#include "store/datafile.h"
#include "testutil.h"

namespace {

struct TRun {
  int Status = -1;
  QString Out, Err;
};

class CommandLineRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(kFakeTimeLibrary)) GTEST_SKIP() << "libfaketime is needed to set the program's clock";
  }

  // locale: the language variables to set instead of the Chinese the tests
  // choose, as "NAME=value" pairs.
  TRun Run(const QStringList& arguments, const QStringList& locale = {}) {
    QProcessEnvironment env = RealProgramEnvironment(Home.path(), QStringLiteral("2026-06-15 12:00:00"));
    if (!locale.isEmpty())
      for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) env.remove(QString::fromLatin1(name));
    for (const QString& pair : locale)
      env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(KORAVEL_BINARY), arguments);
    TRun run;
    if (!process.waitForFinished(60000)) {
      process.kill();
      process.waitForFinished();
      return run;
    }
    // A crash (the abort of a program that wanted a display) is no exit status.
    run.Status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  QTemporaryDir Home;
  QTemporaryDir Data;
};

TEST_F(CommandLineRun, ExitStatusesWithoutAnyDisplay) {
  const QString dir = Data.path();
  const QString exported = Data.filePath(QStringLiteral("out.ics"));
  // Each row, run in order on one data folder: the arguments; the status; a
  // text standard output and one standard error contain ("" for empty).
  const struct {
    QStringList Arguments;
    int Status;
    const char* Out;
    const char* Err;
  } kCases[] = {
      // Without a display these used to abort with a core dump (status 134).
      {{}, 1, "", "需要图形桌面"},
      {{"--minimized"}, 1, "", "需要图形桌面"},
      {{"--bogus"}, 2, "", "未知的选项“--bogus”"},
      {{"--data-dir"}, 2, "", "选项“--data-dir”后面要写一个值"},
      {{"extra"}, 2, "", "多余的参数“extra”"},
      {{"-platform", "offscreen", "--bogus"}, 2, "", "未知的选项“--bogus”"},
      {{"--help"}, 0, "用法：koravel [选项]", ""},
      {{"--version"}, 0, "Koravel ", ""},
      {{"--data-dir", dir, "--list"}, 0, "", ""},
      {{"--data-dir", dir, "--add", "午饭", "--at", "2026-06-15 12:30:00", "--repeat", "daily"}, 0, "@koravel\n", ""},
      {{"--data-dir", dir, "--add", "一二三四五六七八九十一二三四五六", "--at", "2026-06-20 12:30:00"},
       1,
       "",
       // Action errors start with the program's name, as the usage errors do.
       "koravel：标题太长：最多 31 个字节"},
      // Stored, the alarm clock would have become "?".
      {{"--data-dir", dir, "--add", "⏰起床", "--at", "2026-06-20 12:30:00"},
       1,
       "",
       "koravel：标题里有 GBK 无法保存的字符：「⏰」"},
      {{"--data-dir", dir, "--add", "t", "--at", "2026-06-15 11:00:00"},
       1,
       "",
       "koravel：时间 2026-06-15 11:00:00 已经过去了"},
      {{"--data-dir", dir, "--add", "t", "--at", "2026-06-15"}, 2, "", "不对，要写成 yyyy-MM-dd hh:mm:ss"},
      {{"--data-dir", dir, "--list"}, 0, "2026-06-15 12:30:00\tdaily\t午饭\n", ""},
      {{"--data-dir", dir, "--list", "--json"}, 0, "\"repeat\": \"daily\"", ""},
      {{"--data-dir", dir, "--list", "--minimized"}, 2, "", "--minimized 只用于打开窗口"},
      {{"--data-dir", dir, "--export", exported}, 0, "", "已导出 1 条提醒"},
      {{"--data-dir", dir, "--import", exported}, 0, "", "已导入 1 条提醒"},
      {{"--data-dir", dir, "--import", Data.filePath(QStringLiteral("none.ics"))}, 1, "", "koravel：Cannot open file"},
      {{"--data-dir", dir, "--import", QStringLiteral(KORAVEL_TEST_DATA "/mixed-lf.ics")},
       0,
       "",
       // The rules no mode expresses are kept as rules; they used to be skipped.
       "已导入 15 条提醒（1 个字符 GBK 无法保存，换成了“?”）\n跳过 3 项："},
      {{"--data-dir", dir, "--delete", "no-such@example.org"},
       1,
       "",
       "koravel：没有 UID 为“no-such@example.org”的提醒"},
      {{"--data-dir", dir, "--delete", "floating-daily@example.org"}, 0, "", ""},
      {{"--data-dir", dir, "--add", "站会", "--at", "2026-06-15 09:30:00", "--repeat",
        "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"},
       0,
       "@koravel\n",
       ""},
      {{"--data-dir", dir, "--add", "t", "--at", "2026-06-15 09:30:00", "--repeat", "FREQ=SECONDLY"},
       1,
       "",
       "重复规则最短每分钟一次"},
      {{"--data-dir", dir, "--add", "t", "--at", "2026-06-15 09:30:00", "--repeat", "fortnightly"},
       2,
       "",
       "或一条 RRULE"},
      {{"--data-dir", dir, "--list", "--json"}, 0, "\"repeat\": \"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\"", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
    const TRun run = Run(c.Arguments);
    EXPECT_EQ(c.Status, run.Status) << run.Err.toStdString();
    if (*c.Out) {
      EXPECT_TRUE(run.Out.contains(QString::fromUtf8(c.Out))) << run.Out.toStdString();
    } else {
      EXPECT_EQ(QString(), run.Out);
    }
    if (*c.Err) {
      EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Err))) << run.Err.toStdString();
    } else {
      EXPECT_EQ(QString(), run.Err);
    }
  }
  // Sixteen reminders: lunch, fifteen of the file (one of which was deleted) and the stand-up.
  EXPECT_EQ(8u + 320u * 16, uint32_t(ReadAll(Data.filePath(QStringLiteral("Vesk.Dat"))).size()));
  // Not one file in the home folder: nothing looked for a desktop there.
  EXPECT_TRUE(QDir(Home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

// The command line speaks the desktop's language: Chinese for a Chinese
// one, English for any other.
TEST_F(CommandLineRun, TheDesktopsLanguageIsSpoken) {
  const QRegularExpression chinese(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  const struct {
    const char* name;
    QStringList locale;
    bool chinese;
  } kCases[] = {
      {"as the tests choose", {}, true},
      {"a Chinese locale", {"LC_ALL=zh_CN.UTF-8"}, true},
      {"Taiwan's", {"LANG=zh_TW.UTF-8"}, true},
      {"an English one", {"LC_ALL=en_US.UTF-8"}, false},
      {"the C locale", {"LC_ALL=C", "LANG=C"}, false},
      {"nothing set", {"LANG="}, false},
      {"French, which is not spoken", {"LANG=fr_FR.UTF-8"}, false},
      {"German first, then Chinese", {"LANG=de_DE.UTF-8", "LANGUAGE=de:zh_CN"}, true},
      {"English before Chinese", {"LANG=zh_CN.UTF-8", "LANGUAGE=en_GB:zh_CN"}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRun help = Run({QStringLiteral("--help")}, c.locale);
    EXPECT_EQ(0, help.Status);
    const TRun wrong = Run({QStringLiteral("--bogus")}, c.locale);
    EXPECT_EQ(2, wrong.Status);
    if (c.chinese) {
      EXPECT_TRUE(
          help.Out.startsWith(QStringLiteral("用法：koravel [选项]\nKoravel：按设定的时间响铃的提醒与闹钟。\n")))
          << help.Out.toStdString();
      EXPECT_TRUE(wrong.Err.startsWith(QStringLiteral("koravel：未知的选项“--bogus”\n\n用法：")))
          << wrong.Err.toStdString();
    } else {
      EXPECT_TRUE(help.Out.startsWith(QStringLiteral("Usage: koravel [options]\n"))) << help.Out.toStdString();
      // Every line of it is English.
      EXPECT_FALSE(help.Out.contains(chinese)) << help.Out.toStdString();
      EXPECT_TRUE(wrong.Err.startsWith(QStringLiteral("koravel: Unknown option \"--bogus\"\n\nUsage: ")))
          << wrong.Err.toStdString();
      EXPECT_FALSE(wrong.Err.contains(chinese)) << wrong.Err.toStdString();
    }
  }
}

TEST_F(CommandLineRun, AFileHeldForGoodIsNamedAfterTheWait) {
  const QString file = Data.filePath(QStringLiteral("Vesk.Dat"));
  WriteAll(file, MakeDataFile({MakeRecord("a", 2, "0616080000", "2026-06-16 08:00:00")}));
  // Held as the running program holds it while it saves, but never let go:
  // the action waits its bounded while, then says why, with its name.
  TFileStream held(file, TFileMode::fmOpenReadWriteExclusive);
  const TRun run = Run({QStringLiteral("--data-dir"), Data.path(), QStringLiteral("--list")});
  EXPECT_EQ(1, run.Status);
  EXPECT_TRUE(run.Err.startsWith(QStringLiteral("koravel：Cannot open file "))) << run.Err.toStdString();
  EXPECT_EQ(QString(), run.Out);
}

}  // namespace
