// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/remove.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstring>

#include "platform/gbk.h"
#include "storetest.h"
#include "testutil.h"

namespace {

// One separator line of 36 dashes and a newline, 37 bytes, which opens and closes every archive
// entry.
const char kRule[] = "------------------------------------\n";

// Gives count distinct records, with title and text numbered by index, all daily and with the same
// times.
std::vector<TReminderRecord> Records(int count) {
  std::vector<TReminderRecord> records;
  records.reserve(size_t(count));
  for (int i = 0; i < count; ++i)
    records.push_back(MakeRecord("title " + QByteArray::number(i), rmDaily, "0601080000", "2026-06-16 08:00:00",
                                 "text " + QByteArray::number(i)));
  return records;
}

// Deletion times read as "yyyy-mm-dd hh:mm:ss".
void Use24HourTime() {
  // Changes the shared format settings; every caller holds a TFormatSettingsGuard around this
  // change.
  TFormatSettings& fs = FormatSettings();
  fs.TimeSeparator = QLatin1Char(':');
  fs.LongTimeLeadingZero = true;
  fs.TwelveHourClock = false;
}

// What one call to DeleteRecord gives back: its result, plus the header and record it fills in.
struct TDeletion {
  TDeleteResult Result;
  TDataHeader Header;
  TReminderRecord Record;
};

// k is the row to delete and n the number of rows the caller knows of; both go to DeleteRecord
// unchanged.
TDeletion Delete(const TTempDataDir& dir, bool toArchive, uint32_t k, uint32_t n, const TClock& clock) {
  TDeletion d;
  // The header starts zeroed and the record filled with 0xEE, so a test can see whether
  // DeleteRecord wrote to them.
  std::memset(&d.Header, 0, sizeof d.Header);
  std::memset(&d.Record, 0xEE, sizeof d.Record);
  const QString archive = dir.Archive();
  // Passing nullptr for the archive asks for a deletion with no archive entry.
  d.Result = DeleteRecord(dir.DataFile(), toArchive ? &archive : nullptr, k, n, d.Header, d.Record, clock);
  return d;
}

}  // namespace

// ArchiveTimeText puts "-" after the second character, a space after the fourth and ":" after the
// sixth and eighth. Separators missing because the text is short are appended at its end, and
// characters past the tenth are kept.
TEST(ArchiveTimeText, InsertsFourSeparatorsAppendingPastTheEnd) {
  // Each row: SetTime as stored, the text archived.
  const struct {
    const char* setTime;
    const char* want;
  } kCases[] = {
      {"0311142005", "03-11 14:20:05"},
      {"1231235959", "12-31 23:59:59"},
      {"", "- ::"},
      {"1", "1- ::"},
      {"0311", "03-11 ::"},
      {"03111420", "03-11 14:20:"},
      {"031114200599999", "03-11 14:20:0599999"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.setTime);
    EXPECT_EQ(QByteArray(c.want), ArchiveTimeText(QByteArray(c.setTime)));
  }
}

