// SPDX-License-Identifier: GPL-3.0-or-later
// The fault table of the sync, against Radicale through the fault proxy: a
// first sync, one with changes here and one with changes on the server are
// each stopped before every request and after every answer (the sync ends
// there, as a process killed there would: what it saved stays, nothing after
// it happens), and have each request fail in each way a network fails. After
// each, one clean sync must leave both sides with the same reminders, none
// lost and none twice.
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <algorithm>

#include "faultproxy.h"
#include "calendar/repeatrule.h"
#include "platform/gbk.h"
#include "platform/syscalls.h"
#include "schedule/refresh.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "sync/itemmap.h"
#include "synctest.h"

namespace {

const TDateTime kNow = Moment(QStringLiteral("2026-06-01 09:00:00"));

// Ends the sync at a point, as a killed process would stop there.
struct TStoppedHere : std::exception {
  const char* what() const noexcept override { return "stopped here"; }
};

// Title, mode, next moment, notice in advance, rule and text of each reminder.
std::vector<QString> Shown(const std::vector<TReminderRecord>& records, const TRuleBook& rules) {
  std::vector<QString> shown;
  shown.reserve(records.size());
  for (const TReminderRecord& r : records) {
    const TRuleEntry* entry = EntryOf(rules, r);
    const QString rule = entry && !entry->Rule.Text.isEmpty()
                             ? QString::fromLatin1(entry->Rule.Text) + QLatin1Char('@') + Text(entry->Rule.Start)
                             : QString();
    shown.push_back(FromGbk(SlotText(r.Title)) + QLatin1Char('|') + QString::number(r.Mode) + QLatin1Char('|') +
                    (HasRungOnce(r, kNow) ? QStringLiteral("rung") : Text(UpcomingMoment(r, kNow, rules))) +
                    QLatin1Char('|') + QString::number(entry ? entry->NoticeMinutes : 0) + QLatin1Char('|') + rule +
                    QLatin1Char('|') + FromGbk(SlotText(r.Content)));
  }
  std::sort(shown.begin(), shown.end());
  return shown;
}

std::vector<TReminderRecord> Start() {
  std::vector<TReminderRecord> start = {
      MakeRecord("Pay", rmOnce, "0610120000", QStringLiteral("2026-06-10 12:00:00")),
      MakeRecord("Walk", rmDaily, "0601183000", QStringLiteral("2026-06-01 18:30:00")),
      MakeRecord("Rent", rmMonthly, "0131090000", QStringLiteral("2026-07-31 09:00:00"))};
  for (size_t i = 0; i < start.size(); ++i) SetRecordId(start[i], 0x7100 + i);
  return start;
}

// Walk's notice 10 minutes and its rule (weekdays, the nearest mode daily),
// Rent's notice a day.
TRuleBook StartNotices() {
  const std::vector<TReminderRecord> start = Start();
  const TRepeatRule weekdays{NormalRuleText("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"),
                             Moment(QStringLiteral("2026-06-01 18:30:00"))};
  return {{RecordId(start[1]), EntryFor(weekdays, start[1], 10)},
          {RecordId(start[2]), EntryFor(TRepeatRule(), start[2], 24 * 60)}};
}

// One edit (text, notice and rule, the mode and next moment staying), one
// deletion, one addition with a notice and a rule.
std::vector<TReminderRecord> Changed(std::vector<TReminderRecord> records, TRuleBook& rules, const char* by) {
  for (auto& r : records)
    if (SlotText(r.Title) == "Walk") {
      SetSlotText(r.Content, QByteArray("edited by ") + by);
      rules[RecordId(r)] =
          EntryFor({NormalRuleText("FREQ=DAILY;INTERVAL=2"), Moment(QStringLiteral("2026-06-01 18:30:00"))}, r, 30);
    }
  records.erase(
      std::find_if(records.begin(), records.end(), [](const auto& r) { return SlotText(r.Title) == "Rent"; }));
  // Sundays and Saturdays from Sunday the 7th.
  TReminderRecord added =
      MakeRecord(QByteArray("New from ") + by, rmDaily, "0607100000", QStringLiteral("2026-06-07 10:00:00"));
  SetRecordId(added, 0x7200 + uint64_t(by[0]));
  rules[RecordId(added)] =
      EntryFor({NormalRuleText("FREQ=WEEKLY;BYDAY=SU,SA"), Moment(QStringLiteral("2026-06-07 10:00:00"))}, added, 5);
  records.push_back(added);
  return records;
}

enum class TScenario { FirstSync, LocalChanges, ServerChanges };
const char* ScenarioName(TScenario s) {
  return s == TScenario::FirstSync      ? "first sync"
         : s == TScenario::LocalChanges ? "changes here"
                                        : "changes on the server";
}

struct TCase {
  TDavServer& Server;
  TFaultProxy& Proxy;
  TFixedClock Clock{kNow};
  QString Calendar;
  QString Proxied;             // the calendar through the proxy
  std::unique_ptr<TDevice> A;  // through the proxy, the one that meets the faults
  std::vector<QString> Expected;

