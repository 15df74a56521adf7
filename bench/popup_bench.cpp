// SPDX-License-Identifier: GPL-3.0-or-later
// An alarm on the screen: from the tick's reading of the clock in the second
// a reminder is due to the popup's first paint, with the sound on or off,
// through the real popups and the real player (its plugin, loaded at the
// first alarm of the process, in the background). The goal is 20 ms. Runs on
// the offscreen platform; the figure is per alarm (manual time). Counters:
// the first alarm of the process, the slowest, and on average the moment the
// popup was shown and the moment the tick ended. The tick's save and the
// list's refresh wait until the popup is drawn in full (its opening, cut
// short here, ends first); saved_ms is when they were done. The third
// argument: the percentage of the reminders that carry a repeat rule beyond
// the six modes (Koravel-rules.json).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "benchdata.h"
#include "calendar/repeatrule.h"
#include "platform/gbk.h"
#include "schedule/mainlogic.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "ui/ArlamUnt.h"
#include "ui/MoreUnt.h"
#include "ui/alarmpopups.h"
#include "ui/alarmsound.h"

namespace {

const TDateTime kDue = EncodeDate(2026, 12, 15) + EncodeTime(12, 0, 0, 0);

// A set clock that notes when it is first read after Arm: the tick's reading.
class TStampClock : public TClock {
 public:
  TDateTime Now() const override {
    if (FArmed) {
      FArmed = false;
      FRead = std::chrono::steady_clock::now();
    }
    return FNow;
  }
  void Set(TDateTime now) { FNow = now; }
  void Arm() { FArmed = true; }
  std::chrono::steady_clock::time_point Read() const { return FRead; }

 private:
  TDateTime FNow = 0;
  mutable bool FArmed = false;
  mutable std::chrono::steady_clock::time_point FRead;
};

// Notes when an alarm popup is shown (its window asked for) and first painted.
class TPaintWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!qobject_cast<TAralmFrm*>(watched)) return false;
    if (event->type() == QEvent::Show && !Shown) {
      Shown = true;
      ShownAt = std::chrono::steady_clock::now();
    } else if (event->type() == QEvent::Paint && !Painted) {
      Painted = true;
      When = std::chrono::steady_clock::now();
    }
    return false;
  }
  bool Shown = false, Painted = false;
  std::chrono::steady_clock::time_point ShownAt, When;
};