TEST(ArchiveEntry, HoldsTheSevenPiecesInGbkWithLfOnly) {
  TFormatSettingsGuard guard;
  Use24HourTime();
  // Each row: title, SetTime, content, deletion time, the entry as a person reads it.
  const struct {
    const char* name;
    QString title;
    const char* setTime;
    QString content;
    const char* deleted;
    QString want;
  } kCases[] = {
      {"full", QStringLiteral("开会"), "0311142005", QStringLiteral("带上\r\n报告"), "2026-12-15 09:30:00",
       QStringLiteral("------------------------------------\n"
                      "建立时间 : 03-11 14:20:05\n"
                      "删除时间 : 2026-12-15 09:30:00\n"
                      "标题 : 开会\n\n"
                      "内容 : \n"
                      "带上\r\n报告\n"
                      "------------------------------------\n")},
      {"empty title", QString(), "0311142005", QStringLiteral("x"), "2026-12-15 09:30:00",
       QStringLiteral("------------------------------------\n"
                      "建立时间 : 03-11 14:20:05\n"
                      "删除时间 : 2026-12-15 09:30:00\n"
                      "标题 : \n\n"
                      "内容 : \n"
                      "x\n"
                      "------------------------------------\n")},
      {"empty text", QStringLiteral("t"), "0311142005", QString(), "2026-12-15 09:30:00",
       QStringLiteral("------------------------------------\n"
                      "建立时间 : 03-11 14:20:05\n"
                      "删除时间 : 2026-12-15 09:30:00\n"
                      "标题 : t\n\n"
                      "内容 : \n"
                      "\n"
                      "------------------------------------\n")},
      {"empty SetTime", QStringLiteral("t"), "", QStringLiteral("x"), "2026-12-15 09:30:00",
       QStringLiteral("------------------------------------\n"
                      "建立时间 : - ::\n"
                      "删除时间 : 2026-12-15 09:30:00\n"
                      "标题 : t\n\n"
                      "内容 : \n"
                      "x\n"
                      "------------------------------------\n")},
      {"deleted at midnight", QStringLiteral("t"), "0311142005", QStringLiteral("x"), "2026-12-15 00:00:00.400",
       QStringLiteral("------------------------------------\n"
                      "建立时间 : 03-11 14:20:05\n"
                      "删除时间 : 2026-12-15\n"
                      "标题 : t\n\n"
                      "内容 : \n"
                      "x\n"
                      "------------------------------------\n")},
  };
  for (const auto& c : kCases) {
    // The CR LF stored in the content stays, while every line the entry adds ends in LF alone. A
    // deletion at exactly 00:00:00 shows the date only, and fractions of a second never appear.
    SCOPED_TRACE(c.name);
    // Title and content go in as GBK bytes, the way records store them.
    const TReminderRecord record = MakeRecord(ToGbk(c.title), rmDaily, c.setTime, "", ToGbk(c.content));
    EXPECT_EQ(ToGbk(c.want), ArchiveEntry(record, Moment(c.deleted)));
  }
}

TEST(ArchiveEntry, LabelsAreGbkBytes) {
  TFormatSettingsGuard guard;
  Use24HourTime();
  const TReminderRecord record = MakeRecord("t", rmDaily, "0311142005", "", "x");
  const QByteArray entry = ArchiveEntry(record, Moment("2026-12-15 09:30:00"));
  // "建立时间 : " is 11 bytes, "标题 : " 7.
  EXPECT_EQ(QByteArray::fromHex("bda8c1a2cab1bce4203a20") + "03-11 14:20:05\n", entry.mid(37, 26));
  EXPECT_TRUE(entry.contains(QByteArray::fromHex("b1eacce2203a20") + "t\n\n"));
  // Content "x" has no CR, and every line the entry adds ends in LF, so the entry holds no CR at
  // all.
  EXPECT_FALSE(entry.contains('\r'));
}

TEST(ArchiveEntry, DeletionTimeFollowsTheTimeSettings) {
  TFormatSettingsGuard guard;
  TFormatSettings& fs = FormatSettings();
  // A 12-hour clock without leading zero, with the PM string placed before the time: 21:30:00
  // becomes that string, a space, then 9:30:00.
  fs.TwelveHourClock = true;
  fs.LongTimeLeadingZero = false;
  fs.TimePMString = QStringLiteral("下午");
  fs.DesignatorBeforeTime = true;
  const TReminderRecord record = MakeRecord("t", rmDaily, "0311142005", "", "x");

  const QByteArray entry = ArchiveEntry(record, Moment("2026-12-15 21:30:00"));

  EXPECT_TRUE(entry.contains(ToGbk(QStringLiteral("删除时间 : 2026-12-15 下午 9:30:00\n"))));
}

// The deletion time is shown to a person and follows the locale, as it
// always did; the set time is the record's own "MMDDhhnnss" with ":".
TEST(ArchiveEntry, DeletionTimeInTheLocalesFormSetTimeWithColons) {
  const TFormatSettingsGuard guard;
  // This locale separates hours, minutes and seconds with ".", which the deletion time picks up
  // while the set time keeps ":".
  LoadTimeSettings(QLocale(QStringLiteral("da_DK")));
  const TReminderRecord record = MakeRecord("t", rmDaily, "0311142005", "", "x");

  const QByteArray entry = ArchiveEntry(record, Moment("2026-12-15 21:30:00"));

  EXPECT_TRUE(entry.contains(ToGbk(QStringLiteral("建立时间 : 03-11 14:20:05\n"))));
  EXPECT_TRUE(entry.contains(ToGbk(QStringLiteral("删除时间 : 2026-12-15 21.30.00\n"))));
}