  TCase(TDavServer& server, TFaultProxy& proxy, TScenario scenario) : Server(server), Proxy(proxy) {
    Calendar = NewCalendar(server);
    QUrl proxied(Calendar);
    proxied.setPort(proxy.Port());
    Proxied = proxied.toString();
    A = std::make_unique<TDevice>(server, Proxied, Clock);
    QUrl origin = server.Url();
    origin.setPort(proxy.Port());
    A->Account().Url = origin;
    A->Context().Limits.MaxAnswerBytes = qint64{1024} * 1024;
    A->Write(Start(), StartNotices());
    Expected = Shown(Start(), StartNotices());
    if (scenario == TScenario::FirstSync) return;
    Proxy.Arm(TFault::None, -1);
    EXPECT_TRUE(A->Sync().Ok);
    if (scenario == TScenario::LocalChanges) {
      TRuleBook rules = A->Rules();
      const std::vector<TReminderRecord> records = Changed(A->Records(), rules, "here");
      A->Write(records, rules);
      Expected = Shown(A->Records(), A->Rules());
    } else {
      TDevice b(server, Calendar, Clock);
      EXPECT_TRUE(b.Sync().Ok);
      TRuleBook rules = b.Rules();
      const std::vector<TReminderRecord> records = Changed(b.Records(), rules, "phone");
      b.Write(records, rules);
      EXPECT_TRUE(b.Sync().Ok);
      Expected = Shown(b.Records(), b.Rules());
    }
  }

  // The sync that meets the fault: with a short time limit, so that a server
  // that never answers costs little. Set-up and the clean sync keep the
  // usual limit, whatever the machine's load.
  TSyncReport Faulted() {
    A->Context().Limits.TimeoutMs = 300;
    TSyncReport report = A->Sync();
    A->Context().Limits.TimeoutMs = TDavLimits().TimeoutMs;
    return report;
  }

