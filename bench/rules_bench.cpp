// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up (read, rules put right, catch-up, list shown) and the idle
// tick of the main window's logic at 100,000 reminders, with none of them
// and with one in ten repeating by a rule, side by side in one run.
#include <benchmark/benchmark.h>

#include "benchdata.h"
#include "schedule/mainlogic.h"
#include "store/recordid.h"
#include "store/rulebook.h"

namespace {

const TDateTime kNow = EncodeDate(2026, 12, 15) + EncodeTime(12, 0, 0, 0);
constexpr uint32_t kCount = 100000;

// The bench file with every tenth reminder (for percent 10) on working days
// at 10:00, its moment the rule's own: past due a day when due.
void WriteFolder(const TDataDir& data, int percent, bool due) {
  QByteArray bytes = BenchDataFile(kCount, kNow, due);
  TRuleBook rules;
  const TRepeatRule weekdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", EncodeDate(2026, 6, 1) + EncodeTime(10, 0, 0, 0)};
  for (uint32_t i = 0; percent > 0 && i < kCount; i += uint32_t(100 / percent)) {
    TReminderRecord r;
    std::memcpy(&r, bytes.constData() + 8 + size_t(i) * sizeof r, sizeof r);
    r.Mode = NearestMode(weekdays.Text);
    SetRecordId(r, uint64_t(i) + 1);
    r.NextTime = *RuleMomentFrom(weekdays, SecondOf(kNow + (due ? -1.0 : 0.0)));
    rules[uint64_t(i) + 1] = EntryFor(weekdays, r);
    std::memcpy(bytes.data() + 8 + size_t(i) * sizeof r, &r, sizeof r);
  }
  WriteBenchFile(data.DataFilePath(), bytes);
  SaveRules(RuleFilePath(data.DataFilePath()), rules);
}

void BM_StartUp(benchmark::State& state) {
  const int percent = int(state.range(0));
  const bool due = state.range(1) != 0;
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  TFixedClock clock(kNow);
  TBenchList list;
  TNoAlarms alarms;
  TNoBoxes boxes;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFolder(data, percent, due);
    state.ResumeTiming();
    TMainLogic logic(list.Rows, alarms, boxes, clock, data);
    benchmark::DoNotOptimize(logic.StartUp());
  }
}
// Percent of reminders with a rule; 1: all of them a day past due.
BENCHMARK(BM_StartUp)->Args({0, 0})->Args({10, 0})->Args({0, 1})->Args({10, 1})->Unit(benchmark::kMillisecond);

void BM_IdleTick(benchmark::State& state) {
  const int percent = int(state.range(0));
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteFolder(data, percent, false);
  TFixedClock clock(kNow);
  TBenchList list;
  TNoAlarms alarms;
  TNoBoxes boxes;
  TMainLogic logic(list.Rows, alarms, boxes, clock, data);
  logic.StartUp();
  for (auto _ : state) {
    clock.Advance(1);
    benchmark::DoNotOptimize(logic.Tick());
    benchmark::DoNotOptimize(logic.NextWake());
  }
}
BENCHMARK(BM_IdleTick)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