TEST(DeleteRecord, MovesLaterRecordsDownAndCutsTheLastRecord) {
  // Each row: records in the file, the row deleted, the records left in order.
  const struct {
    const char* name;
    int count;
    uint32_t k;
    std::vector<int> left;
  } kCases[] = {
      {"last of three", 3, 2, {0, 1}},
      {"the only one", 1, 0, {}},
      {"row 0 of three", 3, 0, {1, 2}},
      {"middle of five", 5, 2, {0, 1, 3, 4}},
  };
  // Each row runs with and without an archive; the data file must end the same either way.
  for (const bool toArchive : {false, true}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(QStringLiteral("%1, archive %2").arg(c.name).arg(toArchive).toStdString());
      TTempDataDir dir;
      const std::vector<TReminderRecord> records = Records(c.count);
      WriteAll(dir.DataFile(), MakeDataFile(records));

      const TDeletion d = Delete(dir, toArchive, c.k, uint32_t(c.count), TFixedClock(Moment("2026-06-15 12:00:00")));

      std::vector<TReminderRecord> left;
      for (const int i : c.left) left.push_back(records[size_t(i)]);
      EXPECT_EQ(TDeleteResult::Deleted, d.Result);
      // The remaining records keep their old order with nothing between them, and the file is
      // exactly one record shorter.
      EXPECT_EQ(MakeDataFile(left), ReadAll(dir.DataFile()));
      EXPECT_EQ(uint32_t(c.count - 1), d.Header.Count);
      // An archive file appears only when archiving was asked for.
      EXPECT_EQ(toArchive, QFile::exists(dir.Archive()));
    }
  }
}

TEST(DeleteRecord, RewritesTheSignatureAndLowersCountAsStored) {
  TTempDataDir dir;
  const std::vector<TReminderRecord> records = Records(2);
  // Count 0 although the list shows two rows: the stored Count is lowered.
  QByteArray before = MakeDataFile(0, records);
  // Lower-case letters and a nonzero third byte go in the signature; the fourth byte, 0x7e, is
  // meant to survive.
  before.replace(4, 4, QByteArray("vq\x05\x7e", 4));
  WriteAll(dir.DataFile(), before);

  const TDeletion d = Delete(dir, false, 0, 2, TFixedClock(Moment("2026-06-15 12:00:00")));

  const QByteArray after = ReadAll(dir.DataFile());
  // Count 0 minus one wraps to 0xFFFFFFFF. The first three signature bytes are rewritten as 'V',
  // 'Q', 0, and the fourth stays 0x7e.
  EXPECT_EQ(QByteArray::fromHex("ffffffff5651007e"), after.left(8));
  // Row 0 is gone and record 1 now fills the first slot.
  EXPECT_EQ(Bytes(records[1]), after.mid(8));
  EXPECT_EQ(0xFFFFFFFFu, d.Header.Count);
  EXPECT_EQ(0, std::memcmp(d.Header.Signature, "VQ\0\x7e", 4));
}

TEST(DeleteRecord, DirectDeletionNeitherReadsTheRecordNorTouchesTheArchive) {
  TTempDataDir dir;
  const std::vector<TReminderRecord> records = Records(2);
  // The header counts three, but record 2, the one deleted, is missing.
  const QByteArray before = MakeDataFile(3, records);
  WriteAll(dir.DataFile(), before);
  const TFixedClock clock(Moment("2026-06-15 12:00:00"));

  // Archiving needs row 2 itself, which the file lacks, so the read fails before anything is
  // written.
  EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] { Delete(dir, true, 2, 3, clock); }));
  EXPECT_EQ(before, ReadAll(dir.DataFile()));
  EXPECT_FALSE(QFile::exists(dir.Archive()));

  const TDeletion d = Delete(dir, false, 2, 3, clock);
  EXPECT_EQ(TDeleteResult::Deleted, d.Result);
  // The record still holds Delete's 0xEE fill, so a direct deletion never reads it.
  EXPECT_EQ(QByteArray(sizeof d.Record, '\xee'), Bytes(d.Record));
  // Count drops from 3 to 2, and 320 bytes are cut from the end of the file, so record 1 goes too.
  EXPECT_EQ(MakeDataFile(2, {records[0]}), ReadAll(dir.DataFile()));
  EXPECT_FALSE(QFile::exists(dir.Archive()));
}

