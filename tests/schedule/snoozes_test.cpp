// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/snoozes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/gbk.h"
#include "testutil.h"

namespace {

// Builds a snooze from readable texts and moment strings, converting title and content to GBK to
// match how TSnooze holds them; the first moment is Due and the second is At, and content defaults
// to empty.
TSnooze Snooze(const QString& title, const char* due, const char* at, const QString& content = QString()) {
  return TSnooze{ToGbk(title), ToGbk(content), Moment(due), Moment(at)};
}

// Decodes the titles from GBK in list order, so comparisons check the order as well as which
// titles are present.
QStringList Titles(const std::vector<TSnooze>& snoozes) {
  QStringList titles;
  for (const TSnooze& s : snoozes) titles << FromGbk(s.Title);
  return titles;
}

// Each test gets a fresh temporary data directory, so Path() starts with nothing at the snoozes'
// path.
class SnoozesTest : public ::testing::Test {
 protected:
  QString Path() const { return Dir.Dir().SnoozesPath(); }
  // Titles of the opened popups, in the order they were opened, decoded from GBK.
  QStringList AlarmTitles() const {
    QStringList titles;
    for (const auto& a : Alarms.Opened) titles << FromGbk(a.Title);
    return titles;
  }
  TTempDataDir Dir;
  TFakeAlarms Alarms;
};

// Something else than a file at the snoozes' path is never opened (a FIFO
// would block), and the refusal names it.
TEST_F(SnoozesTest, SomethingElseThanAFileIsNeitherOpenedNorReplaced) {
  // Each row: what stands at the snoozes' path.
  const struct {
    const char* name;
    // Creates the object at the given path; an ASSERT inside the lambda ends only the lambda.
    std::function<void(const QString&)> make;
  } kCases[] = {
      {"a FIFO", [](const QString& path) { ASSERT_EQ(0, ::mkfifo(QFile::encodeName(path).constData(), 0600)); }},
      {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case uses its own directory, so the FIFO or folder of one case does not reach the next,
    // and the fixture's own path stays empty for the check after the loop.
    const TTempDataDir dir;
    const QString path = dir.Dir().SnoozesPath();
    c.make(path);
    // Reading, adding and the refusal run inside RunInChild and come back as one byte string, with
    // the three results joined by '|'; an empty result is reported as a hang.
    const std::optional<QByteArray> said = RunInChild([&] {
      TSnoozeList list(path);
      const QByteArray entries = QByteArray::number(qsizetype(list.Entries().size()));
      // Adding must not replace the object: it raises an error whose text names the path.
      const QString error = ErrorText([&] { list.Add(Snooze("会议", "2026-12-15 09:00:00", "2026-12-15 09:05:00")); });
      return list.Refusal().toUtf8() + "|" + entries + "|" + error.toUtf8();
    });
    ASSERT_TRUE(said.has_value()) << "the start hung";
    // The three parts are the refusal, the entry count and the error text, in that order.
    const QList<QByteArray> parts = said->split('|');
    ASSERT_EQ(3, parts.size()) << said->toStdString();
    EXPECT_TRUE(parts[0].contains(path.toUtf8())) << parts[0].toStdString();
    EXPECT_EQ("0", parts[1]);
    EXPECT_TRUE(parts[2].contains(path.toUtf8())) << parts[2].toStdString();
    // After the failed Add, the object at the path is still not a regular file.
    EXPECT_FALSE(QFileInfo(path).isFile());
  }
  // As a check, a path with nothing at it gives no refusal, so the refusals above come from the
  // object itself.
  EXPECT_TRUE(TSnoozeList(Path()).Refusal().isEmpty());
}

// A 100 MB snooze file used to be read and parsed whole (1.3 GiB of memory).
TEST_F(SnoozesTest, AFileFarTooLargeIsNotReadAndIsMovedAsideWhole) {
  // 9 << 20 = 9,437,184 bytes of zeros, just over the 8 MiB that the second half of the test shows
  // is still read.
  const qint64 size = qint64(9) << 20;
  {
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(size));
  }
  TSnoozeList list(Path());
  EXPECT_TRUE(list.Entries().empty());
  // The refusal names the path with native separators and the exact byte count, 9437184.
  EXPECT_TRUE(list.Refusal().contains(QDir::toNativeSeparators(Path()))) << list.Refusal().toStdString();
  EXPECT_TRUE(list.Refusal().contains(QString::number(size))) << list.Refusal().toStdString();
  list.Add(Snooze("会议", "2026-12-15 09:00:00", "2026-12-15 09:05:00"));
  // Adding moves the oversize file aside whole, so the backup is still 9,437,184 bytes and the new
  // file holds only the added snooze.
  EXPECT_EQ(size, QFileInfo(list.BackupPath()).size());
  EXPECT_EQ(QStringList({"会议"}), Titles(TSnoozeList(Path()).Entries()));
  // One of the largest size still read is read.
  QByteArray largest = ReadAll(Path());
  // Pads with spaces before the last '}' so the JSON stays valid and the file is exactly 8 << 20 =
  // 8,388,608 bytes, which is still read.
  largest.insert(largest.lastIndexOf('}'), QByteArray(int(8 << 20) - largest.size(), ' '));
  WriteAll(Path(), largest);
  const TSnoozeList again(Path());
  EXPECT_TRUE(again.Refusal().isEmpty());
  EXPECT_EQ(QStringList({"会议"}), Titles(again.Entries()));
}

// A missing file is not damage, and reading does not create it.
TEST_F(SnoozesTest, NoFileIsAnEmptyList) {
  const TSnoozeList list(Path());
  EXPECT_TRUE(list.Entries().empty());
  EXPECT_FALSE(list.NextDue().has_value());
  EXPECT_FALSE(list.Damaged());
  EXPECT_FALSE(QFile::exists(Path()));
}

// The inner block writes with one instance, and a separate instance then reads the file back.
TEST_F(SnoozesTest, ASnoozeSurvivesARestartWithItsTextsAndMoments) {
  {
    TSnoozeList list(Path());
    list.Add(Snooze("交电费", "2003-06-01 10:00:00", "2003-06-01 10:05:00", "月底前\r\n网上交"));
  }
  const TSnoozeList again(Path());
  ASSERT_EQ(1u, again.Entries().size());
  const TSnooze& s = again.Entries()[0];
  EXPECT_EQ(Gbk("交电费"), s.Title);
  // The CR LF pair inside the content survives the JSON round trip unchanged.
  EXPECT_EQ(Gbk("月底前\r\n网上交"), s.Content) << "the record's line breaks come back as they were";
  EXPECT_EQ(QString("2003-06-01 10:00:00"), Text(s.Due));
  EXPECT_EQ(QString("2003-06-01 10:05:00"), Text(s.At));
  EXPECT_FALSE(again.Damaged());

  // The file a person can read.
  const QJsonObject entry = QJsonDocument::fromJson(ReadAll(Path())).object()["snoozes"].toArray()[0].toObject();
  EXPECT_EQ(QString("交电费"), entry["title"].toString());
  EXPECT_EQ(QString("2003-06-01 10:00:00"), entry["due"].toString());
  EXPECT_EQ(QString("2003-06-01 10:05:00"), entry["at"].toString());
}

// The odd settings stay in force while writing and reading and are restored only afterwards, so
// both steps see them; the file keeps "yyyy-mm-dd hh:nn:ss" on a 24-hour clock.
TEST_F(SnoozesTest, MomentsInTheFileDoNotFollowTheDateSettings) {
  const TFormatSettings saved = FormatSettings();
  FormatSettings().DateSeparator = QLatin1Char('/');
  FormatSettings().ShortDateFormat = QStringLiteral("dd/mm/yyyy");
  FormatSettings().TwelveHourClock = true;
  {
    TSnoozeList list(Path());
    list.Add(Snooze("甲", "2003-06-01 13:00:00", "2003-06-01 13:05:00"));
  }
  const TSnoozeList again(Path());
  FormatSettings() = saved;
  ASSERT_EQ(1u, again.Entries().size());
  EXPECT_EQ(QString("2003-06-01 13:05:00"), Text(again.Entries()[0].At));
  EXPECT_TRUE(ReadAll(Path()).contains("\"2003-06-01 13:05:00\""));
}

// Entries are ordered by At, and ties keep the order of adding, whether snoozes were added singly
// or in a batch; Due plays no part in the order, since b2 (due 09:00) still follows b1.
TEST_F(SnoozesTest, EntriesStandEarliestFirstAndInOrderOfAddingWithinAMoment) {
  TSnoozeList list(Path());
  list.Add(Snooze("c", "2003-06-01 10:00:00", "2003-06-01 10:30:00"));
  list.Add({Snooze("a", "2003-06-01 10:00:00", "2003-06-01 10:05:00"),
            Snooze("b1", "2003-06-01 10:00:00", "2003-06-01 10:10:00")});
  list.Add(Snooze("b2", "2003-06-01 09:00:00", "2003-06-01 10:10:00"));
  EXPECT_EQ(QStringList({"a", "b1", "b2", "c"}), Titles(list.Entries()));
  EXPECT_EQ(QStringList({"a", "b1", "b2", "c"}), Titles(TSnoozeList(Path()).Entries()));
  // NextDue is the earliest At, which is a's 10:05.
  EXPECT_EQ(QString("2003-06-01 10:05:00"), Text(*list.NextDue()));
}

// Due(now) gives the entries whose At is at or before now, to the millisecond: 10:04:59.999 finds
// nothing, while 10:05:00.000 finds a.
TEST_F(SnoozesTest, DueFollowsTheSetClock) {
  TSnoozeList list(Path());
  list.Add({Snooze("a", "2003-06-01 10:00:00", "2003-06-01 10:05:00"),
            Snooze("b", "2003-06-01 10:00:00", "2003-06-01 10:10:00"),
            Snooze("c", "2003-06-02 08:00:00", "2003-06-02 09:00:00")});
  // Each row: now, the snoozes due.
  const struct {
    const char* now;
    QStringList due;
  } kCases[] = {
      {"2003-06-01 10:04:59.999", {}},
      {"2003-06-01 10:05:00.000", {"a"}},
      {"2003-06-01 10:09:59.000", {"a"}},
      {"2003-06-01 10:10:00.004", {"a", "b"}},
      {"2003-06-03 00:00:00.000", {"a", "b", "c"}},
      // A clock set back finds nothing due.
      {"2003-05-31 10:00:00.000", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.now);
    EXPECT_EQ(c.due, Titles(list.Due(Moment(c.now))));
  }
  // Due only reads the list and leaves it unchanged.
  EXPECT_EQ(3u, list.Entries().size()) << "looking takes nothing out";
}

// RingDueSnoozes opens one popup per due snooze, removes it, saves the file and calls OnChange
// once.
TEST_F(SnoozesTest, ASnoozeRingsOnceAtItsMomentWithItsOwnTextsAndDueMoment) {
  TSnoozeList list(Path());
  list.Add({Snooze("交电费", "2003-06-01 10:00:00", "2003-06-01 10:05:00", "月底前"),
            Snooze("later", "2003-06-01 10:00:00", "2003-06-01 11:00:00")});
  int changes = 0;
  list.OnChange = [&] { ++changes; };

  // Ten milliseconds early, nothing rings and OnChange is not called.
  RingDueSnoozes(list, Alarms, Moment("2003-06-01 10:04:59.990"));
  EXPECT_TRUE(Alarms.Opened.empty());
  EXPECT_EQ(0, changes);

  RingDueSnoozes(list, Alarms, Moment("2003-06-01 10:05:00.005"));
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(Gbk("交电费"), Alarms.Opened[0].Title);
  EXPECT_EQ(Gbk("月底前"), Alarms.Opened[0].Content);
  // The popup shows the snooze's Due (10:00) rather than its At (10:05).
  EXPECT_EQ(QString("2003-06-01 10:00:00"), Text(Alarms.Opened[0].Due)) << "when the reminder was due";
  EXPECT_EQ(QStringList({"later"}), Titles(list.Entries()));
  EXPECT_EQ(QStringList({"later"}), Titles(TSnoozeList(Path()).Entries())) << "the file no longer holds it";
  EXPECT_EQ(1, changes);
  EXPECT_EQ(QString("2003-06-01 11:00:00"), Text(*list.NextDue()));

  // A second later nothing new rings, because a was already taken out.
  RingDueSnoozes(list, Alarms, Moment("2003-06-01 10:05:01.005"));
  EXPECT_EQ(1u, Alarms.Opened.size()) << "rung once";
}

TEST_F(SnoozesTest, SnoozesDueWhileNotRunningRingAtTheNextStart) {
  {
    TSnoozeList list(Path());
    list.Add({Snooze("one", "2003-06-01 10:00:00", "2003-06-01 10:05:00"),
              Snooze("two", "2003-06-01 10:00:00", "2003-06-01 10:30:00"),
              Snooze("three", "2003-06-01 10:00:00", "2003-06-01 12:00:00")});
  }
  // Started again at 11:00: what came due meanwhile rings at once, the rest waits.
  TSnoozeList list(Path());
  // At 11:00, one (10:05) and two (10:30) are past and ring in list order, while three (12:00)
  // stays in the file.
  RingDueSnoozes(list, Alarms, Moment("2003-06-01 11:00:00.300"));
  EXPECT_EQ(QStringList({"one", "two"}), AlarmTitles());
  EXPECT_EQ(QStringList({"three"}), Titles(TSnoozeList(Path()).Entries()));
}

// SnoozeMoment adds the minutes to now and drops the part of the second, so 10:00:03.412 plus 5
// minutes gives 10:05:03; the later rows cross a midnight and a new year.
TEST_F(SnoozesTest, ASnoozeRingsAtTheTurnOfASecond) {
  // Each row: now, minutes, the snooze's moment.
  const struct {
    const char* now;
    int minutes;
    const char* want;
  } kCases[] = {
      {"2003-06-01 10:00:03.412", 5, "2003-06-01 10:05:03"},
      {"2003-06-01 23:45:00.999", 30, "2003-06-02 00:15:00"},
      {"2003-12-31 23:30:00.000", 60, "2004-01-01 00:30:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.now);
    const TDateTime at = SnoozeMoment(Moment(c.now), c.minutes);
    EXPECT_EQ(QString(c.want), Text(at));
    // Both sides are scaled by a further 86400, so any fraction of a second left in at shows as a
    // difference after rounding.
    EXPECT_EQ(SecondOf(at) * 86400, int64_t(std::llround(at * 86400 * 86400))) << "a whole second";
  }
}

TEST_F(SnoozesTest, AFailedSaveIsRaisedAndTheSnoozeStillRingsThisTime) {
  // The folder does not exist, so every save to this path fails.
  TSnoozeList list(Dir.Path("no such folder/Koravel-snoozes.json"));
  EXPECT_EQ(QString("Cannot create file %1").arg(list.Path()),
            ErrorText([&] { list.Add(Snooze("a", "2003-06-01 10:00:00", "2003-06-01 10:05:00")); }));
  EXPECT_EQ(1u, list.Entries().size()) << "kept for this run";
  // The save after ringing fails, but the popup has already opened and the entry is already gone
  // from memory.
  EXPECT_NE(kNoError, ErrorText([&] { RingDueSnoozes(list, Alarms, Moment("2003-06-01 10:05:00.005")); }));
  EXPECT_EQ(QStringList({"a"}), AlarmTitles()) << "the popup opened before the save failed";
  EXPECT_TRUE(list.Entries().empty()) << "and it does not ring every second from now on";
}

// A snooze file an editor or a crash left behind: what can be read rings,
// nothing is shown, and the whole file is kept aside before it is rewritten.
TEST_F(SnoozesTest, DamagedFilesGiveWhatCanBeReadAndAreKeptAside) {
  // good is one complete entry, and wrap opens the object and its array; each case closes them or
  // leaves them broken.
  const QByteArray good = R"({"title":"ok","content":"c","due":"2003-06-01 10:00:00","at":"2003-06-01 10:05:00"})";
  const QByteArray wrap = R"({"snoozes":[)";
  // Each row: file, titles read, damaged.
  const struct {
    const char* name;
    QByteArray file;
    QStringList titles;
    bool damaged;
  } kCases[] = {
      {"empty", "", {}, true},
      {"cut short", wrap + good + ",{\"title\":\"cut", {}, true},
      {"not JSON", "snoozes: none", {}, true},
      {"an array", "[" + good + "]", {}, true},
      {"no list", R"({"snoozes":{}})", {}, true},
      {"title a number", wrap + good + R"(,{"title":5,"at":"2003-06-01 10:05:00"}]})", {"ok"}, true},
      {"content a list",
       wrap + R"({"title":"x","content":[],"at":"2003-06-01 10:05:00"},)" + good + "]}",
       {"ok"},
       true},
      {"moment a number", wrap + good + R"(,{"title":"x","at":37773.5}]})", {"ok"}, true},
      {"no moment", wrap + good + R"(,{"title":"x"}]})", {"ok"}, true},
      {"no such day", wrap + good + R"(,{"title":"x","at":"2003-02-30 10:00:00"}]})", {"ok"}, true},
      {"other format", wrap + good + R"(,{"title":"x","at":"2003-06-01T10:05:00"}]})", {"ok"}, true},
      {"due of the wrong kind",
       wrap + good + R"(,{"title":"x","due":true,"at":"2003-06-01 10:05:00"}]})",
       {"ok"},
       true},
      {"entry not an object", wrap + good + ",3]}", {"ok"}, true},
      {"all well", wrap + good + "]}", {"ok"}, false},
      {"texts and due left out", R"({"snoozes":[{"at":"2003-06-01 10:05:00"}]})", {""}, false},
      {"no snoozes", R"({"snoozes":[]})", {}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same path is reused across cases, so the file and backup from the previous case are
    // removed first.
    QFile::remove(Path());
    QFile::remove(Path() + ".bak");
    WriteAll(Path(), c.file);
    TSnoozeList list(Path());
    EXPECT_EQ(c.titles, Titles(list.Entries()));
    EXPECT_EQ(c.damaged, list.Damaged());
    // Reading never rewrites the file, damaged or not.
    EXPECT_EQ(c.file, ReadAll(Path())) << "reading leaves the file alone";

    list.Add(Snooze("new", "2003-06-01 11:00:00", "2003-06-01 11:05:00"));
    // Only a damaged file is kept aside before the rewrite; an undamaged one is rewritten without
    // a backup.
    EXPECT_EQ(c.damaged, QFile::exists(list.BackupPath()));
    if (c.damaged) {
      EXPECT_EQ(c.file, ReadAll(list.BackupPath())) << "kept whole";
    }
    const TSnoozeList again(Path());
    // The rewritten file is whole: the readable titles come back, followed by "new", whose At of
    // 11:05 comes after 10:05.
    EXPECT_EQ(c.titles + QStringList{"new"}, Titles(again.Entries()));
    EXPECT_FALSE(again.Damaged());
  }
}

// A snooze without a due moment rings showing its At as the due moment.
TEST_F(SnoozesTest, ASnoozeWithoutItsDueMomentShowsItsOwn) {
  WriteAll(Path(), R"({"snoozes":[{"title":"x","at":"2003-06-01 10:05:00"}]})");
  TSnoozeList list(Path());
  RingDueSnoozes(list, Alarms, Moment("2003-06-01 10:05:00"));
  ASSERT_EQ(1u, Alarms.Opened.size());
  EXPECT_EQ(QString("2003-06-01 10:05:00"), Text(Alarms.Opened[0].Due));
}

}  // namespace
