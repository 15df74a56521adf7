// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the main window: created, list filled, first paint; and the
// resident memory afterwards. Runs on the offscreen platform.
#include <benchmark/benchmark.h>

#include <QFile>
#include <memory>

#include "benchdata.h"
#include "ui/MainUnt.h"
#include "ui/application.h"

namespace {

// One fixed moment serves both the clock and the bench data, so every pass sees the same reminders
// in the same state relative to "now".
const TDateTime kNow = EncodeDate(2026, 12, 15) + EncodeTime(12, 0, 0, 0);

void BM_StartUp(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const int count = int(state.range(0));
  // The data file is written once, before the loop; with a count of 0 no file is written, and the
  // window starts with no reminders.
  if (count > 0) WriteBenchFile(data.DataFilePath(), BenchDataFile(uint32_t(count), kNow, false));
  TFixedClock clock(kNow);
  TBenchDesktop desktop;
  long rss = 0;
  for (auto _ : state) {
    if (count == 0) {
      // With no reminders, each pass removes the data file outside the timing, so a file left by
      // an earlier window does not turn later passes into start-ups with data.
      state.PauseTiming();
      QFile::remove(data.DataFilePath());
      state.ResumeTiming();
    }
    auto frm = std::make_unique<TMainFrm>(data, clock, desktop.Desktop);
    frm->show();
    frm->repaint();
    state.PauseTiming();
    // Memory is read while the window still exists, with timing paused; the counter below
    // therefore reports the last pass only.
    rss = ResidentKiB();
    frm.reset();
    // Objects that were scheduled for deferred deletion are freed here, so they are neither
    // counted in the next pass's memory nor in its time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  state.counters["rss_after_start_MiB"] = double(rss) / 1024.0;
}
BENCHMARK(BM_StartUp)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