TEST(DeleteRecord, ArchivesTheRecordBeforeRemovingIt) {
  TFormatSettingsGuard guard;
  Use24HourTime();
  TTempDataDir dir;
  const TReminderRecord meeting = MakeRecord(ToGbk(QStringLiteral("开会")), rmWeekly, "0311142005",
                                             "2026-03-11 14:20:05", ToGbk(QStringLiteral("带上\r\n报告")));
  const std::vector<TReminderRecord> others = Records(2);
  WriteAll(dir.DataFile(), MakeDataFile({meeting, others[0], others[1]}));
  // The clock stands 0.75 s past the full second; the entry shows whole seconds only.
  TFixedClock clock(Moment("2026-12-15 09:30:00.750"));

  const TDeletion first = Delete(dir, true, 0, 3, clock);
  const QByteArray firstEntry =
      ToGbk(QStringLiteral("------------------------------------\n"
                           "建立时间 : 03-11 14:20:05\n"
                           "删除时间 : 2026-12-15 09:30:00\n"
                           "标题 : 开会\n\n"
                           "内容 : \n"
                           "带上\r\n报告\n"
                           "------------------------------------\n"));
  EXPECT_EQ(TDeleteResult::Deleted, first.Result);
  EXPECT_EQ(firstEntry, ReadAll(dir.Archive()));

  // A second deletion appends its entry right behind the first one's closing line.
  clock.Advance(90);
  // Advance(90) moves the clock to 09:31:30.750, which the entry shows as 09:31:30. The list now
  // has two rows, so n is 2.
  EXPECT_EQ(TDeleteResult::Deleted, Delete(dir, true, 0, 2, clock).Result);
  const QByteArray archive = ReadAll(dir.Archive());
  EXPECT_EQ(firstEntry, archive.left(firstEntry.size()));
  EXPECT_EQ(ArchiveEntry(others[0], Moment("2026-12-15 09:31:30")), archive.mid(firstEntry.size()));
  // The first entry's closing separator and the second's opening one stand next to each other.
  EXPECT_TRUE(archive.contains(QByteArray(kRule) + kRule));
  EXPECT_EQ(MakeDataFile({others[1]}), ReadAll(dir.DataFile()));
}

TEST(DeleteRecord, AppendsToAnExistingArchive) {
  TFormatSettingsGuard guard;
  Use24HourTime();
  TTempDataDir dir;
  const std::vector<TReminderRecord> records = Records(1);
  WriteAll(dir.DataFile(), MakeDataFile(records));
  // Text already in the archive, not in entry form.
  WriteAll(dir.Archive(), "older entries\n");
  const TFixedClock clock(Moment("2026-06-15 12:00:00"));

  EXPECT_EQ(TDeleteResult::Deleted, Delete(dir, true, 0, 1, clock).Result);

  // The new entry is appended after the old text, which is left as it was.
  EXPECT_EQ("older entries\n" + ArchiveEntry(records[0], clock.Now()), ReadAll(dir.Archive()));
}

