// SPDX-License-Identifier: GPL-3.0-or-later
// Two-way sync against real servers: every test runs against Radicale and
// again against Xandikos, each on a calendar of its own.
#include <libical/ical.h>
#include <sys/file.h>

#include <QFile>
#include <QJsonDocument>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <optional>

#include "exchange/actions.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "calendar/repeatrule.h"
#include "schedule/refresh.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "sync/davclient.h"
#include "sync/davxml.h"
#include "sync/itemmap.h"
#include "sync/syncstate.h"
#include "synctest.h"

std::vector<TReminderRecord> TDevice::Records() const {
  std::vector<TReminderRecord> records;
  if (!DataFileExists(FDir.DataFile())) return records;
  const TDataImage image = LoadDataImage(FDir.DataFile());
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) records.push_back(ReadRecord(image, i));
  return records;
}

QString NewCalendar(const TDavServer& server) {
  TDavClient client(server.Url(), server.User(), server.Password(), {});
  QString error;
  const QString name = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
  QString made = CreateCalendar(client, server.Home(), name, error);
  EXPECT_FALSE(made.isEmpty()) << error.toStdString();
  return made;
}

namespace {

const TDateTime kNow = Moment(QStringLiteral("2026-06-01 09:00:00"));

QString TitleOf(const TReminderRecord& record) {
  return FromGbk(SlotText(record.Title));
}

int NoticeIn(const TRuleBook& rules, const TReminderRecord& record) {
  const TRuleEntry* entry = EntryOf(rules, record);
  return entry ? entry->NoticeMinutes : 0;
}

// A reminder's rule as "FREQ=...@start", empty for none.
QString RuleIn(const TRuleBook& rules, const TReminderRecord& record) {
  const TRepeatRule* rule = RuleOf(rules, record);
  return rule ? QString::fromLatin1(rule->Text) + QLatin1Char('@') + Text(rule->Start) : QString();
}

// What a device shows: title, mode, next moment, notice, rule and text, sorted.
std::vector<QString> Shown(const std::vector<TReminderRecord>& records, TDateTime now, const TRuleBook& rules) {
  std::vector<QString> shown;
  shown.reserve(records.size());
  for (const TReminderRecord& r : records)
    shown.push_back(TitleOf(r) + QLatin1Char('|') + QString::number(r.Mode) + QLatin1Char('|') +
                    (HasRungOnce(r, now) ? QStringLiteral("rung") : Text(UpcomingMoment(r, now, rules))) +
                    QLatin1Char('|') + QString::number(NoticeIn(rules, r)) + QLatin1Char('|') + RuleIn(rules, r) +
                    QLatin1Char('|') + FromGbk(SlotText(r.Content)));
  std::sort(shown.begin(), shown.end());
  return shown;
}

// A phone's event: a daily alarm, with what Koravel cannot hold: the
// earliest display alarm before the start is the notice, the one at 5
// minutes and the email alarm are the phone's own.
QByteArray PhoneEvent(const QByteArray& uid, const QByteArray& summary, const QByteArray& start = "20260602T073000",
                      const QByteArray& rule = "FREQ=DAILY") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260501T000000Z\r\nDTSTART:" + start + "\r\nRRULE:" + rule + "\r\nSUMMARY:" + summary +
         "\r\nCATEGORIES:Health\r\nATTENDEE;CN=Ann:mailto:ann@example.com\r\nX-PHONE-COLOR:teal\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT0S\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:early\r\nEND:VALARM\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\nDESCRIPTION:late\r\nEND:VALARM\r\n"
         "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT1H\r\nSUMMARY:s\r\nDESCRIPTION:d\r\n"
         "ATTENDEE:mailto:ann@example.com\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class SyncTest : public ::testing::TestWithParam<TDavServerKind> {
 protected:
  void SetUp() override {
    if (!Server().Problem().isEmpty()) GTEST_FAIL() << Server().Problem().toStdString();
    Calendar = NewCalendar(Server());
  }
  TDavServer& Server() { return TDavServer::Shared(GetParam()); }
  TFixedClock Clock{kNow};
  QString Calendar;
};

std::vector<TReminderRecord> ThreeReminders() {
  std::vector<TReminderRecord> three = {
      MakeRecord(Gbk(QStringLiteral("交电费")), rmOnce, "0610120000", QStringLiteral("2026-06-10 12:00:00"),
                 Gbk(QStringLiteral("网上银行\r\n别忘了"))),
      MakeRecord("Walk", rmDaily, "0601183000", QStringLiteral("2026-06-01 18:30:00")),
      MakeRecord("Rent", rmMonthly, "0131090000", QStringLiteral("2026-07-31 09:00:00"))};
  // Ids as the editor gives them to a reminder with a notice.
  for (size_t i = 0; i < three.size(); ++i) SetRecordId(three[i], 0x5100 + i);
  return three;
}

// The three, Walk with a notice of 10 minutes and Rent of a day.
void WriteThree(const TDevice& device) {
  const std::vector<TReminderRecord> three = ThreeReminders();
  TRuleBook notices;
  notices[RecordId(three[1])] = EntryFor(TRepeatRule(), three[1], 10);
  notices[RecordId(three[2])] = EntryFor(TRepeatRule(), three[2], 24 * 60);
  device.Write(three, notices);
}

// Gives the reminder of that title the notice (0: none) as the editor saves it.
void SetNotice(const TDevice& device, const QString& title, int32_t minutes) {
  const std::vector<TReminderRecord> records = device.Records();
  TRuleBook rules = device.Rules();
  for (const TReminderRecord& r : records)
    if (TitleOf(r) == title) {
      if (minutes > 0)
        rules[RecordId(r)] = EntryFor(TRepeatRule(), r, minutes);
      else
        rules.erase(RecordId(r));
    }
  device.Write(records, rules);
}

int NoticeOf(const TDevice& device, const QString& title) {
  const TRuleBook rules = device.Rules();
  for (const TReminderRecord& r : device.Records())
    if (TitleOf(r) == title) return NoticeIn(rules, r);
  return -1;
}

// Gives the reminder of that title the rule, started at start, as the editor
// saves it: the rule's nearest mode and its first moment from now, the
// notice kept. An empty text takes its rule away, leaving the mode it had.
void SetRule(const TDevice& device, const QString& title, const QByteArray& text,
             const QString& start = QStringLiteral("2026-06-01 18:30:00"), TDateTime now = kNow) {
  std::vector<TReminderRecord> records = device.Records();
  TRuleBook rules = device.Rules();
  for (TReminderRecord& r : records) {
    if (TitleOf(r) != title) continue;
    const int32_t notice = NoticeIn(rules, r);
    TRepeatRule rule;
    if (!text.isEmpty()) {
      rule = {NormalRuleText(text), Moment(start)};
      r.Mode = NearestMode(rule.Text);
      r.NextTime = RuleMomentFrom(rule, SecondOf(now)).value();
      const QString set = start.mid(5, 2) + start.mid(8, 2) + start.mid(11, 2) + start.mid(14, 2) + start.mid(17, 2);
      SetSlotText(r.SetTime, set.toLatin1());
    }
    rules.erase(RecordId(r));
    if (!rule.Text.isEmpty() || notice > 0) rules[RecordId(r)] = EntryFor(rule, r, notice);
  }
  device.Write(records, rules);
}

