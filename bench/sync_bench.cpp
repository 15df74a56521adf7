// SPDX-License-Identifier: GPL-3.0-or-later
// The first sync of many reminders to a CalDAV server on loopback (Radicale
// or Xandikos), against the floor: the same PUTs made by curl over one
// kept-alive connection, in the same run, to a server of the same kind,
// started afresh for each side so that neither meets the other's objects.
// Then syncs with nothing changed: their requests and the CPU time of this
// process (the sync alone, not the server's). Last, quitting during a sync:
// how long the scheduler takes to go while a request waits for a server that
// never answers (the goal: well under a second, whatever the request's time
// limit).
//
//   sync_bench [--server radicale|xandikos] [--fsync] [--idle] [COUNT [RUNS]]
//                                              (default Radicale, 10000 reminders, 20 runs)
//
// Radicale runs without fsync unless --fsync is given (on a shared disk its
// waits for the disk were most of a PUT). --idle (Radicale only) times only
// the syncs with nothing changed: the reminders are written straight into
// the server's folder, so that the first sync finds them there and sends
// nothing.
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "davserver.h"
#include "store/datafile.h"
#include "store/recordid.h"
#include "sync/account.h"
#include "sync/itemmap.h"
#include "sync/scheduler.h"
#include "sync/sync.h"

namespace {

// User and system time of this process, all its threads.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of the processes this one has waited for.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of a running server, all its threads.
double ServerCpuSeconds(const TDavServer& server) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(server.ProcessId()));
  if (!stat.open(QIODevice::ReadOnly)) return 0;
  const QByteArray text = stat.readAll();
  // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return 0;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The calendar objects in a collection of the server, from its folder.
qsizetype ObjectsIn(const TDavServer& server, const QString& calendar) {
  const QString folder = server.Kind() == TDavServerKind::Radicale
                             ? server.StoragePath() + QStringLiteral("/store/collection-root/") + server.User()
                             : server.StoragePath() + QStringLiteral("/store/user/calendars");
  return QDir(folder + QLatin1Char('/') + calendar).entryList({QStringLiteral("*.ics")}, QDir::Files).size();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

class TBenchClock : public TClock {
 public:
  TDateTime Now() const override { return FNow; }
  TDateTime FNow = EncodeDate(2026, 6, 1) + EncodeTime(9, 0, 0, 0);
};

TReminderRecord Reminder(int i) {
  TReminderRecord r{};
  SetSlotText(r.Title, "Reminder " + QByteArray::number(i));
  r.Active = 1;
  r.Mode = i % 3 == 0 ? rmDaily : rmWeekly;
  SetSlotText(r.SetTime, "0602" + QByteArray::number(100000 + i % 86400).right(6));
  r.NextTime = EncodeDate(2026, 6, 2) + EncodeTime((i / 3600) % 24, (i / 60) % 60, i % 60, 0);
  SetSlotText(r.Content, "Line one\r\nline two of " + QByteArray::number(i));
  SetRecordId(r, 0x1000000000ull + uint64_t(i));
  return r;
}

QString NewCalendar(const TDavServer& server, const QString& name) {
  TDavClient client(server.Url(), server.User(), server.Password(), {});
  QString error;
  return CreateCalendar(client, server.Home(), name, error);
}

// Milliseconds from the scheduler's end to its thread's, with a request
// waiting for an answer that never comes.
double QuitMilliseconds(const TClock& clock, const TExchangeZone& zone) {
  QTcpServer silent;
  if (!silent.listen(QHostAddress::LocalHost)) return -1;
  QTemporaryDir data;
  const TDataDir dir(data.path());
  TSyncSettings settings;
  settings.Url = QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort());
  settings.Calendar = settings.Url + QStringLiteral("cal/");
  SaveSyncSettings(dir.SettingsPath(), settings);
  auto scheduler = std::make_unique<TSyncScheduler>(dir, clock, zone);
  scheduler->SyncNow();
  QElapsedTimer waited;
  waited.start();
  while (!silent.hasPendingConnections() && waited.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QElapsedTimer timer;
  timer.start();
  scheduler.reset();
  return double(timer.nsecsElapsed()) / 1e6;
}

// RUNS syncs with nothing changed after two that settle the state and the token.
bool TimeIdleSyncs(const TSyncContext& context, const TSyncAccount& account, int runs) {
  RunSync(context, account);
  RunSync(context, account);
  std::vector<double> cpu, wall;
  cpu.reserve(size_t(runs));
  wall.reserve(size_t(runs));
  TSyncReport idle;
  int quick = 0;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    const double before = CpuSeconds();
    timer.start();
    idle = RunSync(context, account);
    cpu.push_back((CpuSeconds() - before) * 1000);
    wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    quick += idle.Quick ? 1 : 0;
    if (!idle.Ok) break;
  }
  std::printf(
      "no-change sync            %d request(s), CPU median %.1f ms (min %.1f, max %.1f), wall median %.1f ms, "
      "%zu runs (%d from the state's head alone), %s\n",
      idle.Requests, Median(cpu), *std::min_element(cpu.begin(), cpu.end()), *std::max_element(cpu.begin(), cpu.end()),
      Median(wall), cpu.size(), quick, qPrintable(idle.Summary()));
  return idle.Ok;
}

