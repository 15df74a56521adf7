// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/datafile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "storetest.h"
#include "testutil.h"

namespace {

// What a reader of the list gets: the header, then Count records by position,
// or the error that stopped it.
struct TListRead {
  // Titles of the records read, in index order, each cut at its first zero byte by SlotText; after
  // an error it still holds those read before it.
  QList<QByteArray> Titles;
  // The message of the EPlatformError that ended the read, or empty when all Count records were
  // read.
  QString Error;
};

// Works on anything ReadHeader and ReadRecord accept, so one loop checks both a TFileStream and a
// TDataImage against the same table of cases.
template <class TSource>
TListRead ReadList(TSource& source) {
  TListRead read;
  try {
    const TDataHeader header = ReadHeader(source);
    // Exactly header.Count records are asked for, by index. Bytes behind the last counted record
    // are never looked at, and a Count larger than the data ends in the error caught below.
    for (uint32_t i = 0; i < header.Count; ++i) read.Titles << SlotText(ReadRecord(source, i).Title);
  } catch (const EPlatformError& e) {
    read.Error = e.Message();
  }
  return read;
}

// Three records with distinct titles, repeat kinds and times, so a record read from the wrong
// position shows up as a mismatch.
const TReminderRecord kFirst = MakeRecord("first", rmDaily, "0601073000", "2026-06-02 07:30:00", "one");
const TReminderRecord kSecond = MakeRecord("second", rmWeekly, "0315120000", "2026-06-19 12:00:00", "two");
const TReminderRecord kThird = MakeRecord("third", rmYearly, "1224180000", "2026-12-24 18:00:00", "three");

}  // namespace

// A file holding two records is in place first, so the exact 8-byte result proves CreateDataFile
// truncates rather than writing over the start.
TEST(DataFile, CreateWritesTheHeaderAloneReplacingAnyOldFile) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({kFirst, kSecond}));

  const TDataHeader header = CreateDataFile(dir.DataFile());

  // Eight bytes only: Count 0 in the first four, then the signature, with no record after it.
  EXPECT_EQ(QByteArray::fromHex("0000000056510000"), ReadAll(dir.DataFile()));
  EXPECT_EQ(0u, header.Count);
  // The returned header matches what was written, so a caller can use it without reading the file
  // back.
  EXPECT_EQ(0, std::memcmp(header.Signature, "VQ\0\0", 4));
}

TEST(DataFile, CreateInAMissingDirectoryFails) {
  TTempDataDir dir;
  const QString path = dir.Path(QStringLiteral("missing/Vesk.Dat"));
  EXPECT_EQ(QStringLiteral("Cannot create file ") + path, ErrorText([&] { CreateDataFile(path); }));
}

// Only the first three bytes decide: 'V' and 'Q' in that case and order, then a zero byte. Any
// fourth byte passes.
TEST(DataFile, SignatureIsVQZeroWithTheFourthByteIgnored) {
  // Each row: the four signature bytes, whether the test passes.
  const struct {
    const char* bytes;
    bool ok;
  } kCases[] = {
      {"VQ\0\0", true},  {"VQ\0x", true},  {"VQ\0\xff", true},  {"vq\0\0", false},
      {"Vq\0\0", false}, {"VQ1\0", false}, {"VQ\x01\0", false}, {"QV\0\0", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(QByteArray(c.bytes, 4).toHex().constData());
    // Count and signature start at zero, so only the four copied bytes differ between rows.
    TDataHeader header{0, {}};
    std::memcpy(header.Signature, c.bytes, 4);
    EXPECT_EQ(c.ok, CheckSignature(header));
  }
}

TEST(DataFile, ExistsOnlyForAFile) {
  TTempDataDir dir;
  EXPECT_FALSE(DataFileExists(dir.DataFile()));
  // A directory at the data file's path must not count as the file.
  ASSERT_TRUE(QDir(dir.Path(QString())).mkdir(QStringLiteral("Vesk.Dat")));
  EXPECT_FALSE(DataFileExists(dir.DataFile()));

  TTempDataDir other;
  WriteAll(other.DataFile(), MakeDataFile({}));
  // A file holding only a header is enough.
  EXPECT_TRUE(DataFileExists(other.DataFile()));
}

TEST(DataFile, ReadersTakeCountRecordsByPosition) {
  // Each row: what the file holds, the titles a reader gets, the error it meets.
  const struct {
    const char* name;
    QByteArray file;
    QList<QByteArray> titles;
    const char* error;
  } kCases[] = {
      {"count 0, a record behind the header", MakeDataFile(0, {kFirst}), {}, ""},
      {"count 0, stray bytes", MakeDataFile(0, {}) + "junk", {}, ""},
      {"bytes after the last record", MakeDataFile(2, {kFirst, kSecond, kThird}) + "tail", {"first", "second"}, ""},
      {"count beyond the records", MakeDataFile(3, {kFirst, kSecond}), {"first", "second"}, "Stream read error"},
      {"last record cut short", MakeDataFile({kFirst, kSecond}).chopped(1), {"first"}, "Stream read error"},
      {"header cut short", QByteArray::fromHex("0000000056"), {}, "Stream read error"},
      {"empty file", QByteArray(), {}, "Stream read error"},
  };
  // Every row is read twice, through a stream and through a loaded image, and both must give the
  // same titles and error.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), c.file);

    TListRead fromFile;
    {
      // The braces close this exclusive stream before LoadDataImage opens the same file below.
      TFileStream file(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive);
      fromFile = ReadList(file);
    }
    EXPECT_EQ(c.titles, fromFile.Titles);
    EXPECT_EQ(QString::fromLatin1(c.error), fromFile.Error);

    TListRead fromImage;
    // LoadDataImage sits inside the try, so an error while loading lands in Error just as one
    // while reading does.
    try {
      TDataImage image = LoadDataImage(dir.DataFile());
      fromImage = ReadList(image);
    } catch (const EPlatformError& e) {
      fromImage.Error = e.Message();
    }
    EXPECT_EQ(c.titles, fromImage.Titles);
    EXPECT_EQ(QString::fromLatin1(c.error), fromImage.Error);
  }
}

