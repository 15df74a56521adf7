// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/save.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <cstring>

#include "platform/gbk.h"
#include "storetest.h"
#include "testutil.h"

namespace {

// Tests SaveReminder and InsertRecord against the binary data file: an 8-byte header, whose bytes
// 4 to 7 hold the signature, followed by 320-byte records from offset 8, so record i starts at 8 +
// 320 × i. The local Save mirrors the editor, starting an add from a zeroed record and an edit
// from the stored record at EditIndex, and results are compared byte for byte with files built by
// MakeDataFile. The cases cover how the next moment is chosen, how spin texts and long texts are
// stored, which bytes an edit leaves alone, and that every failure leaves the file as it was.
constexpr TOpenMode kAdd = omAdd;
constexpr TOpenMode kEdit = omEdit;

// setTime "MMDDhhnnss" split into the five spin texts.
TReminderInput Input(TOpenMode openMode, const QByteArray& title, int mode, const char* setTime,
                     const QByteArray& content = QByteArray(), int editIndex = 0) {
  // The ten digits are split two by two into month, day, hour, minute and second.
  const QString t = QString::fromLatin1(setTime);
  TReminderInput input;
  input.OpenMode = openMode;
  input.EditIndex = editIndex;
  input.Title = title;
  input.Mode = mode;
  input.SetTime = {t.mid(0, 2), t.mid(2, 2), t.mid(4, 2), t.mid(6, 2), t.mid(8, 2)};
  input.Content = content;
  return input;
}

// Saves as the editor does: a fresh zeroed buffer pair when adding, the
// stored record when editing.
void Save(const QString& path, const TReminderInput& input, const TClock& clock) {
  // The record is zeroed so an add starts from no stored bytes; an edit replaces it with the
  // stored record.
  TReminderRecord record;
  std::memset(&record, 0, sizeof record);
  TDataHeader header{};
  if (input.OpenMode == kEdit)
    record = ReadRecordFromFile(path, TFileMode::fmOpenReadWriteExclusive, uint32_t(input.EditIndex));
  SaveReminder(path, input, record, header, clock);
}

// Five records that differ only in title and content, all with the same mode, set time and next
// moment.
std::vector<TReminderRecord> FiveRecords() {
  std::vector<TReminderRecord> records;
  records.reserve(5);
  for (int i = 0; i < 5; ++i)
    records.push_back(MakeRecord("stored " + QByteArray::number(i), rmDaily, "0601080000", "2026-06-16 08:00:00",
                                 "text " + QByteArray::number(i)));
  return records;
}

// A Monday at noon; the quarter second checks that fractions of the clock do not reach the stored
// moment.
const char kNow[] = "2026-06-15 12:00:00.250";

}  // namespace

TEST(SaveReminder, AddToAnEmptyFileWritesRecordZeroAtOffset8) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));
  const TFixedClock clock(Moment(kNow));
  const QByteArray title = ToGbk(QStringLiteral("午饭")), content = ToGbk(QStringLiteral("吃饭\r\n别忘了"));

  TReminderRecord record;
  std::memset(&record, 0, sizeof record);
  TDataHeader header{};
  SaveReminder(dir.DataFile(), Input(kAdd, title, rmDaily, "0615183000", content), record, header, clock);

  const TReminderRecord want = MakeRecord(title, rmDaily, "0615183000", "2026-06-15 18:30:00", content);
  const QByteArray bytes = ReadAll(dir.DataFile());
  // 8 header bytes plus one 320-byte record.
  EXPECT_EQ(328, bytes.size());
  EXPECT_EQ(MakeDataFile({want}), bytes);
  // SaveReminder also leaves the saved record in the caller's buffer, and the count it wrote in
  // the header.
  EXPECT_EQ(Bytes(want), Bytes(record));
  EXPECT_EQ(1u, header.Count);
}

