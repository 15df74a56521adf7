// SPDX-License-Identifier: GPL-3.0-or-later
// What the sync keeps between runs: Koravel-sync.json read back as written,
// whatever shape the file has, and the hash of every kind of reminder, which
// users' state files hold: it may never change. The oracles are the first
// versions of both, through the JSON document and built strings, as they
// were once rules were synced.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

#include "exchange/ical.h"
#include "platform/gbk.h"
#include "store/datafile.h"
#include "store/recordid.h"
#include "sync/itemmap.h"
#include "sync/syncstate.h"
#include "testutil.h"

namespace {

const TDateTime kNow = Moment(QStringLiteral("2026-06-01 09:00:00"));

TSyncState JsonLoad(const QByteArray& bytes) {
  TSyncState state;
  const QJsonObject root = QJsonDocument::fromJson(bytes).object();
  state.Collection = root.value(QLatin1String("collection")).toString();
  state.Token = root.value(QLatin1String("token")).toString();
  state.RulesRead = root.value(QLatin1String("rules")).toBool(false);
  state.Fingerprint = root.value(QLatin1String("fingerprint")).toString().toLatin1();
  for (const auto& [key, second] :
       {std::pair{"steady_from", &state.SteadyFrom}, {"steady_until", &state.SteadyUntil}}) {
    const std::optional<TDateTime> moment = ParseMomentText(root.value(QLatin1String(key)).toString());
    *second = moment ? SecondOf(*moment) : 0;
  }
  const QJsonObject items = root.value(QLatin1String("items")).toObject();
  for (auto it = items.begin(); it != items.end(); ++it) {
    const QJsonObject item = it.value().toObject();
    TSyncEntry entry;
    entry.Href = item.value(QLatin1String("href")).toString();
    entry.Etag = item.value(QLatin1String("etag")).toString().toUtf8();
    entry.Hash = item.value(QLatin1String("hash")).toString().toLatin1();
    entry.Notice = item.value(QLatin1String("notice")).toInt();
    const QByteArray rule = item.value(QLatin1String("rrule")).toString().toLatin1();
    const std::optional<TDateTime> start = ParseMomentText(item.value(QLatin1String("start")).toString());
    if (!rule.isEmpty() && start) entry.Rule = {rule, *start};
    if (!entry.Href.isEmpty()) state.Items.emplace(it.key(), entry);
  }
  return state;
}

QByteArray KeyHash(const TReminderRecord& record, TDateTime now, int32_t notice,
                   const TRepeatRule& rule = TRepeatRule()) {
  if (RuleRunOut(record, rule, now)) return KeyHash(MarkedRung(record, now, rule), now, 0);
  QByteArray key = SlotView(record.Title).toByteArray() + '\0' + SlotView(record.Content).toByteArray() + '\0' +
                   QByteArray::number(record.Mode) + '\0';
  if (HasRungOnce(record, now)) {
    key += "rung";
  } else if (!rule.Text.isEmpty()) {
    key += "rule " + rule.Text + ' ' + QByteArray::number(SecondOf(rule.Start));
  } else if (IsValidDateTime(record.NextTime)) {
    const TDateTime next = UpcomingMoment(record, now);
    int year, month, day, hour, minute, second, msec;
    DecodeDate(next, year, month, day);
    DecodeTime(next, hour, minute, second, msec);
    switch (record.Mode) {
      case rmHourly:
        key += QByteArray::number(minute * 60 + second);
        break;
      case rmDaily:
        key += QByteArray::number((hour * 60 + minute) * 60 + second);
        break;
      case rmWeekly:
        key += QByteArray::number(DayOfWeek(next)) + ' ' + QByteArray::number((hour * 60 + minute) * 60 + second);
        break;
      case rmMonthly:
        key += QByteArray::number(day) + ' ' + QByteArray::number((hour * 60 + minute) * 60 + second);
        break;
      case rmYearly:
        key += QByteArray::number(month * 100 + day) + ' ' + QByteArray::number((hour * 60 + minute) * 60 + second);
        break;
      default:
        key += QByteArray::number(SecondOf(next));
    }
  } else {
    key += "damaged";
  }
  if (notice > 0 && !HasRungOnce(record, now)) key += '\0' + QByteArray("notice ") + QByteArray::number(notice);
  return QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32);
}