// 备忘录.rtf as a symbolic link used to be followed wherever it pointed: a
// deletion appended to any file the link named, and created the target of a
// link to nowhere. Only a link to a file in the data folder is followed.
TEST(DeleteRecord, TheArchiveFollowsALinkOnlyToAFileInTheDataFolder) {
  TFormatSettingsGuard guard;
  Use24HourTime();
  const std::vector<TReminderRecord> records = Records(2);
  const QByteArray before = MakeDataFile(records);
  const TFixedClock clock(Moment("2026-06-15 12:00:00"));
  // Each row: where the link points, what stands there beforehand (nothing
  // when null), whether that is in the data folder (else in another one), and
  // whether the entry goes there.
  const struct {
    const char* name;
    const char* target;
    const char* was;
    bool inDataFolder;
    bool followed;
  } kCases[] = {
      {"a file elsewhere", "notes.txt", "someone else's\n", false, false},
      {"nowhere elsewhere", "new.rtf", nullptr, false, false},
      {"nowhere in the folder", "new.rtf", nullptr, true, false},
      {"a folder in the folder", "sub", nullptr, true, false},
      {"a file in the folder", "old.rtf", "older entries\n", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir, elsewhere;
    WriteAll(dir.DataFile(), before);
    // Depending on the row, the target lies in the data folder or in a second temporary folder.
    const QString target = c.inDataFolder ? dir.Path(c.target) : elsewhere.Path(c.target);
    if (c.was) WriteAll(target, c.was);
    // This row's target is made a directory instead of a file.
    if (QString(c.target) == "sub") {
      ASSERT_TRUE(QDir().mkdir(target));
    }
    // The archive path becomes a symbolic link to the target; symlink returns 0 on success.
    ASSERT_EQ(0, ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.Archive()).constData()));

    const TDeletion d = Delete(dir, true, 0, 2, clock);

    // The link itself is never replaced by a file, whichever way the row goes.
    EXPECT_TRUE(QFileInfo(dir.Archive()).isSymLink());
    if (c.followed) {
      EXPECT_EQ(TDeleteResult::Deleted, d.Result);
      // The entry is appended to the target's old text, and row 0 is removed from the data file.
      EXPECT_EQ(c.was + ArchiveEntry(records[0], clock.Now()), ReadAll(target));
      EXPECT_EQ(MakeDataFile({records[1]}), ReadAll(dir.DataFile()));
    } else {
      // Refused, and the reminder stays.
      EXPECT_EQ(TDeleteResult::ArchiveFailed, d.Result);
      EXPECT_EQ(before, ReadAll(dir.DataFile()));
      // A target that held nothing beforehand is still not a regular file afterwards.
      if (c.was)
        EXPECT_EQ(QByteArray(c.was), ReadAll(target));
      else
        EXPECT_FALSE(QFileInfo(target).isFile());
    }
  }
}

TEST(DeleteRecord, KeepsTheRecordWhenTheArchiveFails) {
  const QByteArray before = MakeDataFile(Records(3));
  // 2000 bytes of older archive text.
  const QByteArray oldArchive(2000, 'a');
  // Each row: the archive before (a directory, held by another program, or
  // its bytes; absent: none), the room left for any file (0: no limit), the
  // row deleted, and whether the archive is there afterwards.
  enum TArchiveKind { akDirectory, akHeld, akBytes, akAbsent };
  const struct {
    const char* name;
    TArchiveKind kind;
    QByteArray archive;
    int64_t limit;
    uint32_t row;
  } kCases[] = {
      {"a directory in its place", akDirectory, {}, 0, 0},
      {"held by another program", akHeld, "old\n", 0, 1},
      // Half an entry used to stay behind in the archive.
      {"room for ten more bytes only", akBytes, oldArchive, oldArchive.size() + 10, 0},
      // The first archived deletion failing leaves no archive at all.
      {"the first entry without room", akAbsent, {}, 10, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), before);
    if (c.kind == akDirectory) {
      ASSERT_TRUE(QDir(dir.Path(QString())).mkdir(QFileInfo(dir.Archive()).fileName()));
    }
    if (c.kind == akHeld || c.kind == akBytes) WriteAll(dir.Archive(), c.archive);
    // The lambda returns an int so that it can also run through RunWithFileSizeLimit, whose result
    // is compared as an int below.
    const auto deleteRow = [&] {
      return int(Delete(dir, true, c.row, 3, TFixedClock(Moment("2026-06-15 12:00:00"))).Result);
    };
    int result;
    if (c.kind == akHeld) {
      // Another exclusive open of the archive, held while the deletion runs.
      TFileStream holder(dir.Archive(), TFileMode::fmOpenReadExclusive);
      result = deleteRow();
    } else {
      // A positive limit caps how large any file may grow while the deletion runs; a limit of 0
      // runs it directly.
      result = c.limit > 0 ? RunWithFileSizeLimit(c.limit, deleteRow) : deleteRow();
    }
    // Every row fails at the archive step and leaves the data file as it was.
    EXPECT_EQ(int(TDeleteResult::ArchiveFailed), result);
    EXPECT_EQ(before, ReadAll(dir.DataFile()));
    if (c.kind == akDirectory) {
      EXPECT_TRUE(QFileInfo(dir.Archive()).isDir());
    } else if (c.kind == akAbsent) {
      EXPECT_FALSE(QFile::exists(dir.Archive()));
    } else {
      // An archive that existed keeps exactly its old bytes, so no partial entry remains in it.
      EXPECT_EQ(c.archive, ReadAll(dir.Archive()));
    }
  }
}