QString RuleHeld(const TDevice& device, const QString& title) {
  const TRuleBook rules = device.Rules();
  for (const TReminderRecord& r : device.Records())
    if (TitleOf(r) == title) return RuleIn(rules, r);
  return QStringLiteral("no such reminder");
}

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponentPtr = std::unique_ptr<icalcomponent, TComponentFree>;

// The first event of a calendar object as libical reads it.
icalcomponent* EventOf(const TComponentPtr& root) {
  return root ? icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT) : nullptr;
}

// The object's RRULE as libical reads it back and its DTSTART, as
// "FREQ=...@20260601T183000"; empty without a rule.
QString RuleOnServer(const QByteArray& object) {
  const TComponentPtr root(icalparser_parse_string(object.constData()));
  icalcomponent* event = EventOf(root);
  icalproperty* rule = event ? icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) : nullptr;
  if (!rule) return {};
  icalrecurrencetype value = icalproperty_get_rrule(rule);
  char* text = icalrecurrencetype_as_string_r(&value);
  QString result = QString::fromLatin1(text) + QLatin1Char('@') +
                   QString::fromLatin1(icaltime_as_ical_string(icalcomponent_get_dtstart(event)));
  icalmemory_free_buffer(text);
  return result;
}

// The object of the collection whose SUMMARY is the title; empty when none.
QByteArray ObjectOf(const TDavServer& server, const QString& calendar, const QString& title) {
  for (const auto& [href, text] : TRaw(server).Objects(calendar))
    if (text.contains("SUMMARY:" + title.toUtf8() + "\r\n")) return text;
  return {};
}

TEST_P(SyncTest, FirstSyncGoesUpAndReachesTheOtherDevice) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  WriteThree(a);
  const TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 3);
  TRaw raw(Server());
  EXPECT_EQ(raw.Objects(Calendar).size(), 3u);

  const TSyncReport down = b.Sync();
  ASSERT_TRUE(down.Ok) << down.Error.toStdString();
  EXPECT_EQ(down.Added, 3);
  EXPECT_EQ(down.Sent, 0);
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
  // The same ids, so the next exchange finds them.
  std::vector<uint64_t> idsA, idsB;
  for (const auto& r : a.Records()) idsA.push_back(RecordId(r));
  for (const auto& r : b.Records()) idsB.push_back(RecordId(r));
  std::sort(idsA.begin(), idsA.end());
  std::sort(idsB.begin(), idsB.end());
  EXPECT_EQ(idsA, idsB);
}

TEST_P(SyncTest, NothingChangedIsOneRequest) {
  TDevice a(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(a.Sync().Ok);
  const QByteArray before = ReadAll(a.Dir().DataFile());
  const std::optional<TFileStamp> state = FileStampOf(SyncStatePath(a.Dir().Dir()));
  const TSyncReport idle = a.Sync();
  ASSERT_TRUE(idle.Ok) << idle.Error.toStdString();
  EXPECT_EQ(idle.Requests, 1);
  EXPECT_EQ(idle.Summary(), QStringLiteral("已同步，没有变化"));
  EXPECT_EQ(ReadAll(a.Dir().DataFile()), before);
  // Koravel-sync.json used to be written and synced to disk twice all the same.
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(FileStampOf(SyncStatePath(a.Dir().Dir())), state);
}

// Syncs a until one is quick, at most three: how many it took, 0 for none.
int SyncsUntilQuick(TDevice& a) {
  for (int n = 1; n <= 3; ++n) {
    const TSyncReport report = a.Sync();
    EXPECT_TRUE(report.Ok) << report.Error.toStdString();
    if (report.Quick) return n;
    EXPECT_EQ(report.Sent + report.Removed + report.Added + report.Changed + report.Deleted, 0) << n;
  }
  return 0;
}

struct TStamps {
  std::optional<TFileStamp> Data, Rules, State;
  QByteArray DataBytes, RulesBytes, StateBytes;
  bool operator==(const TStamps&) const = default;
};

TStamps StampsOf(const TDevice& device) {
  const QString rules = RuleFilePath(device.Dir().DataFile()), state = SyncStatePath(device.Dir().Dir());
  return {FileStampOf(device.Dir().DataFile()), FileStampOf(rules), FileStampOf(state),
          ReadAll(device.Dir().DataFile()),     ReadAll(rules),     ReadAll(state)};
}

TEST_P(SyncTest, NothingChangedReadsTheHeadOfTheStateAlone) {
  TDevice a(Server(), Calendar, Clock);
  WriteThree(a);
  const TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 3);
  EXPECT_FALSE(up.Quick);
  // After its own writes a sync lists the whole collection once more.
  const TSyncReport listed = a.Sync();
  ASSERT_TRUE(listed.Ok) << listed.Error.toStdString();
  EXPECT_FALSE(listed.Quick);
  const QString statePath = SyncStatePath(a.Dir().Dir());
  EXPECT_FALSE(LoadSyncState(statePath).Fingerprint.isEmpty());

  const TStamps before = StampsOf(a);
  const TSyncReport idle = a.Sync();
  ASSERT_TRUE(idle.Ok) << idle.Error.toStdString();
  EXPECT_TRUE(idle.Quick);
  EXPECT_EQ(idle.Requests, 1);
  EXPECT_EQ(idle.Summary(), QStringLiteral("已同步，没有变化"));
  EXPECT_TRUE(StampsOf(a) == before);

  // The items are not read: behind the same head, without them, a full sync
  // would take all three for new here and try to put them up again.
  TSyncState state = LoadSyncState(statePath);
  ASSERT_EQ(state.Items.size(), 3u);
  state.Items.clear();
  SaveSyncState(statePath, state);
  const TSyncReport headOnly = a.Sync();
  ASSERT_TRUE(headOnly.Ok) << headOnly.Error.toStdString();
  EXPECT_TRUE(headOnly.Quick);
  EXPECT_EQ(headOnly.Requests, 1);
  EXPECT_EQ(headOnly.Sent + headOnly.Deferred, 0);
}