TReminderRecord Reminder(const QByteArray& title, int32_t mode, TDateTime next, const QByteArray& content = "text") {
  TReminderRecord r{};
  SetSlotText(r.Title, title);
  SetSlotText(r.Content, content);
  r.Active = 1;
  r.Mode = mode;
  SetSlotText(r.SetTime, "0602073000");
  r.NextTime = next;
  return r;
}

}  // namespace

// Every kind of reminder, against the hash each had when it was first
// stored: the state files of users hold these.
TEST(ReminderHash, EveryKindKeepsItsStoredHash) {
  const TDateTime later = Moment(QStringLiteral("2026-06-02 07:30:15"));
  const TDateTime earlier = Moment(QStringLiteral("2026-03-31 23:59:59"));
  const TReminderRecord rung = MarkedRung(Reminder("once", rmOnce, earlier), kNow);
  ASSERT_TRUE(HasRungOnce(rung, kNow));
  // Filled to the last byte: no terminating zero.
  TReminderRecord fullSlots = Reminder("", rmWeekly, later, "");
  std::memset(fullSlots.Title, 'T', sizeof fullSlots.Title);
  std::memset(fullSlots.Content, 'c', sizeof fullSlots.Content);
  const TRepeatRule weekdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment(QStringLiteral("2026-06-01 07:30:00"))};
  const TRepeatRule ended{"FREQ=DAILY;UNTIL=20260401T000000", Moment(QStringLiteral("2026-03-01 23:59:59"))};
  struct TCase {
    const char* Name;
    TReminderRecord Record;
    int32_t Notice;
    const char* Stored;
    TRepeatRule Rule = TRepeatRule();
  };
  const TCase cases[] = {
      {"once ahead", Reminder("once", rmOnce, later), 0, "e1d9f4ecec3de266f057eb09140a29c6"},
      {"once ahead, notice", Reminder("once", rmOnce, later), 15, "98527e95e1e612291cad2c9fb77031e4"},
      {"once passed: rung", Reminder("once", rmOnce, earlier), 0, "613d7dc912750d2c1fd162e58e5f3d22"},
      {"once rung", rung, 0, "613d7dc912750d2c1fd162e58e5f3d22"},
      {"once rung, notice", rung, 15, "613d7dc912750d2c1fd162e58e5f3d22"},
      {"hourly ahead", Reminder("hourly", rmHourly, later), 0, "3378d21ed961bb760533758a60d484f8"},
      {"hourly behind", Reminder("hourly", rmHourly, earlier), 0, "32aceee8ab6c530438d312b1f238b982"},
      {"daily ahead", Reminder("daily", rmDaily, later), 0, "d5462d4ecd70de1c0de6d03130993b29"},
      {"daily behind, notice", Reminder("daily", rmDaily, earlier), 1440, "2ad616aaf788360f9b96785ca30c39f0"},
      {"weekly behind", Reminder("weekly", rmWeekly, earlier), 0, "71ee026757eefbbc4a0267bfa35c053e"},
      {"monthly on the 31st", Reminder("monthly", rmMonthly, earlier), 0, "7bcd38810d88a5eb23352498ad1d26d3"},
      {"yearly on 29 February", Reminder("yearly", rmYearly, Moment(QStringLiteral("2024-02-29 06:00:00"))), 0,
       "8ce0920300a4fe14f2476dcdd7a064ca"},
      {"unknown mode", Reminder("mode 9", 9, later), 0, "6d4b33fe19d81012cf3633fff89e32f1"},
      {"damaged moment", Reminder("nan", rmDaily, std::numeric_limits<double>::quiet_NaN()), 0,
       "bd9a88c0915d8279907c11da7b1b2953"},
      {"moment past year 9999", Reminder("far", rmOnce, 3e6), 5, "f81c9d08331c8276233e1da63b48aaee"},
      {"Chinese title, text with CR LF",
       Reminder(ToGbk(QStringLiteral("吃药")), rmDaily, later, ToGbk(QStringLiteral("饭后\r\n两片"))), 0,
       "584704de1118b8f484ded7254a7c0b38"},
      {"empty title and text", Reminder("", rmWeekly, later, ""), 0, "78f1405525170779e6427ccac7f02fff"},
      {"slots full to the last byte", fullSlots, 60, "773e783e98bc696909bfe5b0424d4287"},
      // The series, wherever it stands; one run out is a once reminder that rang.
      {"weekday rule", Reminder("rule", rmDaily, later), 0, "1e31a9143061f517384c35ec92526f77", weekdays},
      {"weekday rule, a week on", Reminder("rule", rmDaily, later + 7), 0, "1e31a9143061f517384c35ec92526f77",
       weekdays},
      {"weekday rule, notice", Reminder("rule", rmDaily, later), 10, "8737f518901276b7c5af53a032fa88ce", weekdays},
      {"rule run out", Reminder("until", rmDaily, earlier), 10, "89791c0044b99e78fc665683817c7bcf", ended},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ReminderHash(c.Record, kNow, c.Notice, c.Rule), QByteArray(c.Stored));
    EXPECT_EQ(ReminderHash(c.Record, kNow, c.Notice, c.Rule), KeyHash(c.Record, kNow, c.Notice, c.Rule));
  }
}

