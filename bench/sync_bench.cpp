// SPDX-License-Identifier: GPL-3.0-or-later
// The first sync of many reminders to Radicale on loopback, against the
// floor: the same PUTs made by curl over one kept-alive connection, in the
// same run. Then a sync with nothing changed: its requests and CPU time.
// Last, quitting during a sync: how long the scheduler takes to go while a
// request waits for a server that never answers (the goal: well under a
// second, whatever the request's time limit).
//
//   sync_bench [COUNT]     (default 10000)
#include <time.h>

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

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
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

}  // namespace

int main(int argc, char** argv) {
  qputenv("TZ", "UTC0");
  QCoreApplication app(argc, argv);
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  TDavServer server(TDavServerKind::Radicale);
  if (!server.Problem().isEmpty()) {
    std::fprintf(stderr, "%s\n", qPrintable(server.Problem()));
    return 1;
  }
  TBenchClock clock;
  const TExchangeZone zone{QByteArrayLiteral("UTC")};
  QTemporaryDir work;
  TDataImage image;
  WriteHeader(image, TDataHeader{uint32_t(count), {'V', 'Q', 0, 0}});
  for (int i = 0; i < count; ++i) WriteRecord(image, uint32_t(i), Reminder(i));

  // The floor: curl PUTs the same objects over one connection.
  const QString floorCalendar = NewCalendar(server, QStringLiteral("floor"));
  QFile config(work.filePath(QStringLiteral("curl.conf")));
  if (!config.open(QIODevice::WriteOnly)) return 1;
  // Each "next" starts a fresh set of options: every PUT says them again.
  const QByteArray options = "user = \"" + server.User().toUtf8() + ':' + server.Password().toUtf8() +
                             "\"\nheader = \"Content-Type: text/calendar; charset=utf-8\"\n"
                             "header = \"If-None-Match: *\"\n"
                             // Without this curl waits a second for a "100 Continue" Radicale never sends.
                             "header = \"Expect:\"\nfail\nsilent\n";
  for (int i = 0; i < count; ++i) {
    const TReminderRecord r = ReadRecord(image, uint32_t(i));
    const QString uid = IdText(RecordId(r)) + QStringLiteral("@koravel");
    const QString file = work.filePath(QString::number(i) + QStringLiteral(".ics"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(ItemForServer(r, 0, uid, {}, clock.Now(), zone));
    config.write((i ? "next\n" : "") + options + "upload-file = \"" + file.toUtf8() + "\"\nurl = \"" +
                 floorCalendar.toUtf8() + uid.toUtf8() + ".ics\"\noutput = /dev/null\n");
  }
  config.close();
  QElapsedTimer timer;
  timer.start();
  QProcess curl;
  curl.start(QStringLiteral("curl"), {QStringLiteral("-K"), config.fileName()});
  curl.waitForFinished(-1);
  const double floorSeconds = double(timer.nsecsElapsed()) / 1e9;

  // Ours: the first sync of the same reminders.
  QTemporaryDir data;
  const TDataDir dir(data.path());
  SaveDataImage(dir.DataFilePath(), image);
  TSyncContext context{dir, clock, zone, RandomId, {}, {}, {}};
  TSyncAccount account;
  account.Url = server.Url();
  account.User = server.User();
  account.Password = server.Password();
  account.Calendar = NewCalendar(server, QStringLiteral("ours"));
  timer.restart();
  const TSyncReport first = RunSync(context, account);
  const double firstSeconds = double(timer.nsecsElapsed()) / 1e9;
  if (!first.Ok) std::fprintf(stderr, "first sync: %s\n", qPrintable(first.Error));

  // Nothing changed: the second sync takes the token, the third is the one measured.
  RunSync(context, account);
  const double cpu = CpuSeconds();
  timer.restart();
  const TSyncReport idle = RunSync(context, account);
  const double idleCpu = CpuSeconds() - cpu;
  const double idleSeconds = double(timer.nsecsElapsed()) / 1e9;

  std::printf("reminders                 %d\n", count);
  std::printf("curl keep-alive PUTs      %.2f s (exit %d, %lld objects)\n", floorSeconds, curl.exitCode(),
              qlonglong(QDir(server.StoragePath() + QStringLiteral("/store/collection-root/") + server.User() +
                             QStringLiteral("/floor"))
                            .entryList(QDir::Files)
                            .size()));
  std::printf("first sync                %.2f s, %d requests, %d sent\n", firstSeconds, first.Requests, first.Sent);
  std::printf("ratio to the floor        %.2f\n", firstSeconds / floorSeconds);
  std::printf("no-change sync            %d request(s), %.1f ms CPU, %.1f ms wall, %s\n", idle.Requests, idleCpu * 1000,
              idleSeconds * 1000, qPrintable(idle.Summary()));

  std::vector<double> quits;
  for (int i = 0; i < 10; ++i) quits.push_back(QuitMilliseconds(clock, zone));
  std::sort(quits.begin(), quits.end());
  std::printf("quit during a request     median %.1f ms, max %.1f ms (goal < 1000 ms)\n", quits[quits.size() / 2],
              quits.back());
  return first.Ok && idle.Ok ? 0 : 1;
}