// Each change on either side, made once the syncs are quick: the next sync
// is a full one and does what it always did, and the syncs become quick
// again (after one more listing when it wrote to the server).
TEST_P(SyncTest, AChangeOnEitherSideTakesTheFullSync) {
  auto retitle = [](std::vector<TReminderRecord>& records, const char* from, const QByteArray& to) {
    for (auto& r : records)
      if (TitleOf(r) == QLatin1String(from)) SetSlotText(r.Title, to);
  };
  const struct {
    const char* Name;
    std::function<void(TDevice& a, TDevice& b)> Change;
    int Sent, Changed, Deleted, ThenQuickAfter;
  } kCases[] = {
      {"edited here",
       [&](TDevice& a, TDevice&) {
         std::vector<TReminderRecord> records = a.Records();
         retitle(records, "Walk", "Walk the dog");
         a.Write(records);
       },
       1, 0, 0, 2},
      // As an older program writes it: in place, the same size.
      {"bytes of the data file",
       [](TDevice& a, TDevice&) {
         QFile file(a.Dir().DataFile());
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         const qsizetype at = file.readAll().indexOf("Walk");
         ASSERT_GT(at, 0);
         ASSERT_TRUE(file.seek(at));
         ASSERT_EQ(file.write("Talk"), 4);
       },
       1, 0, 0, 2},
      {"the rule file", [](TDevice& a, TDevice&) { SetNotice(a, QStringLiteral("Walk"), 20); }, 1, 0, 0, 2},
      {"changed on the server",
       [&](TDevice&, TDevice& b) {
         std::vector<TReminderRecord> records = b.Records();
         retitle(records, "Rent", "Rent and gas");
         b.Write(records);
         ASSERT_EQ(b.Sync().Sent, 1);
       },
       0, 1, 0, 1},
      {"deleted on the server",
       [](TDevice&, TDevice& b) {
         std::vector<TReminderRecord> records = b.Records();
         std::erase_if(records, [](const auto& r) { return TitleOf(r) == QLatin1String("Rent"); });
         b.Write(records);
         ASSERT_EQ(b.Sync().Removed, 1);
       },
       0, 0, 1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const QString calendar = NewCalendar(Server());
    TDevice a(Server(), calendar, Clock), b(Server(), calendar, Clock);
    WriteThree(a);
    ASSERT_TRUE(a.Sync().Ok);
    ASSERT_TRUE(b.Sync().Ok);
    ASSERT_EQ(SyncsUntilQuick(a), 2);
    ASSERT_NE(SyncsUntilQuick(b), 0);
    c.Change(a, b);
    const TSyncReport full = a.Sync();
    ASSERT_TRUE(full.Ok) << full.Error.toStdString();
    EXPECT_FALSE(full.Quick);
    EXPECT_EQ(full.Sent, c.Sent);
    EXPECT_EQ(full.Changed, c.Changed);
    EXPECT_EQ(full.Deleted, c.Deleted);
    EXPECT_EQ(full.Added + full.Removed + full.Deferred, 0);
    EXPECT_EQ(SyncsUntilQuick(a), c.ThenQuickAfter);
    // Both devices hold the same again.
    ASSERT_TRUE(b.Sync().Ok);
    EXPECT_EQ(Shown(a.Records(), kNow, a.Rules()), Shown(b.Records(), kNow, b.Rules()));
  }
}

// A state saved by a build before the quick syncs takes one full sync, which
// writes nothing else, and gains its fingerprint.
TEST_P(SyncTest, AStateWithoutAFingerprintGainsOne) {
  TDevice a(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(a.Sync().Ok);
  const QString statePath = SyncStatePath(a.Dir().Dir());
  TSyncState state = LoadSyncState(statePath);
  ASSERT_FALSE(state.Fingerprint.isEmpty());
  state.Fingerprint.clear();
  SaveSyncState(statePath, state);
  // The older shape: the keys in order, the token after the items.
  WriteAll(statePath, QJsonDocument::fromJson(ReadAll(statePath)).toJson(QJsonDocument::Compact));
  ASSERT_LT(ReadAll(statePath).indexOf("\"items\""), ReadAll(statePath).indexOf("\"token\""));
  const QByteArray data = ReadAll(a.Dir().DataFile());

  const TSyncReport full = a.Sync();
  ASSERT_TRUE(full.Ok) << full.Error.toStdString();
  EXPECT_FALSE(full.Quick);
  EXPECT_EQ(full.Requests, 1);
  EXPECT_EQ(full.Sent + full.Added + full.Changed + full.Deleted, 0);
  EXPECT_EQ(ReadAll(a.Dir().DataFile()), data);
  const TSyncState gained = LoadSyncState(statePath);
  EXPECT_FALSE(gained.Fingerprint.isEmpty());
  state.Fingerprint = gained.Fingerprint;
  state.SteadyFrom = gained.SteadyFrom;
  state.SteadyUntil = gained.SteadyUntil;
  EXPECT_EQ(gained, state);
  EXPECT_EQ(SyncsUntilQuick(a), 1);
}

// The catch-up moves a reminder on: the next sync is a full one that sends
// nothing, and the one after is quick. A moment that passes with nothing
// moved on (no program running) ends the quick syncs by itself: a once
// reminder past its time goes up as rung, as it always did.
TEST_P(SyncTest, TheCatchUpAndTheTimeEndTheQuickSyncs) {
  TDevice a(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_EQ(SyncsUntilQuick(a), 2);
  // Walk (daily, 18:30) is overdue on the 5th until the catch-up moves it.
  Clock.Set(Moment(QStringLiteral("2026-06-05 09:00:00")));
  const TSyncReport overdue = a.Sync();
  ASSERT_TRUE(overdue.Ok) << overdue.Error.toStdString();
  EXPECT_FALSE(overdue.Quick);
  EXPECT_EQ(overdue.Sent, 0);
  std::vector<TReminderRecord> records = a.Records();
  for (auto& r : records)
    if (r.Mode == rmDaily) r.NextTime = MoveOn(r.Mode, r.NextTime, Clock.Now());
  a.Write(records);
  const TSyncReport moved = a.Sync();
  ASSERT_TRUE(moved.Ok) << moved.Error.toStdString();
  EXPECT_FALSE(moved.Quick);
  EXPECT_EQ(moved.Requests, 1);
  EXPECT_EQ(moved.Sent, 0);
  EXPECT_EQ(SyncsUntilQuick(a), 1);

  // Alone with a once reminder due on the 10th at noon: quick until just
  // before, and a second after it, unmoved, it has rung.
  TDevice once(Server(), NewCalendar(Server()), Clock);
  Clock.Set(kNow);
  once.Write({ThreeReminders()[0]});
  ASSERT_TRUE(once.Sync().Ok);
  ASSERT_EQ(SyncsUntilQuick(once), 2);
  Clock.Set(Moment(QStringLiteral("2026-06-10 11:59:58")));
  EXPECT_EQ(SyncsUntilQuick(once), 1);
  Clock.Set(Moment(QStringLiteral("2026-06-10 12:00:01")));
  const TSyncReport rung = once.Sync();
  ASSERT_TRUE(rung.Ok) << rung.Error.toStdString();
  EXPECT_FALSE(rung.Quick);
  EXPECT_EQ(rung.Sent, 1);
}

TEST_P(SyncTest, ServerSideAddChangeAndDeleteAppearHere) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(b.Sync().Ok);
  // On b: the first renamed, the second deleted, a new one added.
  std::vector<TReminderRecord> records = b.Records();
  auto find = [&](const char* title) {
    return std::find_if(records.begin(), records.end(),
                        [&](const auto& r) { return TitleOf(r) == QLatin1String(title); });
  };
  SetSlotText(find("Walk")->Title, "Walk the dog");
  records.erase(find("Rent"));
  TReminderRecord added = MakeRecord("Call mum", rmWeekly, "0607100000", QStringLiteral("2026-06-07 10:00:00"));
  records.push_back(added);
  b.Write(records);
  const TSyncReport sentB = b.Sync();
  ASSERT_TRUE(sentB.Ok) << sentB.Error.toStdString();
  EXPECT_EQ(sentB.Sent, 2);
  EXPECT_EQ(sentB.Removed, 1);

  const TSyncReport down = a.Sync();
  ASSERT_TRUE(down.Ok) << down.Error.toStdString();
  EXPECT_EQ(down.Added, 1);
  EXPECT_EQ(down.Changed, 1);
  EXPECT_EQ(down.Deleted, 1);
  EXPECT_EQ(Shown(a.Records(), kNow, a.Rules()), Shown(b.Records(), kNow, b.Rules()));
  // Rent's notice went with it; it used to stay in the rule file, naming nothing.
  EXPECT_EQ(a.Rules().count(RecordId(ThreeReminders()[2])), 0u);
}

TEST_P(SyncTest, APhonesEventRingsHereAndKeepsWhatKoravelCannotHold) {
  TRaw raw(Server());
  ASSERT_TRUE(raw.Put(Calendar, QStringLiteral("phone-1.ics"), PhoneEvent("phone-1@example.com", "Pills")).Ok());
  TDevice a(Server(), Calendar, Clock);
  const TSyncReport first = a.Sync();
  ASSERT_TRUE(first.Ok) << first.Error.toStdString();
  ASSERT_EQ(a.Records().size(), 1u);
  TReminderRecord pills = a.Records()[0];
  EXPECT_EQ(TitleOf(pills), QStringLiteral("Pills"));
  EXPECT_EQ(pills.Mode, rmDaily);
  // The alarm at the start leads; the earliest before it used to lead instead.
  EXPECT_EQ(Text(pills.NextTime), QStringLiteral("2026-06-02 07:30:00"));
  EXPECT_EQ(NoticeOf(a, QStringLiteral("Pills")), 15);

  // Edited here: title and time.
  SetSlotText(pills.Title, "Vitamins");
  pills.NextTime = Moment(QStringLiteral("2026-06-02 08:15:00"));
  a.Write({pills});
  const TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 1);
  const auto objects = raw.Objects(Calendar);
  ASSERT_EQ(objects.size(), 1u);
  const QByteArray text = objects.begin()->second;
  EXPECT_TRUE(text.contains("SUMMARY:Vitamins")) << text.constData();
  EXPECT_TRUE(text.contains("CATEGORIES:Health")) << text.constData();
  EXPECT_TRUE(text.contains("X-PHONE-COLOR:teal")) << text.constData();
  EXPECT_TRUE(text.contains("ATTENDEE;CN=Ann")) << text.constData();
  EXPECT_TRUE(text.contains("ACTION:EMAIL")) << text.constData();
  EXPECT_TRUE(text.contains("UID:phone-1@example.com")) << text.constData();
  EXPECT_TRUE(text.contains("TRIGGER:-PT15M")) << text.constData();
  EXPECT_TRUE(text.contains("TRIGGER:-PT5M")) << text.constData();
  // What a second device reads from it is what this one holds.
  TDevice b(Server(), Calendar, Clock);
  ASSERT_TRUE(b.Sync().Ok);
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));

  // The notice changed here: only the alarm that is the notice moves; the
  // phone's own alarm 5 minutes before stays, as does the email one.
  SetNotice(a, QStringLiteral("Vitamins"), 30);
  const TSyncReport longer = a.Sync();
  ASSERT_TRUE(longer.Ok) << longer.Error.toStdString();
  EXPECT_EQ(longer.Sent, 1);
  QByteArray now = TRaw(Server()).Objects(Calendar).begin()->second;
  EXPECT_TRUE(now.contains("TRIGGER:-PT30M")) << now.constData();
  EXPECT_FALSE(now.contains("TRIGGER:-PT15M")) << now.constData();
  EXPECT_TRUE(now.contains("TRIGGER:-PT5M")) << now.constData();
  EXPECT_TRUE(now.contains("ACTION:EMAIL")) << now.constData();
  EXPECT_EQ(now.count("ACTION:DISPLAY"), 3) << now.constData();
  ASSERT_TRUE(b.Sync().Ok);
  EXPECT_EQ(NoticeOf(b, QStringLiteral("Vitamins")), 30);

  // Removed here: no display alarm is left before the start, which the
  // import would take as the notice; the email alarm stays.
  SetNotice(a, QStringLiteral("Vitamins"), 0);
  ASSERT_TRUE(a.Sync().Ok);
  now = TRaw(Server()).Objects(Calendar).begin()->second;
  EXPECT_EQ(now.count("ACTION:DISPLAY"), 1) << now.constData();
  EXPECT_TRUE(now.contains("ACTION:EMAIL")) << now.constData();
  const TSyncReport gone = b.Sync();
  ASSERT_TRUE(gone.Ok) << gone.Error.toStdString();
  EXPECT_EQ(gone.Changed, 1);
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
  EXPECT_EQ(NoticeOf(b, QStringLiteral("Vitamins")), 0);
}