// Every mode at moments all over a year and the sides of now, with and
// without notices and rules: the hash is the first version's.
TEST(ReminderHash, SameAsTheFirstVersionOverManyMoments) {
  for (int i = 0; i < 3000; ++i) {
    const int32_t mode = i % 7;  // 6 is no mode of ours
    const TDateTime next = kNow + (i * 7919 % 800000) / 1000.0 - 400 + (i % 3 == 0 ? 0.5 / 86400 : 0);
    TReminderRecord r = Reminder("r" + QByteArray::number(i), mode, next, QByteArray(i % 300, char('a' + i % 26)));
    if (i % 11 == 0) r = MarkedRung(r, kNow);
    const int32_t notice = i % 4 == 0 ? 0 : i % 5000;
    // Some on a rule, some of those run out by now.
    const TRepeatRule rule = i % 5 != 1   ? TRepeatRule()
                             : i % 2 == 0 ? TRepeatRule{"FREQ=HOURLY;INTERVAL=3", next - 30}
                                          : TRepeatRule{"FREQ=DAILY;COUNT=3", next - 2.5};
    ASSERT_EQ(ReminderHash(r, kNow, notice, rule), KeyHash(r, kNow, notice, rule)) << i;
  }
}

// What SaveSyncState writes is read back as it was, whatever the UIDs,
// hrefs and ETags hold.
TEST(SyncState, WhatIsSavedIsReadBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Koravel-sync.json"));
  TSyncState many{
      QStringLiteral("http://127.0.0.1:5232/tester/koravel/"), QStringLiteral("http://radicale/sync/1"), {}};
  for (int i = 0; i < 10000; ++i) {
    const QString uid = IdText(0x1000000000ull + uint64_t(i)) + QStringLiteral("@koravel");
    many.Items[uid] = {QStringLiteral("/tester/koravel/") + uid + QStringLiteral(".ics"),
                       "\"" + QByteArray::number(i * 31337, 16) + "\"",
                       QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Md5).toHex(), i % 7 ? 0 : i,
                       i % 10 ? TRepeatRule() : TRepeatRule{"FREQ=WEEKLY;BYDAY=MO,FR", kNow - i}};
  }
  TSyncState odd{QStringLiteral("https://host/用户/日历/"), QString(), {}};
  odd.Items[QStringLiteral("phone \"quoted\" \\ uid")] = {QStringLiteral("/cal/a b%20c.ics"), "W/\"e\\t\"", "", 0, {}};
  odd.Items[QStringLiteral("日历-uid")] = {QStringLiteral("/cal/日历.ics"), "\"1\"", "0123456789abcdef", 5, {}};
  odd.Items[QStringLiteral("tab\tand\nline")] = {QStringLiteral("/cal/x.ics"), "\"\x01\"", "ab", 2147483647, {}};
  odd.Items[QStringLiteral("slash/uid")] = {QStringLiteral("/cal/s.ics"), "", "", 0, {}};
  const TSyncState empty{QString(), QString(), {}};
  // Saved before rules were synced.
  TSyncState beforeRules = odd;
  beforeRules.RulesRead = false;
  many.Fingerprint = "0123456789abcdef";
  many.SteadyFrom = SecondOf(kNow);
  many.SteadyUntil = SecondOf(Moment(QStringLiteral("9999-12-31 23:59:58")));
  for (const TSyncState* state : std::initializer_list<const TSyncState*>{&many, &odd, &empty, &beforeRules}) {
    SaveSyncState(path, *state);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(LoadSyncState(path), *state) << bytes.left(300).toStdString();
    EXPECT_EQ(JsonLoad(bytes), *state);
    // The head alone: everything but the items, when there is a fingerprint.
    TSyncState head = *state;
    head.Items.clear();
    if (state->Fingerprint.isEmpty()) head = TSyncState();
    EXPECT_EQ(LoadSyncHead(path), head);
  }
}