TEST(DeleteRecord, MissingOrShortDataFileChangesNothing) {
  TTempDataDir dir;
  const TFixedClock clock(Moment("2026-06-15 12:00:00"));
  // Nothing exists yet: opening the data file fails, and no archive appears.
  EXPECT_EQ(QStringLiteral("Cannot open file ") + dir.DataFile(), ErrorText([&] { Delete(dir, true, 0, 1, clock); }));
  EXPECT_FALSE(QFile::exists(dir.Archive()));

  // Four bytes, half a header.
  const QByteArray shortHeader = QByteArray::fromHex("01000000");
  WriteAll(dir.DataFile(), shortHeader);
  for (const bool toArchive : {false, true}) {
    // The header read fails in both modes, and neither the data file nor the archive changes.
    EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] { Delete(dir, toArchive, 0, 1, clock); }));
    EXPECT_EQ(shortHeader, ReadAll(dir.DataFile()));
  }
  EXPECT_FALSE(QFile::exists(dir.Archive()));
}

// Records used to move one write at a time: a failure part-way left one twice.
TEST(DeleteRecord, AWriteFailingPartWayLeavesTheFileAsItWas) {
  TTempDataDir dir;
  const std::vector<TReminderRecord> records = Records(5);
  const QByteArray before = MakeDataFile(records);
  WriteAll(dir.DataFile(), before);

  // Writes end at byte 648, part-way through the new image.
  const int result = RunWithFileSizeLimit(8 + 320 * 2, [&] {
    Delete(dir, false, 0, 5, TFixedClock(Moment("2026-06-15 12:00:00")));
    return 0;
  });

  // The run ends with kChildWriteError instead of the lambda's 0.
  EXPECT_EQ(kChildWriteError, result);
  const QByteArray after = ReadAll(dir.DataFile());
  // Not one byte differs, although the write got part of the way.
  EXPECT_EQ(before, after);
}

TEST(DeleteRecordsWhere, RemovesEveryMatchInOneSaveArchivedInTheFilesOrder) {
  const std::vector<TReminderRecord> three = Records(3);
  // Matches only "title 1".
  const auto second = [](const TReminderRecord& record) { return SlotText(record.Title).endsWith('1'); };
  // Matches "title 0" and "title 2".
  const auto firstAndLast = [](const TReminderRecord& record) { return !SlotText(record.Title).endsWith('1'); };
  const TFixedClock clock(Moment("2026-06-15 12:00:00"));
  for (const bool archive : {false, true}) {
    SCOPED_TRACE(archive);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile(three));
    const QString path = dir.Archive();
    // Starts true, so the check below shows that a successful call clears it.
    bool failed = true;
    // The result is the number of records removed: two of three.
    EXPECT_EQ(2, DeleteRecordsWhere(dir.DataFile(), archive ? &path : nullptr, firstAndLast, clock, failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(MakeDataFile({three[1]}), ReadAll(dir.DataFile()));
    EXPECT_EQ(archive, QFile::exists(path));
    if (archive) {
      // Both entries carry the same clock time and follow the order of the records in the file.
      EXPECT_EQ(ArchiveEntry(three[0], clock.Now()) + ArchiveEntry(three[2], clock.Now()), ReadAll(path));
    }
    // Nothing to remove: nothing written.
    EXPECT_EQ(0, DeleteRecordsWhere(dir.DataFile(), nullptr, firstAndLast, clock, failed));
    // Removing the last record leaves a file of just a header with Count 0.
    EXPECT_EQ(1, DeleteRecordsWhere(dir.DataFile(), nullptr, second, clock, failed));
    EXPECT_EQ(MakeDataFile({}), ReadAll(dir.DataFile()));
  }
  // An archive that cannot be written removes nothing.
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile(three));
  // A directory at the archive path makes the archive write fail.
  ASSERT_TRUE(QDir(dir.Path(QString())).mkdir(QFileInfo(dir.Archive()).fileName()));
  const QString path = dir.Archive();
  // Starts false, so the check below shows that a failure sets it.
  bool failed = false;
  // No record is removed when the archive cannot be written, and the file keeps all three.
  EXPECT_EQ(0, DeleteRecordsWhere(dir.DataFile(), &path, firstAndLast, clock, failed));
  EXPECT_TRUE(failed);
  EXPECT_EQ(MakeDataFile(three), ReadAll(dir.DataFile()));
}
