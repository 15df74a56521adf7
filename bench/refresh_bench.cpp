// SPDX-License-Identifier: GPL-3.0-or-later
// The list refresh, the start-up catch-up and the alarm tick, each against
// its floor in the same run:
// - the refresh (read, fill the main window's own list, lay it out and paint
//   it) against reading the data file once;
// - the catch-up of every reminder, on the real clock as the program reads
//   it, against one atomic save of the file;
// - the tick with nothing due against asking the file system about the file.
#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "platform/filestream.h"
#include "schedule/mainlogic.h"
#include "schedule/refresh.h"

namespace {

const TDateTime kNow = EncodeDate(2026, 12, 15) + EncodeTime(12, 0, 0, 0);

void BM_ReadFileOnce(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(state.range(0)), kNow, false));
  for (auto _ : state) benchmark::DoNotOptimize(LoadFileImage(data.DataFilePath()));
}
BENCHMARK(BM_ReadFileOnce)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// As a person sees it: the rows are in the list and on the screen.
void BM_RefreshList(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  TFixedClock clock(kNow);
  TBenchList list;
  TListBuffers buffers;
  WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(state.range(0)), kNow, false));
  for (auto _ : state) {
    RefreshList(list.Rows, buffers, data.DataFilePath(), clock, false);
    list.View.viewport()->repaint();
  }
}
BENCHMARK(BM_RefreshList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SaveFileOnce(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const QByteArray file = BenchDataFile(uint32_t(state.range(0)), kNow, false);
  WriteBenchFile(data.DataFilePath(), file);
  for (auto _ : state) SaveFileImage(data.DataFilePath(), file);
}
BENCHMARK(BM_SaveFileOnce)->Arg(10000)->Unit(benchmark::kMillisecond);

// Every reminder past due on the real clock, caught up and written back.
void BM_CatchUpEveryReminder(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const TSystemClock clock;
  const QByteArray file = BenchDataFile(uint32_t(state.range(0)), clock.Now(), true);
  TBenchList list;
  TListBuffers buffers;
  for (auto _ : state) {
    state.PauseTiming();
    WriteBenchFile(data.DataFilePath(), file);
    state.ResumeTiming();
    RefreshList(list.Rows, buffers, data.DataFilePath(), clock, true);
  }
}
BENCHMARK(BM_CatchUpEveryReminder)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StatFile(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(state.range(0)), kNow, false));
  for (auto _ : state) benchmark::DoNotOptimize(FileStampOf(data.DataFilePath()));
}
BENCHMARK(BM_StatFile)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_TickNoneDue(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(state.range(0)), kNow, false));
  TFixedClock clock(kNow);
  TBenchList list;
  TBenchDesktop desktop;
  TMainLogic logic(list.Rows, desktop.Alarms, desktop.Boxes, clock, data);
  logic.StartUp();
  for (auto _ : state) {
    clock.Advance(1);
    benchmark::DoNotOptimize(logic.Tick());
  }
}
BENCHMARK(BM_TickNoneDue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// One reminder due among many: the popup opens, every reminder is looked at
// once, one save, one refresh of the list.
void BM_TickOneDue(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const uint32_t count = uint32_t(state.range(0));
  TFixedClock clock(kNow);
  TBenchList list;
  TBenchDesktop desktop;
  for (auto _ : state) {
    state.PauseTiming();
    QByteArray file = BenchDataFile(count, kNow, false);
    // The first reminder falls due in the next second.
    TReminderRecord first;
    std::memcpy(&first, file.constData() + 8, sizeof first);
    first.NextTime = kNow + 1.0 / 86400;
    std::memcpy(file.data() + 8, &first, sizeof first);
    WriteBenchFile(data.DataFilePath(), file);
    clock.Set(kNow);
    TMainLogic logic(list.Rows, desktop.Alarms, desktop.Boxes, clock, data);
    logic.StartUp();
    clock.Set(kNow + 1.005 / 86400);
    state.ResumeTiming();
    logic.Tick();
  }
}
BENCHMARK(BM_TickOneDue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