// The head alone is trusted only in the shape SaveSyncState writes (with a
// fingerprint, the items last): then it holds all but the items, as the JSON
// document reads them.
TEST(SyncState, TheHeadAloneIsReadFromTheShapeSavedOnly) {
  const QByteArray head =
      R"({"collection":"c","fingerprint":"00ff00ff00ff00ff","rules":true,"steady_from":"2026-06-01 09:00:00","steady_until":"2026-06-02 00:00:00","token":"t")";
  const QByteArray items = R"({"u":{"etag":"\"1\"","hash":"ab","href":"/c/a.ics"}})";
  QByteArray many = "{";
  for (int i = 0; i < 5000; ++i) many += "\"u" + QByteArray::number(100000 + i) + R"(":{"href":"/c/a.ics"},)";
  many.back() = '}';
  const struct {
    QByteArray Bytes;
    bool Trusted;
  } kCases[] = {
      {head + ",\"items\":" + items + "}", true},
      {head + ",\"items\":{}}", true},
      // Items of some 150 kB behind a head read in its first few bytes.
      {head + ",\"items\":" + many + "}", true},
      // A token that holds what looks like the items' key.
      {R"({"collection":"c","fingerprint":"ab","token":"x\",\"items\":{}","items":{}})", true},
      // The older shape: the token after the items, no fingerprint.
      {R"({"collection":"c","items":)" + items + R"(,"rules":true,"token":"t"})", false},
      {R"({"collection":"c","items":{},"fingerprint":"ab","token":"t"})", false},
      {R"({"items":{},"collection":"c","fingerprint":"ab","token":"t"})", false},
      // Written by hand, with blanks: the whole reading tells.
      {R"({"collection": "c", "fingerprint": "ab", "items": {}})", false},
      {R"({"collection":"c","fingerprint":"ab",)", false},
      {R"({"collection":"c","fingerprint":"ab","token":,"items":{}})", false},
      {"[\"fingerprint\",\"items\":{}]", false},
      {"", false},
      // A head longer than is ever read for it.
      {R"({"collection":")" + QByteArray(70000, 'c') + R"(","fingerprint":"ab","items":{}})", false},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Koravel-sync.json"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Bytes.left(120).toStdString());
    WriteAll(path, c.Bytes);
    TSyncState want = c.Trusted ? JsonLoad(c.Bytes) : TSyncState();
    want.Items.clear();
    if (c.Trusted) {
      ASSERT_FALSE(want.Fingerprint.isEmpty());
    }
    EXPECT_EQ(LoadSyncHead(path), want);
  }
  EXPECT_EQ(LoadSyncHead(dir.filePath(QStringLiteral("none.json"))), TSyncState());
}