  // After the fault: one clean sync, then a new device reads the server.
  ::testing::AssertionResult Converges() {
    Proxy.Arm(TFault::None, -1);
    A->Context().OnPoint = nullptr;
    const TSyncReport clean = A->Sync();
    if (!clean.Ok) return ::testing::AssertionFailure() << "clean sync: " << clean.Error.toStdString();
    const std::vector<QString> here = Shown(A->Records(), A->Rules());
    if (here != Expected) return ::testing::AssertionFailure() << "here: " << ::testing::PrintToString(here);
    TDevice fresh(Server, Calendar, Clock);
    if (!fresh.Sync().Ok) return ::testing::AssertionFailure() << "fresh device";
    const std::vector<QString> there = Shown(fresh.Records(), fresh.Rules());
    if (there != Expected) return ::testing::AssertionFailure() << "server: " << ::testing::PrintToString(there);
    if (TRaw(Server).Count(Calendar) != Expected.size()) return ::testing::AssertionFailure() << "objects";
    if (QFile::exists(A->Dir().Archive())) return ::testing::AssertionFailure() << "a conflict was archived";
    return ::testing::AssertionSuccess();
  }
};

// Every case costs a dozen requests of a real server: the test command tries
// every fifth point, turning through the scenarios; with
// KORAVEL_FULL_FAULT_TABLE=1 it tries them all.
TEST(SyncFaults, EveryStopAndEveryFailureConverges) {
  const int every = qEnvironmentVariableIntValue("KORAVEL_FULL_FAULT_TABLE") ? 1 : 5;
  int turn = 0;
  TDavServer& server = TDavServer::Shared(TDavServerKind::Radicale);
  ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
  TFaultProxy proxy(quint16(server.Port()));
  int tried = 0, lost = 0, duplicated = 0;
  for (const TScenario scenario : {TScenario::FirstSync, TScenario::LocalChanges, TScenario::ServerChanges}) {
    // How many requests the undisturbed sync makes.
    int requests = 0;
    QList<QByteArray> methods;
    {
      TCase clean(server, proxy, scenario);
      proxy.Arm(TFault::None, -1);
      const TSyncReport report = clean.A->Sync();
      ASSERT_TRUE(report.Ok) << report.Error.toStdString();
      requests = report.Requests;
      methods = proxy.Methods();
      ASSERT_TRUE(clean.Converges());
    }
    ASSERT_GT(requests, 1);
    auto check = [&](TCase& c, const std::string& what) {
      ++tried;
      const ::testing::AssertionResult result = c.Converges();
      if (!result) {
        const std::vector<QString> here = Shown(c.A->Records(), c.A->Rules());
        if (here.size() < c.Expected.size()) ++lost;
        if (QSet<QString>(here.begin(), here.end()).size() < qsizetype(here.size()) || here.size() > c.Expected.size())
          ++duplicated;
      }
      EXPECT_TRUE(result) << ScenarioName(scenario) << ", " << what;
    };
    for (int point = 0; point < 2 * requests; ++point) {
      if (turn++ % every) continue;
      TCase c(server, proxy, scenario);
      proxy.Arm(TFault::None, -1);
      c.A->Context().OnPoint = [point](int at) {
        if (at == point) throw TStoppedHere();
      };
      EXPECT_FALSE(c.Faulted().Ok);
      check(c, (point % 2 ? "stopped after answer " : "stopped before request ") + std::to_string(point / 2));
    }
    for (const TFault fault :
         {TFault::Drop, TFault::Status500, TFault::Status503, TFault::Status412, TFault::Slow, TFault::Huge}) {
      for (int at = 0; at < requests; ++at) {
        // 412 is an answer to a write.
        if (fault == TFault::Status412 && methods.value(at) != "PUT" && methods.value(at) != "DELETE") continue;
        if (turn++ % every) continue;
        TCase c(server, proxy, scenario);
        proxy.Arm(fault, at);
        const TSyncReport report = c.Faulted();
        if (!proxy.Applied()) continue;  // a 412 where nothing is written
        if (fault == TFault::Status503 && !report.Ok) {
          EXPECT_EQ(report.RetryAfterSeconds, 120);
        }
        check(c, std::string(FaultName(fault)) + " at request " + std::to_string(at));
      }
    }
  }
  std::printf("fault table: %d points tried, %d lost, %d duplicated\n", tried, lost, duplicated);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(duplicated, 0);
  EXPECT_GT(tried, 60 / every);
}

// A real crash is the process ending, not a throw that unwinds: a child of
// this program syncs A's folder and _exit()s at the point, after the
// server's answer to a PUT or DELETE (the server has it, Koravel-sync.json
// not yet) or inside a save (its temporary file written and synced, not yet
// in place). The next sync, here, must leave both sides as they should be,
// and nothing of the cut save behind.
constexpr int kEndedAtThePoint = 99;
int gRenames = 0;
int gRenameToEnd = -1;

struct TChildRun {
  int Status = -1;  // kEndedAtThePoint, 0 a clean sync, 1 a failed one
  int Requests = 0;
  int Renames = 0;
};

TChildRun RunChild(TCase& c, int point, int rename) {
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("KORAVEL_CRASH_CHILD"), c.A->Dir().Dir().Dir());
  environment.insert(QStringLiteral("KORAVEL_CRASH_URL"), c.A->Account().Url.toString());
  environment.insert(QStringLiteral("KORAVEL_CRASH_CALENDAR"), c.A->Account().Calendar);
  environment.insert(QStringLiteral("KORAVEL_CRASH_USER"), c.A->Account().User);
  environment.insert(QStringLiteral("KORAVEL_CRASH_PASSWORD"), c.A->Account().Password);
  environment.insert(QStringLiteral("KORAVEL_CRASH_POINT"), QString::number(point));
  environment.insert(QStringLiteral("KORAVEL_CRASH_RENAME"), QString::number(rename));
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(), {});
  TChildRun run;
  // The proxy lives in this thread: it is served while we wait.
  if (!QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 60000)) {
    child.kill();
    child.waitForFinished();
    return run;
  }
  if (child.exitStatus() != QProcess::NormalExit) return run;
  run.Status = child.exitCode();
  const QList<QByteArray> counts = child.readAllStandardOutput().trimmed().split(' ');
  run.Requests = counts.value(0).toInt();
  run.Renames = counts.value(1).toInt();
  return run;
}

// Files a save cut short leaves beside the files of the folder.
QStringList TempFiles(const TTempDataDir& dir) {
  QStringList found;
  for (const QString& name : QDir(dir.Dir().Dir()).entryList(QDir::Files | QDir::Hidden))
    if (name.startsWith(QLatin1Char('.')) && !name.endsWith(QLatin1String(".lock"))) found << name;
  return found;
}