// Writes at the header's count, not at the end of the file.
TEST(SaveReminder, AddWritesAtCountKeepingTheSignatureAsRead) {
  TTempDataDir dir;
  const std::vector<TReminderRecord> stored = FiveRecords();
  // Count 2, a stray record behind it, and a signature nobody checks here.
  QByteArray before = MakeDataFile(2, {stored[0], stored[1], stored[2]});
  before.replace(4, 4, QByteArray("vq\x07\x7f", 4));
  WriteAll(dir.DataFile(), before);

  Save(dir.DataFile(), Input(kAdd, "new", rmWeekly, "0620070000"), TFixedClock(Moment(kNow)));

  const TReminderRecord added = MakeRecord("new", rmWeekly, "0620070000", "2026-06-20 07:00:00");
  // The stray record at index 2 is replaced and the count becomes 3.
  QByteArray want = MakeDataFile(3, {stored[0], stored[1], added});
  want.replace(4, 4, QByteArray("vq\x07\x7f", 4));
  EXPECT_EQ(want, ReadAll(dir.DataFile()));
}

// Record 2 starts at 8 + 2 × 320 = 648 and ends at byte 967; nothing else may change.
TEST(SaveReminder, EditOfIndex2OfFiveChangesOnlyBytes648To967) {
  TTempDataDir dir;
  const QByteArray before = MakeDataFile(FiveRecords());
  WriteAll(dir.DataFile(), before);

  TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive, 2);
  // An edit does not rewrite the header, so the count passed in comes back as 77.
  TDataHeader header{77, {'V', 'Q', 0, 0}};
  SaveReminder(dir.DataFile(), Input(kEdit, "renamed reminder", rmMonthly, "0701063000", "longer text here", 2), record,
               header, TFixedClock(Moment(kNow)));

  const QByteArray after = ReadAll(dir.DataFile());
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ(before.left(648), after.left(648));
  EXPECT_EQ(before.mid(968), after.mid(968));
  const TReminderRecord want =
      MakeRecord("renamed reminder", rmMonthly, "0701063000", "2026-07-01 06:30:00", "longer text here");
  EXPECT_EQ(Bytes(want), after.mid(648, 320));
  EXPECT_EQ(77u, header.Count);
}

// A shorter text overwrites only its own bytes and one terminating zero; what was stored behind it
// stays, as do the record's other stored bytes.
TEST(SaveReminder, EditKeepsTheStoredBytesBehindShorterTexts) {
  TTempDataDir dir;
  TReminderRecord stored = MakeRecord("ABCDEFGH", rmDaily, "0601080000", "2026-06-16 08:00:00", "long content");
  std::memcpy(stored.Reserved, "\xaa\xbb\xcc", 3);
  std::memcpy(stored.SetTime + 11, "\x11\x12\x13\x14\x15", 5);
  WriteAll(dir.DataFile(), MakeDataFile({stored}));

  Save(dir.DataFile(), Input(kEdit, "XY", rmHourly, "0615200000", "short"), TFixedClock(Moment(kNow)));

  const TReminderRecord saved = RecordAt(ReadAll(dir.DataFile()), 0);
  // XY, its terminator, then the rest of the old title from D on, then the old terminator and zero
  // fill.
  EXPECT_EQ(QByteArray("XY\0DEFGH\0", 9) + QByteArray(23, '\0'), QByteArray(saved.Title, 32));
  EXPECT_EQ(QByteArray("XY"), SlotText(saved.Title));
  EXPECT_EQ(QByteArray("short\0ontent\0", 13), QByteArray(saved.Content, 13));
  EXPECT_EQ(QByteArray("\xaa\xbb\xcc"), QByteArray(reinterpret_cast<const char*>(saved.Reserved), 3));
  // The new set time with its terminator replaces the first eleven bytes; the five stored bytes
  // after them remain.
  EXPECT_EQ(QByteArray("0615200000\0\x11\x12\x13\x14\x15", 16), QByteArray(saved.SetTime, 16));
  EXPECT_EQ(1, saved.Active);
  EXPECT_EQ(rmHourly, saved.Mode);
  EXPECT_EQ(QStringLiteral("2026-06-15 20:00:00"), Text(saved.NextTime));
}