// Any change of a file the sync reads changes the fingerprint: a byte, the
// size, a file gone or left empty; the same files give the same one.
TEST(SyncState, TheFingerprintTellsEveryChangeOfTheFiles) {
  TReminderRecord walk{};
  SetSlotText(walk.Title, "Walk");
  walk.Mode = rmDaily;
  walk.NextTime = kNow + 0.5;
  const QByteArray one = MakeDataFile({walk});
  QByteArray edited = one;
  edited[8 + 2] = 'r';  // "Walk" read as "Wark"
  const QByteArray longer = MakeDataFile({walk, walk});
  const QByteArray tail = one + QByteArray(3, '\0');
  const QByteArray rules = R"({"0000000000000001":{"mode":2,"set":"0602073000","notice":10}})";
  QByteArray rules2 = rules;
  rules2.replace("10", "20");
  const QByteArray uids = R"({"0000000000000001":"phone@example.com"})";
  const struct {
    const char* Name;
    std::optional<QByteArray> Data, Rules, Uids;
  } kCases[] = {
      {"all three", one, rules, uids},
      {"a byte of the data file", edited, rules, uids},
      {"a record more", longer, rules, uids},
      {"a tail", tail, rules, uids},
      {"no data file", std::nullopt, rules, uids},
      {"an empty data file", QByteArray(), rules, uids},
      {"the notice", one, rules2, uids},
      {"no rule file", one, std::nullopt, uids},
      {"an empty rule file", one, QByteArray(), uids},
      {"no UID file", one, rules, std::nullopt},
      {"an empty UID file", one, rules, QByteArray()},
      {"a UID", one, rules, QByteArray(uids).replace("phone", "phono")},
      // The rule file's bytes as the UID file's and the other way round.
      {"swapped", one, uids, rules},
      // The data file's last byte as the rule file's first.
      {"moved across", one.chopped(1), one.right(1) + rules, uids},
      {"none at all", std::nullopt, std::nullopt, std::nullopt},
  };
  std::map<QByteArray, const char*> seen;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const QByteArray print = LocalFingerprint(c.Data, c.Rules, c.Uids);
    EXPECT_EQ(print.size(), 16);
    EXPECT_EQ(LocalFingerprint(c.Data, c.Rules, c.Uids), print);
    const auto [at, added] = seen.emplace(print, c.Name);
    EXPECT_TRUE(added) << "same as " << at->second;
  }
}