// A phone's event with a rule our modes cannot keep: a reminder with that
// rule here, and an edit here keeps what the phone put on it.
TEST_P(SyncTest, APhonesRuleRingsHereAndAnEditKeepsWhatKoravelCannotHold) {
  TRaw raw(Server());
  ASSERT_TRUE(raw.Put(Calendar, QStringLiteral("phone-2.ics"),
                      PhoneEvent("phone-2@example.com", "Pills", "20260601T073000", "FREQ=WEEKLY;BYDAY=MO,WE,FR"))
                  .Ok());
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  const TSyncReport first = a.Sync();
  ASSERT_TRUE(first.Ok) << first.Error.toStdString();
  ASSERT_EQ(a.Records().size(), 1u);
  // Monday 09:00: Wednesday is next.
  EXPECT_EQ(Text(a.Records()[0].NextTime), QStringLiteral("2026-06-03 07:30:00"));
  EXPECT_EQ(RuleHeld(a, QStringLiteral("Pills")), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE,FR@2026-06-01 07:30:00"));
  EXPECT_EQ(NoticeOf(a, QStringLiteral("Pills")), 15);

  auto keptOnServer = [&](const char* step) {
    SCOPED_TRACE(step);
    QByteArray text = ObjectOf(Server(), Calendar, QStringLiteral("Vitamins"));
    for (const char* kept : {"CATEGORIES:Health", "X-PHONE-COLOR:teal", "ATTENDEE;CN=Ann", "ACTION:EMAIL",
                             "UID:phone-2@example.com", "TRIGGER:-PT15M", "TRIGGER:-PT5M"})
      EXPECT_TRUE(text.contains(kept)) << kept << '\n' << text.constData();
    return text;
  };
  // The title edited here: the rule and its start stay as the phone wrote them.
  std::vector<TReminderRecord> records = a.Records();
  SetSlotText(records[0].Title, "Vitamins");
  a.Write(records, a.Rules());
  TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 1);
  EXPECT_EQ(RuleOnServer(keptOnServer("title")), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE,FR@20260601T073000"));

  // The rule edited here: ours goes up, the phone's alarms keep their distances.
  SetRule(a, QStringLiteral("Vitamins"), "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", QStringLiteral("2026-06-01 07:30:00"));
  up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 1);
  const QByteArray edited = keptOnServer("rule");
  EXPECT_EQ(RuleOnServer(edited), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR@20260601T073000"));
  ASSERT_TRUE(b.Sync().Ok);
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
  EXPECT_EQ(Text(b.Records()[0].NextTime), QStringLiteral("2026-06-02 07:30:00"));

  // The phone leaves out one day (EXDATE) while the title changes here: a
  // rule with exceptions is not one Koravel can hold, so the object stays on
  // the server as the phone left it and ours goes to the archive.
  QByteArray excluded = edited;
  excluded.replace("END:VEVENT", "EXDATE:20260603T073000\r\nEND:VEVENT");
  const auto objects = raw.Objects(Calendar);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_TRUE(raw.Put(Calendar, QUrl(objects.begin()->first).fileName(), excluded).Ok());
  const QByteArray phones = raw.Objects(Calendar).begin()->second;
  records = a.Records();
  SetSlotText(records[0].Title, "Vitamin D");
  a.Write(records, a.Rules());
  const TSyncReport both = a.Sync();
  ASSERT_TRUE(both.Ok) << both.Error.toStdString();
  EXPECT_EQ(both.Sent, 0);
  EXPECT_EQ(both.Conflicts, QStringList{QStringLiteral("Vitamin D")});
  EXPECT_TRUE(a.Records().empty());
  const auto after = raw.Objects(Calendar);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after.begin()->second, phones);
  EXPECT_TRUE(phones.contains("EXDATE")) << phones.constData();
}