// A file of mostly empty records (a 4 GiB hole with a Count to match) used
// to be read whole and written back as millions of empty reminders.
TEST(DataFile, AFileOfMostlyEmptyRecordsLooksDamagedAndIsNeverWritten) {
  // Each row: real records, then empty ones (zero bytes), and whether that
  // is damage. Older builds accept them all, so only a file no person made
  // is refused.
  const struct {
    const char* name;
    int real, empty;
    bool damaged;
  } kCases[] = {
      {"no records", 0, 0, false},
      {"a few empty among real ones", 5, 3, false},
      {"empty ones alone, a few", 0, 2, false},
      {"one fewer than the number that counts", 10, 1023, false},
      {"half of them empty", 1100, 1100, false},
      {"mostly empty", 100, 1024, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    // c.real copies of kFirst; the resize then appends c.empty records made of zero bytes only.
    std::vector<TReminderRecord> records(size_t(c.real), kFirst);
    records.resize(size_t(c.real) + size_t(c.empty), TReminderRecord{});
    const QByteArray file = MakeDataFile(records);
    WriteAll(dir.DataFile(), file);
    // The check is made on an image loaded from the path and on one built from the same bytes in
    // memory.
    EXPECT_EQ(c.damaged, LoadDataImage(dir.DataFile()).LooksDamaged());
    EXPECT_EQ(c.damaged, TDataImage(file).LooksDamaged());
    // The callback changes nothing and returns true, so ChangeDataFile goes on to save. A damaged
    // image must make that save throw.
    const QString error = ErrorText([&] { ChangeDataFile(dir.DataFile(), [](TDataImage&) { return true; }); });
    // The rows draw the line: 10 real with 1023 empty is accepted, 100 real with 1024 empty is
    // refused, and 1100 empty beside 1100 real is accepted again.
    EXPECT_EQ(c.damaged, error.contains(QStringLiteral("看起来已损坏"))) << error.toStdString();
    // Whether the save went through or was refused, the bytes on disk equal what was written.
    EXPECT_EQ(file, ReadAll(dir.DataFile()));
  }

  // A hole of 256 MiB whose Count names every record it could hold: a little
  // of it is read, and it stays as it was.
  TTempDataDir dir;
  // 256 MiB, that is 268435456 bytes.
  const qint64 size = qint64(256) << 20;
  {
    QFile hole(dir.DataFile());
    ASSERT_TRUE(hole.open(QIODevice::WriteOnly));
    // resize grows the file with zero bytes, so every record slot behind the header is empty.
    ASSERT_TRUE(hole.resize(size));
    // Count is (268435456 - 8) / 320 = 838860, the number of whole records that fit behind the
    // header.
    const QByteArray header = MakeDataFile(uint32_t((size - 8) / 320), {});
    ASSERT_EQ(8, hole.write(header));
  }
  const TDataImage image = LoadDataImage(dir.DataFile());
  EXPECT_TRUE(image.LooksDamaged());
  // Only a bounded prefix of the hole, at most 4 MiB, ends up in the image.
  EXPECT_LE(image.Bytes().size(), qsizetype(4) << 20);
  // Saving an image that looks damaged is refused, and the file keeps its full size.
  EXPECT_TRUE(ErrorText([&] { SaveDataImage(dir.DataFile(), image); }).contains(QStringLiteral("看起来已损坏")));
  EXPECT_EQ(size, QFileInfo(dir.DataFile()).size());
}

// RecordStart(i) is 8 + i * 320 as a 64-bit value. For 13421772 that is 8 + 4294967040 =
// 4294967048, still below 2^32.
TEST(DataFile, RecordStartIsComputedIn64Bits) {
  // Each row: index, where its record starts.
  const struct {
    uint32_t index;
    int64_t start;
  } kCases[] = {
      {0, 8},
      {1, 328},
      {2, 648},
      {13421772, 4294967048},
      {13421773, 4294967368},  // past 2^32: a 32-bit sum would wrap to 72
      {0xffffffff, 8 + int64_t{0xffffffff} * 320},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(c.start, RecordStart(c.index));
  }
}

TEST(DataFile, SlotTextStopsAtTheZeroOrTheSlotsEnd) {
  // The Title, SetTime and Content slots sit at record offsets 0, 40 and 64, which are 8 bytes
  // later in the file.
  QByteArray bytes = MakeDataFile({kFirst});
  // Title: 32 bytes without a zero, followed by Active = 1.
  bytes.replace(8, 32, QByteArray(32, 'T'));
  // Content: 256 bytes without a zero, the last byte of the file.
  QByteArray content(256, 'c');
  // A distinct last byte shows that SlotText reads right up to the end of the 256-byte slot.
  content[255] = 'Z';
  bytes.replace(8 + 64, 256, content);
  // SetTime: text, zero, then leftovers of a longer text.
  bytes.replace(8 + 40, 16,
                QByteArray("0102\0"
                           "0304050607\0\0\0\0\0",
                           16));

  // RecordAt reads record 0 straight from the byte array.
  const TReminderRecord record = RecordAt(bytes, 0);
  // With no zero in the title slot, the text is all 32 bytes and does not run on into the Active
  // byte that follows.
  EXPECT_EQ(QByteArray(32, 'T'), SlotText(record.Title));
  EXPECT_EQ(1, record.Active);
  EXPECT_EQ(content, SlotText(record.Content));
  // Only the text before the first zero counts; the digits after it are ignored.
  EXPECT_EQ(QByteArray("0102"), SlotText(record.SetTime));
}

TEST(DataFile, SlotViewOfCopiedBytesStopsAtTheZero) {
  // Each row: the bytes copied out of a slot, the text.
  const struct {
    QByteArray bytes, want;
  } kCases[] = {
      {QByteArray("ab\0cd", 5), "ab"},
      {"abc", "abc"},
      {QByteArray(), QByteArray()},
      {QByteArray("\0x", 2), QByteArray()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.bytes.toHex().constData());
    // Bytes after the first zero are dropped. With no zero the whole array is the text, and a
    // leading zero gives an empty one.
    EXPECT_EQ(c.want, SlotView(c.bytes).toByteArray());
  }
}

TEST(DataFile, SetSlotTextKeepsTheBytesAfterItsZero) {
  TReminderRecord record = MakeRecord("ABCDEFGH", rmOnce, "0101000000", "");
  // SetSlotText writes "XY" and a single zero over the old "ABC", leaving "DEFGH", its zero and
  // the zero padding untouched.
  SetSlotText(record.Title, QByteArray("XY"));
  EXPECT_EQ(QByteArray("XY\0DEFGH\0", 9) + QByteArray(23, '\0'), QByteArray(record.Title, 32));
  // SlotText still yields only "XY", because it stops at the new zero.
  EXPECT_EQ(QByteArray("XY"), SlotText(record.Title));
}

TEST(DataFile, ThirtyOneByteTitleEndsAtByte31) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));
  const QByteArray title(31, 'a');
  TDataImage image = LoadDataImage(dir.DataFile());
  // The image holds only a header, so writing record 0 extends it to 8 + 320 = 328 bytes.
  WriteRecord(image, 0, MakeRecord(title, rmOnce, "0101000000", "2026-01-01 00:00:00"));
  SaveDataImage(dir.DataFile(), image);
  const QByteArray bytes = ReadAll(dir.DataFile());
  ASSERT_EQ(328, bytes.size());
  // File byte 39 is record byte 31, the zero after 31 title bytes, so such a title fills the
  // 32-byte slot exactly.
  EXPECT_EQ('\0', bytes[8 + 31]);
  // Record byte 32 is Active, and the title must not overwrite it.
  EXPECT_EQ('\1', bytes[8 + 32]);
  const TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadShareRead, 0);
  EXPECT_EQ(title, SlotText(record.Title));
  EXPECT_EQ(1, record.Active);
}