// Every cut costs a child and a dozen requests: the test command tries
// every third one; with KORAVEL_FULL_FAULT_TABLE=1 it tries them all.
TEST(SyncFaults, AProcessEndingAfterAWriteOrInASaveLosesAndDuplicatesNothing) {
  const int every = qEnvironmentVariableIntValue("KORAVEL_FULL_FAULT_TABLE") ? 1 : 3;
  int turn = 0, tried = 0;
  TDavServer& server = TDavServer::Shared(TDavServerKind::Radicale);
  ASSERT_TRUE(server.Problem().isEmpty()) << server.Problem().toStdString();
  TFaultProxy proxy(quint16(server.Port()));
  for (const TScenario scenario : {TScenario::FirstSync, TScenario::LocalChanges, TScenario::ServerChanges}) {
    // Where the undisturbed sync writes to the server, and how many saves it makes.
    std::vector<int> points;
    int renames = 0;
    {
      TCase clean(server, proxy, scenario);
      proxy.Arm(TFault::None, -1);
      const TChildRun run = RunChild(clean, -1, -1);
      ASSERT_EQ(run.Status, 0) << ScenarioName(scenario);
      for (int at = 0; at < run.Requests; ++at)
        if (proxy.Methods().value(at) == "PUT" || proxy.Methods().value(at) == "DELETE") points.push_back(2 * at + 1);
      renames = run.Renames;
      ASSERT_TRUE(clean.Converges()) << ScenarioName(scenario);
    }
    ASSERT_GT(renames, 0) << ScenarioName(scenario);
    struct TCut {
      int Point, Rename;
    };
    std::vector<TCut> cuts;
    cuts.reserve(points.size() + size_t(renames));
    for (const int point : points) cuts.push_back({point, -1});
    for (int rename = 0; rename < renames; ++rename) cuts.push_back({-1, rename});
    for (const TCut& cut : cuts) {
      if (turn++ % every) continue;
      TCase c(server, proxy, scenario);
      proxy.Arm(TFault::None, -1);
      const std::string what = std::string(ScenarioName(scenario)) +
                               (cut.Point >= 0 ? ", ended after the answer to request " + std::to_string(cut.Point / 2)
                                               : ", ended inside save " + std::to_string(cut.Rename));
      EXPECT_EQ(RunChild(c, cut.Point, cut.Rename).Status, kEndedAtThePoint) << what;
      ++tried;
      EXPECT_TRUE(c.Converges()) << what;
      // The cut save's temporary file used to stay beside the file for good.
      EXPECT_EQ(TempFiles(c.A->Dir()), QStringList()) << what;
    }
  }
  std::printf("process ends: %d of %d cuts tried\n", tried, turn);
  EXPECT_GE(tried, 4);
}

}  // namespace

// The child's side: one sync of the folder it is given, ended at the point.
int RunCrashChild() {
  const TFixedClock clock(kNow);
  uint64_t next = 0;
  TSyncContext context{TDataDir(qEnvironmentVariable("KORAVEL_CRASH_CHILD")),
                       clock,
                       kUtcZone,
                       [&next] { return ++next * 0xD6E8FEB86659FD93ull; },
                       {},
                       {},
                       {}};
  const int point = qEnvironmentVariableIntValue("KORAVEL_CRASH_POINT");
  context.OnPoint = [point](int at) {
    if (at == point) ::_exit(kEndedAtThePoint);
  };
  gRenameToEnd = qEnvironmentVariableIntValue("KORAVEL_CRASH_RENAME");
  SysCalls().Rename = [](const char* from, const char* to) {
    // The temporary file is whole and synced; it has not taken the name.
    if (gRenames++ == gRenameToEnd) ::_exit(kEndedAtThePoint);
    return RealSysCalls().Rename(from, to);
  };
  TSyncAccount account;
  account.Url = QUrl(qEnvironmentVariable("KORAVEL_CRASH_URL"));
  account.Calendar = qEnvironmentVariable("KORAVEL_CRASH_CALENDAR");
  account.User = qEnvironmentVariable("KORAVEL_CRASH_USER");
  account.Password = qEnvironmentVariable("KORAVEL_CRASH_PASSWORD");
  const TSyncReport report = RunSync(context, account);
  std::printf("%d %d\n", report.Requests, gRenames);
  std::fflush(stdout);
  return report.Ok ? 0 : 1;
}