// A moment already past moves on once by its mode; one still ahead is stored as entered.
TEST(SaveReminder, APastMomentMovesOnOnceByItsMode) {
  // Each row: now, mode, the moment entered (MMDDhhnnss), the NextTime stored.
  const struct {
    const char* now;
    int mode;
    const char* setTime;
    const char* want;
  } kCases[] = {
      // The rule itself is FirstOccurrence's (Calendar.FirstOccurrenceOfASavedReminder);
      // these rows show that the save hands it the spin fields in the clock's year.
      {kNow, rmOnce, "0615184500", "2026-06-15 18:45:00"},
      {kNow, rmDaily, "0615093015", "2026-06-16 09:30:15"},
      {"2026-12-15 20:00:00", rmOnce, "0105090000", "2027-01-05 09:00:00"},
      {"2028-01-10 08:00:00", rmYearly, "0229060000", "2028-02-29 06:00:00"},
      // 29 February in a year without one: the next there is.
      {kNow, rmYearly, "0229060000", "2028-02-29 06:00:00"},
      {kNow, rmOnce, "0229060000", "2028-02-29 06:00:00"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(QStringLiteral("%1 mode %2 at %3").arg(c.setTime).arg(c.mode).arg(c.now).toStdString());
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile({}));

    Save(dir.DataFile(), Input(kAdd, "t", c.mode, c.setTime), TFixedClock(Moment(c.now)));

    EXPECT_EQ(MakeDataFile({MakeRecord("t", c.mode, c.setTime, c.want)}), ReadAll(dir.DataFile()));
  }
}

// Where the locale writes "21.05.00" every save used to fail with
// "'18:30:00' is not a valid time" and store nothing.
TEST(SaveReminder, EveryLocaleStoresTheSameBytes) {
  // Each save: mode, the moment entered, the NextTime stored.
  const struct {
    int mode;
    const char* setTime;
    const char* want;
  } kSaves[] = {
      {rmDaily, "0615183000", "2026-06-15 18:30:00"},
      {rmWeekly, "0615100003", "2026-06-22 10:00:03"},
      {rmYearly, "0101000000", "2027-01-01 00:00:00"},
      {rmHourly, "0615215909", "2026-06-15 21:59:09"},
  };
  std::vector<TReminderRecord> stored;
  for (const auto& save : kSaves) stored.push_back(MakeRecord("t", save.mode, save.setTime, save.want));
  stored[0] = MakeRecord("edited", rmMonthly, "0615080000", "2026-07-15 08:00:00");
  const QByteArray want = MakeDataFile(stored);

  // Each locale from kTimeLocales changes the time format settings, restored by the guard, and
  // must still produce the same file.
  for (const char* locale : kTimeLocales) {
    SCOPED_TRACE(locale);
    const TFormatSettingsGuard guard;
    LoadTimeSettings(QLocale(QString::fromLatin1(locale)));
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile({}));
    const TFixedClock clock(Moment(kNow));

    for (const auto& save : kSaves)
      EXPECT_EQ(kNoError, ErrorText([&] { Save(dir.DataFile(), Input(kAdd, "t", save.mode, save.setTime), clock); }));
    // The edit overwrites index 0, which is why the first expected record is the edited one: past
    // 08:00 on 15 June, so 15 July by its monthly mode.
    EXPECT_EQ(kNoError, ErrorText([&] {
                Save(dir.DataFile(), Input(kEdit, "edited", rmMonthly, "0615080000", QByteArray(), 0), clock);
              }));

    EXPECT_EQ(want, ReadAll(dir.DataFile()));
  }
}

// Each spin text is padded to two digits; the next moment is built from the same digits, and since
// every case is after the clock's midnight it stays in 2026.
TEST(SaveReminder, SpinTextsBecomeTwoDigitsEach) {
  // Each row: month, day, hour, minute, second as the spin fields show them; SetTime.
  const struct {
    const char *month, *day, *hour, *minute, *second, *want;
  } kCases[] = {
      {"5", "7", "9", "0", "3", "0507090003"},
      {"05", "7", "09", "00", "3", "0507090003"},
      {"12", "31", "23", "59", "59", "1231235959"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile({}));
    TReminderInput input = Input(kAdd, "t", rmOnce, "0101000000");
    input.SetTime = {QString::fromLatin1(c.month), QString::fromLatin1(c.day), QString::fromLatin1(c.hour),
                     QString::fromLatin1(c.minute), QString::fromLatin1(c.second)};

    Save(dir.DataFile(), input, TFixedClock(Moment("2026-01-01 00:00:00")));

    const TReminderRecord saved = RecordAt(ReadAll(dir.DataFile()), 0);
    EXPECT_EQ(QByteArray(c.want), SlotText(saved.SetTime));
    const QString w = QString::fromLatin1(c.want);
    EXPECT_EQ(
        QStringLiteral("2026-%1-%2 %3:%4:%5").arg(w.mid(0, 2), w.mid(2, 2), w.mid(4, 2), w.mid(6, 2), w.mid(8, 2)),
        Text(saved.NextTime));
  }
}

