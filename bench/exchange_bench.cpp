// SPDX-License-Identifier: GPL-3.0-or-later
// Import and export of 10,000 reminders against libical alone parsing and
// serialising the same calendar in the same run (goal: at most 1.5 times),
// and --list of 100,000 reminders against reading the data file once (goal:
// at most twice).
#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstring>

#include "exchange/actions.h"
#include "exchange/ical.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "store/recordid.h"
#include "store/rulebook.h"

namespace {

const TDateTime kNow = EncodeDate(2026, 6, 15) + EncodeTime(12, 0, 0, 0);
const TExchangeZone kZone{QByteArrayLiteral("Europe/Berlin")};

// count reminders of every mode, each with an id, all ahead of kNow.
TDataImage Reminders(uint32_t count) {
  TDataHeader header{count, {'V', 'Q', 0, 0}};
  QByteArray bytes(reinterpret_cast<const char*>(&header), sizeof header);
  bytes.reserve(int(sizeof header + count * sizeof(TReminderRecord)));
  for (uint32_t i = 0; i < count; ++i) {
    TReminderRecord r;
    std::memset(&r, 0, sizeof r);
    SetSlotText(r.Title, ToGbk(QStringLiteral("提醒事项 %1").arg(i)));
    r.Active = 1;
    r.Mode = int32_t(i % 6);
    SetSlotText(r.SetTime, QByteArray("0601100000"));
    r.NextTime = kNow + 1.0 + (i % 86400) / 86400.0;
    SetSlotText(r.Content, ToGbk(QStringLiteral("第 %1 条提醒的内容\r\n第二行").arg(i)));
    SetRecordId(r, 1000 + i);
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return TDataImage(bytes);
}

const QByteArray& Calendar10k() {
  static const QByteArray text = ExportCalendar(Reminders(10000), {}, kNow, kZone);
  return text;
}

void BM_ExportCalendar(benchmark::State& state) {
  const TDataImage image = Reminders(uint32_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ExportCalendar(image, {}, kNow, kZone));
}
BENCHMARK(BM_ExportCalendar)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LibicalSerialises(benchmark::State& state) {
  icalcomponent* calendar = icalparser_parse_string(Calendar10k().constData());
  for (auto _ : state) {
    char* text = icalcomponent_as_ical_string_r(calendar);
    benchmark::DoNotOptimize(text);
    icalmemory_free_buffer(text);
  }
  icalcomponent_free(calendar);
}
BENCHMARK(BM_LibicalSerialises)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ImportCalendar(benchmark::State& state) {
  const TDataImage empty = Reminders(0);
  for (auto _ : state) {
    TDataImage image = empty;
    TUidMap uids;
    benchmark::DoNotOptimize(ImportCalendar(Calendar10k(), image, uids, kNow, kZone));
  }
}
BENCHMARK(BM_ImportCalendar)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LibicalParses(benchmark::State& state) {
  for (auto _ : state) {
    icalcomponent* calendar = icalparser_parse_string(Calendar10k().constData());
    benchmark::DoNotOptimize(calendar);
    icalcomponent_free(calendar);
  }
}
BENCHMARK(BM_LibicalParses)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadDataFileOnce(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  SaveFileImage(data.DataFilePath(), Reminders(uint32_t(state.range(0))).Bytes());
  for (auto _ : state) benchmark::DoNotOptimize(LoadFileImage(data.DataFilePath()));
}
BENCHMARK(BM_ReadDataFileOnce)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_List(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  SaveFileImage(data.DataFilePath(), Reminders(uint32_t(state.range(0))).Bytes());
  const TFixedClock clock(kNow);
  const TExchangeContext context{data, clock, kZone, RandomId};
  for (auto _ : state) benchmark::DoNotOptimize(ListAction(context, false));
}
BENCHMARK(BM_List)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same with every tenth reminder repeating by a rule of its own.
void BM_ListWithRules(benchmark::State& state) {
  QTemporaryDir dir;
  const TDataDir data(dir.path());
  const TDataImage image = Reminders(uint32_t(state.range(0)));
  TRuleBook rules;
  const TRepeatRule weekdays{"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", EncodeDate(2026, 6, 1) + EncodeTime(10, 0, 0, 0)};
  for (uint32_t i = 0; i < image.RecordsPresent(); i += 10) {
    TReminderRecord r = ReadRecord(image, i);
    r.Mode = NearestMode(weekdays.Text);
    rules[RecordId(r)] = EntryFor(weekdays, r);
  }
  QByteArray bytes = image.Bytes();
  for (uint32_t i = 0; i < image.RecordsPresent(); i += 10)
    std::memcpy(bytes.data() + 8 + size_t(i) * sizeof(TReminderRecord) + offsetof(TReminderRecord, Mode),
                &rules.begin()->second.Mode, sizeof(int32_t));
  SaveFileImage(data.DataFilePath(), bytes);
  SaveRules(RuleFilePath(data.DataFilePath()), rules);
  const TFixedClock clock(kNow);
  const TExchangeContext context{data, clock, kZone, RandomId};
  for (auto _ : state) benchmark::DoNotOptimize(ListAction(context, false));
}
BENCHMARK(BM_ListWithRules)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