double Ms(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One reminder due at kDue among count - 1 that are not.
QByteArray FileWithOneDue(uint32_t count) {
  QByteArray file = BenchDataFile(count, kDue, false);
  TReminderRecord record;
  std::memcpy(&record, file.constData() + 8, sizeof record);
  record.NextTime = kDue;
  record.Mode = rmDaily;
  std::memcpy(file.data() + 8, &record, sizeof record);
  return file;
}

// Gives every 100 / percent-th reminder after the due one an id and a rule,
// which the rule file beside the data file holds.
void GiveRules(QByteArray& file, int percent, const QString& dataPath) {
  if (percent <= 0) return;
  TRuleBook rules;
  const TRepeatRule rule{QByteArrayLiteral("FREQ=DAILY;INTERVAL=3"), kDue};
  const qsizetype count = (file.size() - 8) / qsizetype(sizeof(TReminderRecord));
  for (qsizetype i = 1; i < count; i += 100 / percent) {
    TReminderRecord record;
    char* at = file.data() + 8 + i * qsizetype(sizeof record);
    std::memcpy(&record, at, sizeof record);
    SetRecordId(record, uint64_t(i));
    record.Mode = NearestMode(rule.Text);
    rules[uint64_t(i)] = EntryFor(TRepeatRule{rule.Text, record.NextTime}, record);
    std::memcpy(at, &record, sizeof record);
  }
  SaveRules(RuleFilePath(dataPath), rules);
}

void BM_TickToPopup(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  QByteArray file = FileWithOneDue(uint32_t(state.range(0)));
  GiveRules(file, int(state.range(2)), data.DataFilePath());
  TStampClock clock;
  TBenchList list;
  TNoBoxes boxes;
  TNoMenus menus;
  TSettingsStore settings(data.SettingsPath());
  TSettings values;
  values.SoundOn = state.range(1) != 0;
  settings.Save(values);
  TSnoozeList snoozes(data.SnoozesPath());
  TQtAlarmSound sound({QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT)});
  TNoNotifier notifier;
  TAlarmPopups popups(clock, settings, snoozes, sound, menus, notifier);
  TMainLogic logic(list.Rows, popups, boxes, clock, data);
  TPaintWatch watch;
  qApp->installEventFilter(&watch);

  double first = -1, slowest = 0, shown = 0, ticked = 0, savedAfter = 0;
  for (auto _ : state) {
    WriteBenchFile(data.DataFilePath(), file);
    clock.Set(kDue - 1.0 / 86400);
    logic.StartUp();
    watch.Painted = watch.Shown = false;
    // Within the second the reminder is due, as the timer fires it.
    clock.Set(kDue + 0.005 / 86400);
    clock.Arm();
    logic.Tick();
    const auto tickEnd = std::chrono::steady_clock::now();
    QElapsedTimer guard;
    guard.start();
    while (!watch.Painted && guard.elapsed() < 5000) QCoreApplication::processEvents();
    const double ms = Ms(clock.Read(), watch.When);
    for (TAralmFrm* popup : popups.Popups()) popup->FinishAnimation();
    while (logic.RingSaveWaits() && guard.elapsed() < 10000) QCoreApplication::processEvents();
    savedAfter += Ms(clock.Read(), std::chrono::steady_clock::now());
    shown += Ms(clock.Read(), watch.ShownAt);
    ticked += Ms(clock.Read(), tickEnd);
    state.SetIterationTime(ms / 1000.0);
    if (first < 0) first = ms;
    slowest = std::max(slowest, ms);
    if (!watch.Painted || sound.IsPlaying() != values.SoundOn || logic.RingSaveWaits())
      state.SkipWithError("no popup, the sound wrong, or no save");
    for (TAralmFrm* popup : popups.Popups()) delete popup;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  sound.FinishLoading();
  qApp->removeEventFilter(&watch);
  // Where the time goes, on average: to the popup's show, to the tick's end,
  // to the save and the list's refresh done after the paint.
  state.counters["show_ms"] = shown / double(state.iterations());
  state.counters["tick_end_ms"] = ticked / double(state.iterations());
  state.counters["saved_ms"] = savedAfter / double(state.iterations());
  state.counters["first_ms"] = first;
  state.counters["slowest_ms"] = slowest;
  state.counters["plugin_loaded"] = sound.Loaded();
}
// A thousand alarms of one second, as the tick hands them over, through the
// real popups and sound: the time until all are on the screen (twenty popups
// and the list of the rest) and the memory it took. The tick's own work for
// them (a save and a refresh each) is not in it.
void BM_ThousandAlarms(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  TFixedClock clock(kDue + 0.005 / 86400);
  TNoMenus menus;
  TSettingsStore settings(data.SettingsPath());
  TSnoozeList snoozes(data.SnoozesPath());
  TQtAlarmSound sound({QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT)});
  TNoNotifier notifier;
  TAlarmPopups popups(clock, settings, snoozes, sound, menus, notifier);
  const QByteArray content = ToGbk(QStringLiteral("同一秒到期的提醒"));
  std::vector<QByteArray> titles;
  titles.reserve(1000);
  for (int i = 0; i < 1000; ++i) titles.push_back(ToGbk(QStringLiteral("提醒 %1").arg(i)));
  long grown = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    for (const QByteArray& title : titles) popups.OpenAlarm(title, content, kDue);
    QCoreApplication::processEvents();
    state.PauseTiming();
    grown = std::max(grown, ResidentKiB() - before);
    for (TAralmFrm* popup : popups.Popups()) delete popup;
    delete popups.More();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
  sound.FinishLoading();
  state.counters["rss_grown_MiB"] = double(grown) / 1024.0;
}
BENCHMARK(BM_ThousandAlarms)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor of the figure above: the tick's save of the data file alone,
// which comes between the popup's show and its paint.
void BM_SaveFloor(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  WriteBenchFile(data.DataFilePath(), FileWithOneDue(uint32_t(state.range(0))));
  const TDataImage image = LoadDataImage(data.DataFilePath());
  for (auto _ : state) SaveDataImage(data.DataFilePath(), image);
}
BENCHMARK(BM_SaveFloor)->Arg(1)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(50);

// Arguments: reminders in the file, sound on, percent with rules.
BENCHMARK(BM_TickToPopup)
    ->ArgsProduct({{1, 10000}, {1, 0}, {0}})
    ->Args({100000, 1, 0})
    ->Args({100000, 1, 10})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarks(argc, argv);
}