TEST(SaveReminder, EmptyTitleAndContentAreSavedAsEmptyTexts) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));

  Save(dir.DataFile(), Input(kAdd, "", rmDaily, "0615183000", ""), TFixedClock(Moment(kNow)));

  const QByteArray bytes = ReadAll(dir.DataFile());
  EXPECT_EQ(MakeDataFile({MakeRecord("", rmDaily, "0615183000", "2026-06-15 18:30:00")}), bytes);
  // Title slot, 32 bytes from offset 8, all zero.
  EXPECT_EQ(QByteArray(32, '\0'), bytes.mid(8, 32));
  // Content slot, 256 bytes from offset 8 + 64 = 72, all zero.
  EXPECT_EQ(QByteArray(256, '\0'), bytes.mid(8 + 64, 256));
}

// 31 bytes fill a 32-byte slot, leaving room only for the terminator.
TEST(SaveReminder, ThirtyOneByteTitleFillsTheSlot) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({}));
  const QByteArray title(31, 'T');

  Save(dir.DataFile(), Input(kAdd, title, rmDaily, "0615183000"), TFixedClock(Moment(kNow)));

  const QByteArray bytes = ReadAll(dir.DataFile());
  EXPECT_EQ(title, bytes.mid(8, 31));
  EXPECT_EQ('\0', bytes[8 + 31]);
  // The byte just after the title slot holds 1, so the title did not spill into it.
  EXPECT_EQ('\1', bytes[8 + 32]);
}

// A slot keeps at most its size less one byte for the terminator: 31 for the title, 255 for the
// content.
TEST(SaveReminder, OverlongTextsAreCutWithoutSplittingACharacter) {
  // Each row: title, content, the bytes stored for each.
  const QByteArray wide16 = ToGbk(QString(16, QChar(0x4E00)));    // 32 bytes
  const QByteArray wide128 = ToGbk(QString(128, QChar(0x4E00)));  // 256 bytes
  const struct {
    const char* name;
    QByteArray title, content, wantTitle, wantContent;
  } kCases[] = {
      {"ascii", QByteArray(40, 'a'), QByteArray(300, 'b'), QByteArray(31, 'a'), QByteArray(255, 'b')},
      {"double-byte", wide16, wide128, wide16.left(30), wide128.left(254)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile({}));

    Save(dir.DataFile(), Input(kAdd, c.title, rmDaily, "0615183000", c.content), TFixedClock(Moment(kNow)));

    const TReminderRecord saved = RecordAt(ReadAll(dir.DataFile()), 0);
    EXPECT_EQ(c.wantTitle, SlotText(saved.Title));
    EXPECT_EQ(c.wantContent, SlotText(saved.Content));
  }
}

// An invalid date is reported and nothing is written, for adds and edits alike.
TEST(SaveReminder, ADayBeyondTheMonthFailsAndLeavesTheFileAsItWas) {
  // Each row: open mode, now, month and day entered, the error.
  const struct {
    TOpenMode openMode;
    const char* now;
    const char* setTime;
    const char* error;
  } kCases[] = {
      {kAdd, kNow, "0431120000", "'2026-04-31' is not a valid date"},
      {kEdit, kNow, "0431120000", "'2026-04-31' is not a valid date"},
      {kAdd, "2033-03-01 10:00:00", "0431120000", "'2033-04-31' is not a valid date"},
      {kEdit, kNow, "0631120000", "'2026-06-31' is not a valid date"},
      {kAdd, kNow, "0230120000", "'2026-02-30' is not a valid date"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.error);
    TTempDataDir dir;
    const QByteArray before = MakeDataFile(FiveRecords());
    WriteAll(dir.DataFile(), before);

    // Record 1 is the buffer handed to SaveReminder; on failure it must keep its stored bytes.
    TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive, 1);
    const QByteArray recordBefore = Bytes(record);
    TDataHeader header{};
    const TReminderInput input = Input(c.openMode, "changed", rmYearly, c.setTime, "changed", 1);
    EXPECT_EQ(QString::fromUtf8(c.error),
              ErrorText([&] { SaveReminder(dir.DataFile(), input, record, header, TFixedClock(Moment(c.now))); }));

    EXPECT_EQ(before, ReadAll(dir.DataFile()));
    EXPECT_EQ(recordBefore, Bytes(record));
    // On a failed add, the header buffer still gets the file's count of 5, so the header is read
    // before the date is rejected.
    if (c.openMode == kAdd) {
      EXPECT_EQ(5u, header.Count);
    }
  }
}