// A sync before rules were taken in left a phone's object with a rule to
// the server; the first sync that takes rules reads it again, once.
TEST_P(SyncTest, AnObjectLeftToTheServerBeforeRulesCameInIsTakenIn) {
  TRaw raw(Server());
  ASSERT_TRUE(raw.Put(Calendar, QStringLiteral("phone-3.ics"),
                      PhoneEvent("phone-3@example.com", "Pills", "20260601T073000", "FREQ=WEEKLY;BYDAY=MO,WE,FR"))
                  .Ok());
  TDevice a(Server(), Calendar, Clock);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(a.Sync().Ok);
  // As such a sync left it: the object foreign, nothing here, a token.
  const QString statePath = SyncStatePath(a.Dir().Dir());
  TSyncState state = LoadSyncState(statePath);
  ASSERT_EQ(state.Items.size(), 1u);
  ASSERT_FALSE(state.Token.isEmpty());
  TSyncEntry& entry = state.Items.begin()->second;
  entry.Hash.clear();
  entry.Notice = 0;
  entry.Rule = TRepeatRule();
  state.RulesRead = false;
  SaveSyncState(statePath, state);
  a.Write({}, TRuleBook());

  const TSyncReport taken = a.Sync();
  ASSERT_TRUE(taken.Ok) << taken.Error.toStdString();
  EXPECT_EQ(taken.Added, 1);
  EXPECT_EQ(RuleHeld(a, QStringLiteral("Pills")), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,WE,FR@2026-06-01 07:30:00"));
  EXPECT_TRUE(LoadSyncState(statePath).RulesRead);
  const TSyncReport idle = a.Sync();
  ASSERT_TRUE(idle.Ok) << idle.Error.toStdString();
  EXPECT_EQ(idle.Requests, 1);
  EXPECT_EQ(idle.Added + idle.Changed + idle.Sent, 0);
}

// Each of these rules goes up from here, comes down to a second device and
// rings there at the moments it rings here, which are the moments libical's
// iterator gives for the RRULE and DTSTART read back from the server.
TEST_P(SyncTest, RulesRoundTripAndRingAlikeOnASecondDevice) {
  struct TRule {
    const char* Title;
    const char* Text;
    const char* Start;
  } const rules[] = {
      {"weekdays", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-06-01 07:30:00"},
      {"every 2 hours", "FREQ=HOURLY;INTERVAL=2", "2026-06-01 08:15:00"},
      {"last Friday", "FREQ=MONTHLY;BYDAY=-1FR", "2026-05-29 19:00:00"},
      {"last working day", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2026-05-29 17:00:00"},
      {"until the 5th", "FREQ=DAILY;UNTIL=20260605T235959", "2026-05-31 06:00:00"},
      {"five times", "FREQ=DAILY;COUNT=5", "2026-05-30 21:00:00"},
  };
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  std::vector<TReminderRecord> records;
  for (const TRule& rule : rules) {
    records.push_back(MakeRecord(rule.Title, rmOnce, "0101000000", QStringLiteral("2026-01-01 00:00:00")));
    SetRecordId(records.back(), 0x5300 + records.size());
  }
  a.Write(records);
  for (const TRule& rule : rules)
    SetRule(a, QString::fromLatin1(rule.Title), rule.Text, QString::fromLatin1(rule.Start));
  const TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 6);
  const TSyncReport down = b.Sync();
  ASSERT_TRUE(down.Ok) << down.Error.toStdString();
  EXPECT_EQ(down.Added, 6);

  // Up to 12 moments from now by our rule engine, and by libical's iterator
  // on the object: both end where the series ends.
  auto ours = [&](const TDevice& device, const QString& title) {
    std::vector<QString> moments;
    const TRuleBook book = device.Rules();
    for (const TReminderRecord& r : device.Records())
      if (TitleOf(r) == title)
        if (const TRepeatRule* rule = RuleOf(book, r)) {
          moments.push_back(Text(r.NextTime));
          for (std::optional<TDateTime> at = RuleMomentAfter(*rule, r.NextTime); at && moments.size() < 12;
               at = RuleMomentAfter(*rule, *at))
            moments.push_back(Text(*at));
        }
    return moments;
  };
  auto iterated = [&](const QByteArray& object) {
    std::vector<QString> moments;
    const TComponentPtr root(icalparser_parse_string(object.constData()));
    icalcomponent* event = EventOf(root);
    icalproperty* rule = event ? icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) : nullptr;
    if (!rule) return moments;
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), icalcomponent_get_dtstart(event));
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && moments.size() < 12;
         t = icalrecur_iterator_next(it)) {
      const TDateTime moment =
          ComposeDateTime(EncodeDate(t.year, t.month, t.day), EncodeTime(t.hour, t.minute, t.second, 0));
      if (!(moment < kNow)) moments.push_back(Text(moment));
    }
    icalrecur_iterator_free(it);
    return moments;
  };
  for (const TRule& rule : rules) {
    SCOPED_TRACE(rule.Title);
    const QString title = QString::fromLatin1(rule.Title);
    const std::vector<QString> here = ours(a, title);
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(ours(b, title), here);
    EXPECT_EQ(iterated(ObjectOf(Server(), Calendar, title)), here);
    EXPECT_EQ(RuleHeld(b, title), RuleHeld(a, title));
  }
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
  for (TDevice* device : {&a, &b}) {
    const TSyncReport again = device->Sync();
    ASSERT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(again.Sent + again.Changed + again.Added + again.Deleted, 0);
  }

  // The two-hourly one rings at 10:15 and moves on as the alarm moves it:
  // the series is the same, so the sync sends nothing and asks once.
  Clock.Set(Moment(QStringLiteral("2026-06-01 10:15:01")));
  records = a.Records();
  TRuleBook book = a.Rules();
  for (TReminderRecord& r : records)
    if (TitleOf(r) == QLatin1String("every 2 hours")) {
      EXPECT_EQ(Text(r.NextTime), QStringLiteral("2026-06-01 10:15:00"));
      MoveRecordOn(r, book, r.NextTime);
    }
  a.Write(records, book);
  const TSyncReport rung = a.Sync();
  ASSERT_TRUE(rung.Ok) << rung.Error.toStdString();
  EXPECT_EQ(rung.Requests, 1);
  EXPECT_EQ(rung.Sent, 0);

  // Days on, two series have run out. Read as the import reads their
  // objects, they are once reminders that have rung, as the catch-up makes
  // them here: b, not yet caught up, sends them up so, acknowledged; the
  // catch-up then changes nothing a sync sends, on either device, and a
  // takes b's without a conflict.
  Clock.Set(Moment(QStringLiteral("2026-06-06 12:00:00")));
  auto catchUp = [&](const TDevice& device) {
    TDataImage image = LoadDataImage(device.Dir().DataFile());
    const TRuleBook held = device.Rules();
    CatchUp(image, Clock.Now(), held);
    SaveRules(RuleFilePath(device.Dir().DataFile()), KeptRules(held, image));
    WriteAll(device.Dir().DataFile(), image.Bytes());
  };
  const TSyncReport ended = b.Sync();
  ASSERT_TRUE(ended.Ok) << ended.Error.toStdString();
  EXPECT_EQ(ended.Sent, 2);
  catchUp(b);
  const TSyncReport caughtUp = b.Sync();
  ASSERT_TRUE(caughtUp.Ok) << caughtUp.Error.toStdString();
  EXPECT_EQ(caughtUp.Sent + caughtUp.Changed, 0);
  catchUp(a);
  const TSyncReport there = a.Sync();
  ASSERT_TRUE(there.Ok) << there.Error.toStdString();
  EXPECT_EQ(there.Sent + there.Changed, 0);
  EXPECT_TRUE(there.Conflicts.isEmpty());
  for (const TDevice* device : {&a, &b})
    for (const TReminderRecord& r : device->Records()) {
      const bool ran = TitleOf(r) == QLatin1String("until the 5th") || TitleOf(r) == QLatin1String("five times");
      EXPECT_EQ(HasRungOnce(r, Clock.Now()), ran) << TitleOf(r).toStdString();
    }
  EXPECT_EQ(Shown(b.Records(), Clock.Now(), b.Rules()), Shown(a.Records(), Clock.Now(), a.Rules()));
  for (TDevice* device : {&a, &b}) {
    const TSyncReport again = device->Sync();
    ASSERT_TRUE(again.Ok) << again.Error.toStdString();
    EXPECT_EQ(again.Sent + again.Changed + again.Added + again.Deleted, 0);
  }
}

