// SPDX-License-Identifier: GPL-3.0-or-later
// The list refresh and the alarm tick against their floor: reading the data
// file once into memory. Both fill the main window's own list.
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
BENCHMARK(BM_ReadFileOnce)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RefreshList(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const bool catchUp = state.range(1) != 0;
  const QByteArray file = BenchDataFile(uint32_t(state.range(0)), kNow, catchUp);
  TFixedClock clock(kNow);
  TBenchList list;
  TListBuffers buffers;
  WriteBenchFile(data.DataFilePath(), file);
  for (auto _ : state) {
    if (catchUp) {
      // Every run catches up the same past-due file.
      state.PauseTiming();
      WriteBenchFile(data.DataFilePath(), file);
      state.ResumeTiming();
    }
    RefreshList(list.Rows, buffers, data.DataFilePath(), clock, catchUp);
  }
}
BENCHMARK(BM_RefreshList)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

void BM_TickNoneDue(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(state.range(0)), kNow, false));
  TFixedClock clock(kNow);
  TBenchList list;
  TNoAlarms alarms;
  TNoBoxes boxes;
  TMainLogic logic(list.Rows, alarms, boxes, clock, data);
  logic.StartUp();
  for (auto _ : state) {
    clock.Advance(1);
    benchmark::DoNotOptimize(logic.Tick());
  }
}
BENCHMARK(BM_TickNoneDue)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