// The failed edit leaves the buffer as stored, so the retry's shorter title shows the stored bytes
// behind it, not the failed title's.
TEST(SaveReminder, ARetryAfterAFailedEditStartsFromTheStoredRecord) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), MakeDataFile({MakeRecord("12345678", rmDaily, "0601080000", "2026-06-16 08:00:00")}));
  const TFixedClock clock(Moment(kNow));
  TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive, 0);
  TDataHeader header{};

  EXPECT_EQ(QStringLiteral("'2026-04-31' is not a valid date"), ErrorText([&] {
              SaveReminder(dir.DataFile(), Input(kEdit, "ABCDEFG", rmDaily, "0431120000"), record, header, clock);
            }));
  SaveReminder(dir.DataFile(), Input(kEdit, "AB", rmDaily, "0430120000"), record, header, clock);

  // The failed attempt's title must not show behind the new one.
  const TReminderRecord saved = RecordAt(ReadAll(dir.DataFile()), 0);
  EXPECT_EQ(QByteArray("AB\0"
                       "45678\0",
                       9),
            QByteArray(saved.Title, 9));
}

// With no file, both add and edit fail to open it and must not create it.
TEST(SaveReminder, MissingOrShortFileFails) {
  TTempDataDir dir;
  const TFixedClock clock(Moment(kNow));
  const QString path = dir.DataFile();
  for (const TOpenMode openMode : {kAdd, kEdit}) {
    SCOPED_TRACE(openMode);
    EXPECT_EQ(QStringLiteral("Cannot open file ") + path,
              ErrorText([&] { Save(path, Input(openMode, "t", rmDaily, "0615183000"), clock); }));
  }
  EXPECT_FALSE(DataFileExists(path));

  // Seven bytes, one short of the 8-byte header.
  const QByteArray shortHeader = QByteArray::fromHex("00000000565100");
  WriteAll(path, shortHeader);
  EXPECT_EQ(QStringLiteral("Stream read error"),
            ErrorText([&] { Save(path, Input(kAdd, "t", rmDaily, "0615183000"), clock); }));
  EXPECT_EQ(shortHeader, ReadAll(path));
}

TEST(SaveReminder, AnAddWhoseRecordCannotBeWrittenLeavesCountAsItWas) {
  TTempDataDir dir;
  const QByteArray before = MakeDataFile({FiveRecords()[0], FiveRecords()[1]});
  WriteAll(dir.DataFile(), before);

  // The disk is full: nothing can be written at or beyond the current end.
  const int outcome = RunWithFileSizeLimit(before.size(), [&] {
    Save(dir.DataFile(), Input(kAdd, "t", rmDaily, "0615183000"), TFixedClock(Moment(kNow)));
    return 0;
  });

  EXPECT_EQ(kChildWriteError, outcome);
  EXPECT_EQ(before, ReadAll(dir.DataFile()));
}

// Undo of a deletion puts the record back where it was.
TEST(InsertRecord, PutsTheRecordBackAtItsPlaceOrBehindTheLast) {
  const std::vector<TReminderRecord> five = FiveRecords();
  const TReminderRecord back = MakeRecord("back", rmOnce, "0101000000", "2027-01-01 00:00:00", "again");
  // Each row: the index asked for, where it goes.
  const struct { uint32_t index, at; } kCases[] = {{0, 0}, {2, 2}, {5, 5}, {9, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), MakeDataFile(five));
    EXPECT_EQ(c.at, InsertRecord(dir.DataFile(), c.index, back));
    std::vector<TReminderRecord> want = five;
    want.insert(want.begin() + c.at, back);
    EXPECT_EQ(MakeDataFile(want), ReadAll(dir.DataFile()));
  }
}