// Each row starts from the three reminders on both devices (Walk's notice
// 10 minutes, Rent's a day, 交电费 none; Walk with the rule Before when there
// is one), changes notices and rules on the other device (which syncs
// first) and here, and syncs both.
TEST_P(SyncTest, ANoticeOrRuleChangedOnEitherSideTravelsAndConflictsAsAnyField) {
  const char* const weekdays = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
  const char* const twoDays = "FREQ=WEEKLY;BYDAY=MO,WE";
  struct TRow {
    const char* Name;
    const char* Title;  // UTF-8
    int There, Here;    // the new notice; -1 left alone, 0 removed
    int Expected;
    const char* Trigger;  // the notice's alarm on the server; null: none
    bool Conflict;
    // Walk's rule, all started at 18:30 on 1 June: before the first sync,
    // the new one there and here (null left alone, "" removed), and the one
    // both end with ("" none: its mode, daily, goes up as FREQ=DAILY).
    const char *Before = nullptr, *ThereRule = nullptr, *HereRule = nullptr, *ExpectedRule = "";
  } rows[] = {
      {"given here", "交电费", -1, 15, 15, "TRIGGER:-PT15M", false},
      {"given there, minutes the editor does not offer", "交电费", 7, -1, 7, "TRIGGER:-PT7M", false},
      {"changed here", "Walk", -1, 30, 30, "TRIGGER:-PT30M", false},
      {"changed there", "Walk", 60, -1, 60, "TRIGGER:-PT1H", false},
      {"removed here", "Rent", -1, 0, 0, nullptr, false},
      {"removed there", "Rent", 0, -1, 0, nullptr, false},
      {"changed alike on both", "Walk", 15, 15, 15, "TRIGGER:-PT15M", false},
      {"changed otherwise on both: the server's stays", "Walk", 60, 5, 60, "TRIGGER:-PT1H", true},
      {"rule given here", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, nullptr, nullptr, weekdays, weekdays},
      {"rule given there", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, nullptr, "FREQ=HOURLY;INTERVAL=2", nullptr,
       "FREQ=HOURLY;INTERVAL=2"},
      {"rule changed here", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, weekdays, nullptr, twoDays, twoDays},
      {"rule changed there, to one that ends", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, weekdays,
       "FREQ=DAILY;COUNT=5", nullptr, "FREQ=DAILY;COUNT=5"},
      {"rule removed here", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, weekdays, nullptr, "", ""},
      {"rule removed there", "Walk", -1, -1, 10, "TRIGGER:-PT10M", false, weekdays, "", nullptr, ""},
      {"rule and notice changed alike on both", "Walk", 15, 15, 15, "TRIGGER:-PT15M", false, nullptr, weekdays,
       weekdays, weekdays},
      {"rule changed otherwise on both: the server's stays", "Walk", -1, -1, 10, "TRIGGER:-PT10M", true, nullptr,
       weekdays, twoDays, weekdays},
      {"rule changed there, notice here: the server's stays", "Walk", -1, 30, 10, "TRIGGER:-PT10M", true, nullptr,
       weekdays, nullptr, weekdays},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const QString title = QString::fromUtf8(row.Title);
    const QString calendar = NewCalendar(Server());
    TDevice a(Server(), calendar, Clock), b(Server(), calendar, Clock);
    WriteThree(a);
    if (row.Before) SetRule(a, title, row.Before);
    ASSERT_TRUE(a.Sync().Ok);
    ASSERT_TRUE(b.Sync().Ok);
    ASSERT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
    if (row.There >= 0 || row.ThereRule) {
      if (row.There >= 0) SetNotice(b, title, row.There);
      if (row.ThereRule) SetRule(b, title, row.ThereRule);
      const TSyncReport there = b.Sync();
      ASSERT_TRUE(there.Ok) << there.Error.toStdString();
      EXPECT_EQ(there.Sent, 1);
    }
    if (row.Here >= 0) SetNotice(a, title, row.Here);
    if (row.HereRule) SetRule(a, title, row.HereRule);
    const TSyncReport here = a.Sync();
    ASSERT_TRUE(here.Ok) << here.Error.toStdString();
    EXPECT_EQ(here.Conflicts, row.Conflict ? QStringList{title} : QStringList());
    ASSERT_TRUE(b.Sync().Ok);
    EXPECT_EQ(NoticeOf(a, title), row.Expected);
    EXPECT_EQ(NoticeOf(b, title), row.Expected);
    const QString expectedRule = *row.ExpectedRule ? QString::fromLatin1(NormalRuleText(row.ExpectedRule)) +
                                                         QStringLiteral("@2026-06-01 18:30:00")
                                                   : QString();
    EXPECT_EQ(RuleHeld(a, title), expectedRule);
    EXPECT_EQ(RuleHeld(b, title), expectedRule);
    EXPECT_EQ(Shown(a.Records(), kNow, a.Rules()), Shown(b.Records(), kNow, b.Rules()));
    const QByteArray object = ObjectOf(Server(), calendar, title);
    ASSERT_FALSE(object.isEmpty());
    // One alarm at the start, and the notice's before it.
    EXPECT_EQ(object.count("ACTION:DISPLAY"), row.Trigger ? 2 : 1) << object.constData();
    if (row.Trigger) {
      EXPECT_TRUE(object.contains(row.Trigger)) << object.constData();
    }
    // The rule as libical reads it back from the server, from Walk's start.
    if (row.Before || row.ThereRule || row.HereRule) {
      EXPECT_EQ(RuleOnServer(object),
                QString::fromLatin1(NormalRuleText(*row.ExpectedRule ? row.ExpectedRule : "FREQ=DAILY")) +
                    QStringLiteral("@20260601T183000"));
    }
    // Settled: the hashes agree with what the server holds.
    for (TDevice* device : {&a, &b}) {
      const TSyncReport again = device->Sync();
      ASSERT_TRUE(again.Ok) << again.Error.toStdString();
      EXPECT_EQ(again.Sent + again.Changed + again.Added + again.Deleted, 0);
    }
  }
}

