// SPDX-License-Identifier: GPL-3.0-or-later
// Two-way sync against real servers: every test runs against Radicale and
// again against Xandikos, each on a calendar of its own.
#include <libical/ical.h>
#include <sys/file.h>

#include <QUuid>
#include <algorithm>

#include "exchange/actions.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "schedule/refresh.h"
#include "store/recordid.h"
#include "sync/davclient.h"
#include "sync/davxml.h"
#include "sync/itemmap.h"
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

// What a device shows: title, mode and next moment, sorted.
std::vector<QString> Shown(const std::vector<TReminderRecord>& records, TDateTime now) {
  std::vector<QString> shown;
  shown.reserve(records.size());
  for (const TReminderRecord& r : records)
    shown.push_back(TitleOf(r) + QLatin1Char('|') + QString::number(r.Mode) + QLatin1Char('|') +
                    (HasRungOnce(r, now) ? QStringLiteral("rung") : Text(UpcomingMoment(r, now))) + QLatin1Char('|') +
                    FromGbk(SlotText(r.Content)));
  std::sort(shown.begin(), shown.end());
  return shown;
}

// A phone's event: a daily alarm, with what Koravel cannot hold.
QByteArray PhoneEvent(const QByteArray& uid, const QByteArray& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Phone//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260501T000000Z\r\nDTSTART:20260602T073000\r\nRRULE:FREQ=DAILY\r\nSUMMARY:" + summary +
         "\r\nCATEGORIES:Health\r\nATTENDEE;CN=Ann:mailto:ann@example.com\r\nX-PHONE-COLOR:teal\r\n"
         "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT0S\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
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
  return {MakeRecord(Gbk(QStringLiteral("交电费")), rmOnce, "0610120000", QStringLiteral("2026-06-10 12:00:00"),
                     Gbk(QStringLiteral("网上银行\r\n别忘了"))),
          MakeRecord("Walk", rmDaily, "0601183000", QStringLiteral("2026-06-01 18:30:00")),
          MakeRecord("Rent", rmMonthly, "0131090000", QStringLiteral("2026-07-31 09:00:00"))};
}

TEST_P(SyncTest, FirstSyncGoesUpAndReachesTheOtherDevice) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  a.Write(ThreeReminders());
  const TSyncReport up = a.Sync();
  ASSERT_TRUE(up.Ok) << up.Error.toStdString();
  EXPECT_EQ(up.Sent, 3);
  TRaw raw(Server());
  EXPECT_EQ(raw.Objects(Calendar).size(), 3u);

  const TSyncReport down = b.Sync();
  ASSERT_TRUE(down.Ok) << down.Error.toStdString();
  EXPECT_EQ(down.Added, 3);
  EXPECT_EQ(down.Sent, 0);
  EXPECT_EQ(Shown(b.Records(), kNow), Shown(a.Records(), kNow));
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
  a.Write(ThreeReminders());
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

TEST_P(SyncTest, ServerSideAddChangeAndDeleteAppearHere) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  a.Write(ThreeReminders());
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
  EXPECT_EQ(Shown(a.Records(), kNow), Shown(b.Records(), kNow));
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
  EXPECT_EQ(Text(pills.NextTime), QStringLiteral("2026-06-02 07:30:00"));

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
  // What a second device reads from it is what this one holds.
  TDevice b(Server(), Calendar, Clock);
  ASSERT_TRUE(b.Sync().Ok);
  EXPECT_EQ(Shown(b.Records(), kNow), Shown(a.Records(), kNow));
}

TEST_P(SyncTest, CatchUpSendsNothingAndARungOnceIsAcknowledged) {
  TDevice a(Server(), Calendar, Clock), b(Server(), Calendar, Clock);
  a.Write(ThreeReminders());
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
  a.Write(ThreeReminders());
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
  EXPECT_EQ(Shown(a.Records(), kNow), Shown(b.Records(), kNow));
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
  a.Write(ThreeReminders());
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
  const std::vector<QString> shown = Shown(a.Records(), kNow);
  EXPECT_EQ(shown, Shown(b.Records(), kNow));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].startsWith(QLatin1String("Rent")) && shown[0].endsWith(QLatin1String("|from a")));
  EXPECT_TRUE(shown[1].startsWith(QLatin1String("Walk")) && shown[1].endsWith(QLatin1String("|from b")));
  EXPECT_EQ(TRaw(Server()).Objects(Calendar).size(), 3u);
}

TEST_P(SyncTest, ABareAddressFindsOrMakesTheKoravelCalendar) {
  TDevice a(Server(), QString(), Clock);
  a.Write(ThreeReminders());
  const TSyncReport first = a.Sync();
  ASSERT_TRUE(first.Ok) << first.Error.toStdString();
  EXPECT_TRUE(first.Calendar.endsWith(QLatin1String("/koravel/"))) << first.Calendar.toStdString();
  // A second device finds the same one by its name.
  TDevice b(Server(), QString(), Clock);
  const TSyncReport second = b.Sync();
  ASSERT_TRUE(second.Ok) << second.Error.toStdString();
  EXPECT_EQ(second.Calendar, first.Calendar);
  EXPECT_EQ(Shown(b.Records(), kNow), Shown(a.Records(), kNow));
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