TEST(DataFile, WriteRecordRewritesInPlaceAndPastTheEndExtends) {
  TTempDataDir dir;
  const QByteArray before = MakeDataFile({kFirst, kSecond});
  WriteAll(dir.DataFile(), before);
  ChangeDataFile(dir.DataFile(), [](TDataImage& image) {
    // Index 0 is overwritten in place.
    WriteRecord(image, 0, kThird);
    // Index 3 lies past the two records, so record 2 is created as 320 zero bytes and record 3
    // follows it.
    WriteRecord(image, 3, kFirst);
    // WriteHeader stores Count and all four signature bytes as given, including the 9 in the last
    // byte.
    WriteHeader(image, TDataHeader{4, {'V', 'Q', 0, 9}});
    return true;
  });
  const QByteArray after = ReadAll(dir.DataFile());
  ASSERT_EQ(8 + 4 * 320, after.size());
  EXPECT_EQ(QByteArray::fromHex("0400000056510009"), after.left(8));
  EXPECT_EQ(Bytes(kThird), after.mid(8, 320));
  // Record 1 is untouched.
  EXPECT_EQ(before.mid(328, 320), after.mid(328, 320));
  EXPECT_EQ(QByteArray(320, '\0'), after.mid(648, 320));
  EXPECT_EQ(Bytes(kFirst), after.mid(968, 320));
}