TEST_P(SyncTest, CatchUpSendsNothingAndARungOnceIsAcknowledged) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(b.Sync().Ok);
  // Four days on: the daily one rang and moved on as the tick moves it.
  Clock.Set(Moment(QStringLiteral("2026-06-05 09:00:00")));
  std::vector<TReminderRecord> records = a.Records();
  for (auto& r : records)
    if (r.Mode == rmDaily) r.NextTime = MoveOn(r.Mode, r.NextTime, Clock.Now());
  a.Write(records);
  const TSyncReport moved = a.Sync();
  ASSERT_TRUE(moved.Ok) << moved.Error.toStdString();
  EXPECT_EQ(moved.Sent, 0);

  // The once one rings on the 10th and is moved a hundred years on.
  Clock.Set(Moment(QStringLiteral("2026-06-10 12:00:01")));
  for (auto& r : records)
    if (r.Mode == rmOnce) r.NextTime = MoveOn(rmOnce, r.NextTime, Clock.Now());
  a.Write(records);
  const TSyncReport rung = a.Sync();
  ASSERT_TRUE(rung.Ok) << rung.Error.toStdString();
  EXPECT_EQ(rung.Sent, 1);
  bool acknowledged = false;
  for (const auto& [href, text] : TRaw(Server()).Objects(Calendar))
    if (text.contains("ACKNOWLEDGED:")) acknowledged = true;
  EXPECT_TRUE(acknowledged);
  const TSyncReport other = b.Sync();
  ASSERT_TRUE(other.Ok) << other.Error.toStdString();
  EXPECT_EQ(other.Changed, 1);
  for (const auto& r : b.Records())
    if (r.Mode == rmOnce) {
      // Moved on as the alarm moves it, so it is no missed alarm there either.
      EXPECT_GT(r.NextTime, Clock.Now() + 99 * 366);
    }
}

TEST_P(SyncTest, BothChangedKeepsTheServersAndArchivesOurs) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(b.Sync().Ok);
  auto rename = [](TDevice& device, const char* from, const QString& to) {
    std::vector<TReminderRecord> records = device.Records();
    for (auto& r : records)
      if (TitleOf(r) == QLatin1String(from)) SetSlotText(r.Title, Gbk(to));
    device.Write(records);
  };
  rename(b, "Walk", QStringLiteral("Walk at seven"));
  rename(a, "Walk", QStringLiteral("散步"));
  ASSERT_TRUE(b.Sync().Ok);
  const TSyncReport a2 = a.Sync();
  ASSERT_TRUE(a2.Ok) << a2.Error.toStdString();
  EXPECT_EQ(a2.Conflicts, QStringList{QStringLiteral("散步")});
  EXPECT_EQ(Shown(a.Records(), kNow, a.Rules()), Shown(b.Records(), kNow, b.Rules()));
  const QString archive = FromGbk(ReadAll(a.Dir().Archive()));
  EXPECT_TRUE(archive.contains(QStringLiteral("同步冲突"))) << archive.toStdString();
  EXPECT_TRUE(archive.contains(QStringLiteral("标题 : 散步"))) << archive.toStdString();
  // Settled: nothing more moves.
  const TSyncReport a3 = a.Sync();
  EXPECT_EQ(a3.Sent + a3.Changed + a3.Added + a3.Deleted, 0);
  EXPECT_TRUE(a3.Conflicts.isEmpty());
}