// Up to HashSteadyUntil a reminder hashes as it does now, whatever its mode,
// notice and rule; a once reminder and a series that ends turn right after.
TEST(ReminderHash, StaysAsItIsUntilHashSteadyUntil) {
  const TDateTime second = 1.0 / kSecondsPerDay;
  const TRepeatRule ending{"FREQ=DAILY;UNTIL=20260603T073000", Moment(QStringLiteral("2026-06-01 07:30:00"))};
  const TRepeatRule weekdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment(QStringLiteral("2026-06-01 07:30:00"))};
  const TReminderRecord rung =
      MarkedRung(Reminder("once", rmOnce, Moment(QStringLiteral("2026-03-31 23:59:59"))), kNow);
  const struct {
    const char* Name;
    TReminderRecord Record;
    int32_t Notice;
    TRepeatRule Rule;
    const char* Until;  // "now", "none", a moment; null: far ahead
    bool Turns;         // hashes otherwise a second after
  } kCases[] = {
      {"once", Reminder("once", rmOnce, Moment(QStringLiteral("2026-06-10 12:00:00"))), 0, {}, "2026-06-10 12:00:00",
       true},
      {"once, notice", Reminder("once", rmOnce, Moment(QStringLiteral("2026-06-10 12:00:00"))), 15, {},
       "2026-06-10 12:00:00", true},
      {"rung", rung, 15, {}, nullptr, false},
      {"daily", Reminder("d", rmDaily, Moment(QStringLiteral("2026-06-01 18:30:00"))), 10, {}, "2026-06-01 18:30:00",
       false},
      {"monthly on the 31st", Reminder("m", rmMonthly, Moment(QStringLiteral("2026-07-31 09:00:00"))), 0, {},
       "2026-07-31 09:00:00", false},
      {"yearly on the 29th of February", Reminder("y", rmYearly, Moment(QStringLiteral("2028-02-29 09:00:00"))), 0,
       {}, "2028-02-29 09:00:00", false},
      {"a series", Reminder("s", rmWeekly, Moment(QStringLiteral("2026-06-02 07:30:00"))), 0, weekdays,
       "2026-06-02 07:30:00", false},
      {"a series that ends", Reminder("e", rmDaily, Moment(QStringLiteral("2026-06-03 07:30:00"))), 0, ending,
       "2026-06-03 07:30:00", true},
      {"overdue", Reminder("late", rmDaily, Moment(QStringLiteral("2026-06-01 08:00:00"))), 0, {}, "now", false},
      {"overdue once", Reminder("late", rmOnce, Moment(QStringLiteral("2026-06-01 08:59:59"))), 0, {}, "now", false},
      {"damaged", Reminder("bad", rmOnce, -1e9), 0, {}, "none", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const TDateTime until = HashSteadyUntil(c.Record.NextTime, kNow);
    const QByteArray hash = ReminderHash(c.Record, kNow, c.Notice, c.Rule);
    if (c.Until == nullptr) {
      EXPECT_GT(until, kNow + 200);
    } else if (std::strcmp(c.Until, "now") == 0) {
      EXPECT_EQ(until, kNow);
      continue;
    } else if (std::strcmp(c.Until, "none") == 0) {
      EXPECT_EQ(until, std::numeric_limits<TDateTime>::infinity());
    } else {
      EXPECT_EQ(Text(until), QString::fromLatin1(c.Until));
    }
    const TDateTime last = std::min(until, kNow + 3000) - second;
    for (const TDateTime t : {kNow, kNow + second, (kNow + last) / 2, last})
      EXPECT_EQ(ReminderHash(c.Record, t, c.Notice, c.Rule), hash) << Text(t).toStdString();
    if (c.Turns) {
      EXPECT_NE(ReminderHash(c.Record, until + second, c.Notice, c.Rule), hash);
    }
  }
}