TEST(DataFile, ImageReadsAndWritesLikeTheFile) {
  TTempDataDir dir;
  // Count says 3, but only two records follow, then two stray bytes.
  const QByteArray before = MakeDataFile(3, {kFirst, kSecond}) + "xy";
  WriteAll(dir.DataFile(), before);

  TDataImage image = LoadDataImage(dir.DataFile());
  // The image keeps every byte of the file, including the tail past the records.
  EXPECT_EQ(before, image.Bytes());
  EXPECT_EQ(3u, ReadHeader(image).Count);
  EXPECT_EQ(Bytes(kSecond), Bytes(ReadRecord(image, 1)));
  // Record 2 would need 320 bytes where only "xy" stands.
  EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] { ReadRecord(image, 2); }));

  // Rewriting an existing record leaves the size unchanged.
  WriteRecord(image, 0, kThird);
  EXPECT_EQ(before.size(), image.Bytes().size());
  // Index 4 needs 8 + 5 * 320 = 1608 bytes. The "xy" stays at 648 and 649, zeros fill 650 to 1287,
  // and record 4 starts at 1288.
  WriteRecord(image, 4, kFirst);
  ASSERT_EQ(8 + 5 * 320, image.Bytes().size());
  EXPECT_EQ(Bytes(kThird), image.Bytes().mid(8, 320));
  EXPECT_EQ(before.mid(328, 322), image.Bytes().mid(328, 322));
  EXPECT_EQ(QByteArray(320 * 2 - 2, '\0'), image.Bytes().mid(650, 318 + 320));
  EXPECT_EQ(Bytes(kFirst), image.Bytes().mid(1288, 320));

  SaveDataImage(dir.DataFile(), image);
  // SaveDataImage writes the image's bytes unchanged.
  EXPECT_EQ(image.Bytes(), ReadAll(dir.DataFile()));
}

TEST(DataFile, EmptyImageReadsNoHeader) {
  const TDataImage image;
  // An image with no bytes fails the header read with the same message a short file gives.
  EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] { ReadHeader(image); }));
}

TEST(DataFile, MissingFileCannotBeOpened) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  const QString want = QStringLiteral("Cannot open file ") + path;
  EXPECT_EQ(want, ErrorText([&] { LoadDataImage(path); }));
  // The image loader and the single-record reader report a missing file the same way, naming its
  // path.
  EXPECT_EQ(want, ErrorText([&] { ReadRecordFromFile(path, TFileMode::fmOpenReadExclusive, 0); }));
}

TEST(DataFile, ReadRecordFromFileClosesTheFileAgain) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({kFirst, kSecond}));

  EXPECT_EQ(Bytes(kSecond), Bytes(ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadExclusive, 1)));
  // An exclusive hold left behind would shut this open out.
  EXPECT_EQ(kNoError, ErrorText([&] { TFileStream again(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive); }));
  // A failed read closes it as well.
  EXPECT_EQ(QStringLiteral("Stream read error"),
            ErrorText([&] { ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadExclusive, 2); }));
  // An exclusive open succeeds again, so the file was closed after the failed read too.
  EXPECT_EQ(kNoError, ErrorText([&] { TFileStream again(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive); }));
}