TEST_P(SyncTest, DeletedOnOneSideChangedOnTheOtherTheChangeWins) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  WriteThree(a);
  ASSERT_TRUE(a.Sync().Ok);
  ASSERT_TRUE(b.Sync().Ok);
  // a deletes Walk and changes Rent; b changes Walk and deletes Rent.
  std::vector<TReminderRecord> ra = a.Records(), rb = b.Records();
  ra.erase(std::find_if(ra.begin(), ra.end(), [](const auto& r) { return TitleOf(r) == QLatin1String("Walk"); }));
  for (auto& r : ra)
    if (TitleOf(r) == QLatin1String("Rent")) SetSlotText(r.Content, "from a");
  for (auto& r : rb)
    if (TitleOf(r) == QLatin1String("Walk")) SetSlotText(r.Content, "from b");
  rb.erase(std::find_if(rb.begin(), rb.end(), [](const auto& r) { return TitleOf(r) == QLatin1String("Rent"); }));
  a.Write(ra);
  b.Write(rb);
  ASSERT_TRUE(b.Sync().Ok);
  const TSyncReport a2 = a.Sync();
  ASSERT_TRUE(a2.Ok) << a2.Error.toStdString();
  const TSyncReport b2 = b.Sync();
  ASSERT_TRUE(b2.Ok) << b2.Error.toStdString();
  const std::vector<QString> shown = Shown(a.Records(), kNow, a.Rules());
  EXPECT_EQ(shown, Shown(b.Records(), kNow, b.Rules()));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].startsWith(QLatin1String("Rent")) && shown[0].endsWith(QLatin1String("|from a")));
  EXPECT_TRUE(shown[1].startsWith(QLatin1String("Walk")) && shown[1].endsWith(QLatin1String("|from b")));
  EXPECT_EQ(TRaw(Server()).Objects(Calendar).size(), 3u);
}

TEST_P(SyncTest, ABareAddressFindsOrMakesTheKoravelCalendar) {
  TDevice a(Server(), QString(), Clock);
  WriteThree(a);
  const TSyncReport first = a.Sync();
  ASSERT_TRUE(first.Ok) << first.Error.toStdString();
  EXPECT_TRUE(first.Calendar.endsWith(QLatin1String("/koravel/"))) << first.Calendar.toStdString();
  // A second device finds the same one by its name.
  TDevice b(Server(), QString(), Clock);
  const TSyncReport second = b.Sync();
  ASSERT_TRUE(second.Ok) << second.Error.toStdString();
  EXPECT_EQ(second.Calendar, first.Calendar);
  EXPECT_EQ(Shown(b.Records(), kNow, b.Rules()), Shown(a.Records(), kNow, a.Rules()));
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncTest, ::testing::Values(TDavServerKind::Radicale, TDavServerKind::Xandikos),
                         [](const auto& kind) { return std::string(KindName(kind.param)); });

// ---------------------------------------------------------------- without a server

TEST(SyncSafety, OnlyHttpsLeavesTheMachine) {
  struct TCase {
    const char* Url;
    bool Allowed;
  } cases[] = {{"https://dav.example.com/", true}, {"http://dav.example.com/", false},
               {"http://127.0.0.1:5232/", true},   {"http://[::1]:5232/", true},
               {"http://localhost/", true},        {"http://127.0.0.1.example.com/", false},
               {"ftp://dav.example.com/", false},  {"dav.example.com", false}};
  for (const TCase& c : cases)
    EXPECT_EQ(CheckServerUrl(QUrl(QString::fromLatin1(c.Url))).isEmpty(), c.Allowed) << c.Url;
}

TEST(SyncSafety, AnHttpServerElsewhereIsNeverAsked) {
  TTempDataDir dir;
  TFixedClock clock(kNow);
  TSyncContext context{dir.Dir(), clock, kUtcZone, RandomId, {}, {}, {}};
  int requests = 0;
  context.OnPoint = [&](int) { ++requests; };
  TSyncAccount account;
  account.Url = QUrl(QStringLiteral("http://dav.example.com/"));
  account.User = QStringLiteral("u");
  account.Password = QStringLiteral("p");
  const TSyncReport report = RunSync(context, account);
  EXPECT_FALSE(report.Ok);
  EXPECT_TRUE(report.Error.contains(QLatin1String("https"))) << report.Error.toStdString();
  EXPECT_EQ(requests, 0);
}

TEST(SyncSafety, TwoSyncsNeverRunOnOneFolder) {
  TTempDataDir dir;
  TFixedClock clock(kNow);
  TSyncContext context{dir.Dir(), clock, kUtcZone, RandomId, {}, {}, {}};
  TSyncAccount account;
  account.Url = QUrl(QStringLiteral("http://127.0.0.1:1/"));
  WriteAll(SyncLockPath(dir.Dir()), QByteArray());
  const TOtherProcessHold hold(SyncLockPath(dir.Dir()), LOCK_EX);
  ASSERT_TRUE(hold.Held());
  const TSyncReport report = RunSync(context, account);
  EXPECT_FALSE(report.Ok);
  EXPECT_EQ(report.Error, QStringLiteral("这个数据文件夹正在同步"));
}

TEST(DavXml, DepthIsBounded) {
  QByteArray deep = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a</D:href>";
  for (int i = 0; i < 100; ++i) deep += "<D:x>";
  for (int i = 0; i < 100; ++i) deep += "</D:x>";
  deep += "</D:response></D:multistatus>";
  const TMultiStatus parsed = ParseMultiStatus(deep);
  EXPECT_FALSE(parsed.Error.isEmpty());
  EXPECT_TRUE(parsed.Responses.empty());
}

TEST(DavXml, ReadsASyncCollectionAnswer) {
  const QByteArray body =
      "<?xml version=\"1.0\"?><multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
      "<response><href>/cal/a%40x.ics</href><propstat><prop><getetag>\"e1\"</getetag></prop>"
      "<status>HTTP/1.1 200 OK</status></propstat></response>"
      "<response><href>/cal/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>"
      "<response><href>/cal/</href><propstat><prop><resourcetype><collection/><C:calendar/></resourcetype>"
      "</prop><status>HTTP/1.1 200 OK</status></propstat>"
      "<propstat><prop><displayname/></prop><status>HTTP/1.1 404 Not Found</status></propstat></response>"
      "<sync-token>http://x/sync/7</sync-token></multistatus>";
  const TMultiStatus parsed = ParseMultiStatus(body);
  ASSERT_TRUE(parsed.Error.isEmpty()) << parsed.Error.toStdString();
  ASSERT_EQ(parsed.Responses.size(), 3u);
  EXPECT_EQ(parsed.Responses[0].Href, QStringLiteral("/cal/a%40x.ics"));
  EXPECT_EQ(parsed.Responses[0].Prop(DavKey(kDav, "getetag"))->Text, QStringLiteral("\"e1\""));
  EXPECT_EQ(parsed.Responses[1].Status, 404);
  const TDavProp* type = parsed.Responses[2].Prop(DavKey(kDav, "resourcetype"));
  ASSERT_NE(type, nullptr);
  EXPECT_TRUE(type->Names.contains(DavKey(kCalDav, "calendar")));
  EXPECT_EQ(parsed.Responses[2].Prop(DavKey(kDav, "displayname"))->Status, 404);
  EXPECT_EQ(parsed.SyncToken, QStringLiteral("http://x/sync/7"));
}

}  // namespace