// Files of other shapes (written by hand, damaged, cut short) read as the
// JSON document reads them.
TEST(SyncState, AnyOtherShapeReadsAsTheJsonDocumentReadsIt) {
  const QByteArray item = R"({"etag":"\"1\"","hash":"ab","href":"/c/a.ics","notice":5})";
  const QByteArray cases[] = {
      "",
      "{}",
      "[]",
      "not json",
      R"({"collection":"c","items":{},"token":"t"})",
      "{\n  \"token\": \"t\",\n  \"items\": {\"u\": " + item + "},\n  \"collection\": \"c\"\n}\n",
      R"({"collection":"c","items":{"u":)" + item + R"(},"token":"t"})",
      R"({"collection":"c","items":{"u":)" + item + R"(},"token":"t"} trailing)",
      R"({"collection":"c","items":{"u":)" + item + R"(},"token":"t")",
      R"({"collection":"c","items":{"u":)" + item + R"(,"v":)" + item + R"(},"token":"t","extra":[1,2]})",
      R"({"collection":"c","items":{"u":)" + item + R"(,"u":{"href":"/c/b.ics"}},"token":"t"})",
      R"({"collection":"c","collection":"d","items":{}})",
      R"({"collection":7,"items":{"u":{"href":"/c/a.ics","notice":10.0}},"token":null})",
      R"({"items":{"u":{"href":"/c/a.ics","notice":-3},"v":{"href":"/c/b.ics","notice":10.5}}})",
      R"({"items":{"u":{"href":"/c/a.ics","notice":"10"},"v":{"href":"/c/b.ics","notice":1e1}}})",
      R"({"items":{"u":{"href":"/c/a.ics","notice":99999999999},"v":{"href":"/c/b.ics","notice":007}}})",
      R"({"items":{"u":{"href":"/c/a.ics","size":3,"etag":"\"2\""},"v":{"href":""},"w":{"etag":"x"}}})",
      R"({"items":{"u":{"href":"\/c\/a\u00e9.ics","etag":"\"\\\u0041\""},"v":"x","w":[]}})",
      R"({"items":{"\u65e5":{"href":"/c/\u65e5.ics","hash":"\u00ff"}}})",
      "{\"items\":{\"\xe6\x97\xa5\":{\"href\":\"/c/\xe6\x97\xa5.ics\"}}}",
      "{\"items\":{\"bad\xff\":{\"href\":\"/c/a.ics\"}}}",
      "{\"items\":{\"u\":{\"href\":\"/c/a\tb.ics\"}}}",
      R"({"items":{"u":{"href":"/c/a.ics"}},"items":{"v":{"href":"/c/b.ics"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","href":"/c/b.ics"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","etag":true,"hash":{"a":1}}}})",
      R"({"collection":"c","items":{"u":{"href":"/c/a.ics","rrule":"FREQ=WEEKLY;BYDAY=MO","start":"2026-06-01 07:30:00"}},"rules":true,"token":"t"})",
      R"({"items":{},"rules":false})",
      R"({"items":{},"rules":1})",
      R"({"items":{},"rules":"true"})",
      R"({"items":{},"rules":truth})",
      R"({"items":{},"rules":true,"rules":true})",
      R"({"items":{"u":{"href":"/c/a.ics","rrule":"FREQ=DAILY"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","start":"2026-06-01 07:30:00"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","rrule":"FREQ=DAILY","start":"2026-13-01 07:30:00"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","rrule":"FREQ=DAILY","start":"2026-06-01 7:30"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","rrule":5,"start":"2026-06-01 07:30:00"}}})",
      R"({"items":{"u":{"href":"/c/a.ics","rrule":"","start":"2026-06-01 07:30:00"}}})",
      R"({"collection":"c","fingerprint":"00ff00ff00ff00ff","rules":true,"steady_from":"2026-06-01 09:00:00","steady_until":"2026-06-02 00:00:00","token":"t","items":{"u":)" +
          item + "}}",
      R"({"items":{},"fingerprint":"ab","steady_until":"9999-12-31 23:59:58","steady_from":"0001-01-01 00:00:00"})",
      R"({"items":{},"fingerprint":7,"steady_from":"2026-06-01 9:00","steady_until":"2026-02-30 00:00:00"})",
      R"({"items":{},"fingerprint":"a","fingerprint":"b"})",
      R"({"items":{},"steady_from":"2026-06-01 09:00:00","steady_from":"2026-06-01 09:00:01"})",
      R"({"items":{},"fingerprint":"a\/\"b","steady_until":null})",
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Koravel-sync.json"));
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toStdString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_EQ(LoadSyncState(path), JsonLoad(bytes));
  }
  EXPECT_EQ(LoadSyncState(dir.filePath(QStringLiteral("none.json"))), TSyncState());
}
