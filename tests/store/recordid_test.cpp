// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "storetest.h"
#include "testutil.h"

namespace {

// Ids handed out in the order given, so a test knows what it gets.
TIdSource Sequence(std::deque<uint64_t> ids) {
  // The deque is copied into the closure and the mutable lambda pops from that copy, so each call
  // yields the next listed id. Callers must not draw more ids than were listed.
  return [ids]() mutable {
    const uint64_t id = ids.front();
    ids.pop_front();
    return id;
  };
}

}  // namespace

TEST(RecordId, LivesInTheEightReservedBytesAndNowhereElse) {
  TReminderRecord record = MakeRecord("title", rmDaily, "0615110000", "2026-06-15 11:00:00", "text");
  const QByteArray before = Bytes(record);
  SetRecordId(record, 0x8877665544332211u);
  const QByteArray after = Bytes(record);
  for (int i = 0; i < int(sizeof record); ++i) {
    // Record bytes 33 to 35 and 51 to 55 are the only ones an id may change.
    const bool reserved = (i >= 33 && i <= 35) || (i >= 51 && i <= 55);
    if (!reserved) {
      EXPECT_EQ(before[i], after[i]) << "byte " << i;
    }
  }
  // The low three bytes of the id go to 33..35, lowest first, and the upper five go to 51..55.
  EXPECT_EQ(QByteArray("\x11\x22\x33", 3), after.mid(33, 3));
  EXPECT_EQ(QByteArray("\x44\x55\x66\x77\x88", 5), after.mid(51, 5));
  EXPECT_EQ(0x8877665544332211u, RecordId(record));
  // SetTime still reads as it did: the id is behind its zero.
  EXPECT_EQ(QByteArray("0615110000"), SlotText(record.SetTime));
  // A record that never had an id set reads as id 0.
  EXPECT_EQ(0u, RecordId(MakeRecord("title", rmDaily, "0615110000", "2026-06-15 11:00:00")));
}

TEST(RecordId, GivesFreshNonZeroIdsOnlyToRecordsWithoutOne) {
  std::vector<TReminderRecord> records;
  records.reserve(3);
  for (int i = 0; i < 3; ++i)
    records.push_back(MakeRecord("r" + QByteArray::number(i), rmOnce, "0615110000", "2026-06-15 11:00:00"));
  SetRecordId(records[1], 7);
  TDataImage image(MakeDataFile(records));
  // Zero and an id already taken are passed over.
  EXPECT_TRUE(GiveIds(image, Sequence({0, 7, 9, 9, 12})));
  EXPECT_EQ(9u, RecordId(ReadRecord(image, 0)));
  EXPECT_EQ(7u, RecordId(ReadRecord(image, 1)));
  EXPECT_EQ(12u, RecordId(ReadRecord(image, 2)));
  EXPECT_EQ(2, FindRecordById(image, 12));
  EXPECT_EQ(-1, FindRecordById(image, 0));
  EXPECT_EQ(-1, FindRecordById(image, 5));
  // A second round has nothing to give and changes nothing.
  const QByteArray given = image.Bytes();
  // The sequence is empty, so this call must not draw any id at all.
  EXPECT_FALSE(GiveIds(image, Sequence({})));
  EXPECT_EQ(given, image.Bytes());
  // 7 and 12 are in use, so NewId takes 13.
  EXPECT_EQ(13u, NewId(image, Sequence({7, 12, 13})));
}

TEST(RecordId, TextIsSixteenLowerCaseHexDigits) {
  EXPECT_EQ(QStringLiteral("00000000000000ff"), IdText(255));
  EXPECT_EQ(QStringLiteral("fedcba9876543210"), IdText(0xfedcba9876543210u));
  const struct {
    const char* Text;
    uint64_t Id;
  } cases[] = {{"fedcba9876543210", 0xfedcba9876543210u},
               {"00000000000000ff", 255},
               {"FEDCBA9876543210", 0},
               {"ff", 0},
               {"00000000000000fg", 0},
               {"+0000000000000ff", 0},
               {"", 0}};
  // Only exactly 16 lowercase hex digits parse. Upper case, short text, other characters, a sign
  // or empty text all give 0.
  for (const auto& c : cases) EXPECT_EQ(c.Id, ParseIdText(QString::fromLatin1(c.Text))) << c.Text;
}