// Syncs that find one change, here or on the server, after a sync with
// nothing changed: CPU ms of this process, median of runs, each followed by
// the syncs that settle the state again (untimed).
bool TimeChangedSyncs(const TSyncContext& context, const TSyncAccount& account, const QString& folder,
                      TDataImage& image, const TExchangeZone& zone, int runs) {
  const QString dataPath = context.Dir.DataFilePath();
  std::vector<double> here, there;
  int sent = 0, changed = 0;
  for (int i = 0; i < runs; ++i) {
    TReminderRecord r = ReadRecord(image, uint32_t(i));
    SetSlotText(r.Title, "Edited here " + QByteArray::number(i));
    WriteRecord(image, uint32_t(i), r);
    SaveDataImage(dataPath, image);
    double before = CpuSeconds();
    TSyncReport report = RunSync(context, account);
    here.push_back((CpuSeconds() - before) * 1000);
    sent += report.Sent;
    RunSync(context, account);
    RunSync(context, account);

    // Another device's edit, straight into the server's folder.
    r = ReadRecord(image, uint32_t(i + runs));
    const QString uid = IdText(RecordId(r)) + QStringLiteral("@koravel");
    SetSlotText(r.Title, "Edited there " + QByteArray::number(i));
    QFile out(folder + uid + QStringLiteral(".ics"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    out.write(ItemForServer(r, 0, TRepeatRule(), uid, {}, context.Clock.Now(), zone));
    out.close();
    before = CpuSeconds();
    report = RunSync(context, account);
    there.push_back((CpuSeconds() - before) * 1000);
    changed += report.Changed;
    RunSync(context, account);
    image = LoadDataImage(dataPath);
    if (!report.Ok) return false;
  }
  std::printf("one change here           CPU median %.1f ms (min %.1f, max %.1f), %d runs, %d sent\n", Median(here),
              *std::min_element(here.begin(), here.end()), *std::max_element(here.begin(), here.end()), runs, sent);
  std::printf("one change on the server  CPU median %.1f ms (min %.1f, max %.1f), %d runs, %d taken\n", Median(there),
              *std::min_element(there.begin(), there.end()), *std::max_element(there.begin(), there.end()), runs,
              changed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "UTC0");
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  const bool fsync = args.removeAll(QStringLiteral("--fsync")) > 0;
  const bool idleOnly = args.removeAll(QStringLiteral("--idle")) > 0;
  TDavServerKind kind = TDavServerKind::Radicale;
  if (const qsizetype at = args.indexOf(QStringLiteral("--server")); at >= 0 && at + 1 < args.size()) {
    const QString name = args[at + 1];
    if (name != QLatin1String("radicale") && name != QLatin1String("xandikos")) {
      std::fprintf(stderr, "--server radicale or xandikos, not %s\n", qPrintable(name));
      return 1;
    }
    kind = name == QLatin1String("xandikos") ? TDavServerKind::Xandikos : TDavServerKind::Radicale;
    args.remove(at, 2);
  }
  if (idleOnly && kind != TDavServerKind::Radicale) {
    std::fprintf(stderr, "--idle writes into Radicale's folder: Radicale only\n");
    return 1;
  }
  const int count = args.size() > 0 ? args[0].toInt() : 10000;
  const int runs = std::max(1, args.size() > 1 ? args[1].toInt() : 20);
  // Each side has a server of its own, empty, started just before it.
  auto startServer = [&]() -> std::unique_ptr<TDavServer> {
    auto server = std::make_unique<TDavServer>(kind, fsync);
    if (server->Problem().isEmpty()) return server;
    std::fprintf(stderr, "%s\n", qPrintable(server->Problem()));
    return nullptr;
  };
  TBenchClock clock;
  const TExchangeZone zone{QByteArrayLiteral("UTC")};
  QTemporaryDir work;
  TDataImage image;
  WriteHeader(image, TDataHeader{uint32_t(count), {'V', 'Q', 0, 0}});
  for (int i = 0; i < count; ++i) WriteRecord(image, uint32_t(i), Reminder(i));
  QTemporaryDir data;
  const TDataDir dir(data.path());
  SaveDataImage(dir.DataFilePath(), image);
  // Radicale reads every object of a collection it has not seen yet before its first answer.
  TDavLimits limits;
  limits.TimeoutMs = 20 * 60 * 1000;
  TSyncContext context{dir, clock, zone, RandomId, limits, {}, {}};
  std::printf("reminders                 %d (%s%s)\n", count, KindName(kind),
              kind != TDavServerKind::Radicale ? ""
              : fsync                          ? " with fsync"
                                               : " without fsync");
  std::fflush(stdout);
  auto account = [&](const TDavServer& server) {
    TSyncAccount made;
    made.Url = server.Url();
    made.User = server.User();
    made.Password = server.Password();
    made.Calendar = NewCalendar(server, QStringLiteral("ours"));
    return made;
  };

  if (idleOnly) {
    const std::unique_ptr<TDavServer> server = startServer();
    if (!server) return 1;
    const TSyncAccount ours = account(*server);
    // What a first sync would have sent, put where Radicale keeps it.
    const QString folder =
        server->StoragePath() + QStringLiteral("/store/collection-root/") + server->User() + QStringLiteral("/ours/");
    for (int i = 0; i < count; ++i) {
      const TReminderRecord r = ReadRecord(image, uint32_t(i));
      const QString uid = IdText(RecordId(r)) + QStringLiteral("@koravel");
      QFile out(folder + uid + QStringLiteral(".ics"));
      if (!out.open(QIODevice::WriteOnly)) return 1;
      out.write(ItemForServer(r, 0, TRepeatRule(), uid, {}, clock.Now(), zone));
    }
    QElapsedTimer timer;
    timer.start();
    const double cpu = CpuSeconds();
    const TSyncReport first = RunSync(context, ours);
    std::printf("first sync (all there)    %.2f s, CPU %.1f ms, %d requests, %d sent, %s\n",
                double(timer.nsecsElapsed()) / 1e9, (CpuSeconds() - cpu) * 1000, first.Requests, first.Sent,
                qPrintable(first.Summary()));
    return first.Ok && TimeIdleSyncs(context, ours, runs) &&
                   TimeChangedSyncs(context, ours, folder, image, zone, std::min(runs, count / 2))
               ? 0
               : 1;
  }

  // The floor: curl PUTs the same objects over one connection.
  std::unique_ptr<TDavServer> server = startServer();
  if (!server) return 1;
  const QString floorCalendar = NewCalendar(*server, QStringLiteral("floor"));
  QFile config(work.filePath(QStringLiteral("curl.conf")));
  if (!config.open(QIODevice::WriteOnly)) return 1;
  // Each "next" starts a fresh set of options: every PUT says them again.
  const QByteArray options =
      (server->User().isEmpty() ? QByteArray()
                                : "user = \"" + server->User().toUtf8() + ':' + server->Password().toUtf8() + "\"\n") +
      "header = \"Content-Type: text/calendar; charset=utf-8\"\n"
      "header = \"If-None-Match: *\"\n"
      // Without this curl waits a second for a "100 Continue" the server may never send.
      "header = \"Expect:\"\nfail\nsilent\n";
  for (int i = 0; i < count; ++i) {
    const TReminderRecord r = ReadRecord(image, uint32_t(i));
    const QString uid = IdText(RecordId(r)) + QStringLiteral("@koravel");
    const QString file = work.filePath(QString::number(i) + QStringLiteral(".ics"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(ItemForServer(r, 0, TRepeatRule(), uid, {}, clock.Now(), zone));
    config.write((i ? "next\n" : "") + options + "upload-file = \"" + file.toUtf8() + "\"\nurl = \"" +
                 floorCalendar.toUtf8() + uid.toUtf8() + ".ics\"\noutput = /dev/null\n");
  }
  config.close();
  const double floorServerBefore = ServerCpuSeconds(*server);
  const double curlBefore = ChildCpuSeconds();
  QElapsedTimer timer;
  timer.start();
  QProcess curl;
  curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config.fileName()});
  curl.waitForFinished(-1);
  const double floorSeconds = double(timer.nsecsElapsed()) / 1e9;
  const double curlCpu = ChildCpuSeconds() - curlBefore;
  const double floorServerCpu = ServerCpuSeconds(*server) - floorServerBefore;
  std::printf("curl keep-alive PUTs      %.2f s (exit %d, %lld objects); CPU: server %.1f s, curl %.1f s\n",
              floorSeconds, curl.exitCode(), qlonglong(ObjectsIn(*server, QStringLiteral("floor"))), floorServerCpu,
              curlCpu);
  std::fflush(stdout);

  // Ours: the first sync of the same reminders, to a server of its own.
  server = startServer();
  if (!server) return 1;
  const TSyncAccount ours = account(*server);
  const double serverBefore = ServerCpuSeconds(*server);
  const double ownBefore = CpuSeconds();
  timer.restart();
  const TSyncReport first = RunSync(context, ours);
  const double firstSeconds = double(timer.nsecsElapsed()) / 1e9;
  const double ownCpu = CpuSeconds() - ownBefore;
  const double serverCpu = ServerCpuSeconds(*server) - serverBefore;
  if (!first.Ok) std::fprintf(stderr, "first sync: %s\n", qPrintable(first.Error));

  std::printf(
      "first sync                %.2f s, %d requests, %d sent (%lld objects); CPU: server %.1f s, ours %.1f s\n",
      firstSeconds, first.Requests, first.Sent, qlonglong(ObjectsIn(*server, QStringLiteral("ours"))), serverCpu,
      ownCpu);
  std::printf("ratio to the floor        %.2f wall, %.2f CPU (server and client)\n", firstSeconds / floorSeconds,
              (serverCpu + ownCpu) / (floorServerCpu + curlCpu));
  std::fflush(stdout);
  const bool idleOk = first.Ok && TimeIdleSyncs(context, ours, runs);

  std::vector<double> quits;
  quits.reserve(10);
  for (int i = 0; i < 10; ++i) quits.push_back(QuitMilliseconds(clock, zone));
  std::sort(quits.begin(), quits.end());
  std::printf("quit during a request     median %.1f ms, max %.1f ms (goal < 1000 ms)\n", quits[quits.size() / 2],
              quits.back());
  return first.Ok && idleOk ? 0 : 1;
}
