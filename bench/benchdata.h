// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Data files of many reminders for the benchmarks, in a temporary directory.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "platform/gbk.h"
#include "schedule/seams.h"
#include "store/datafile.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/reminderlist.h"

// count reminders of every mode; due ones lie a day before base, the others a
// day after it.
inline QByteArray BenchDataFile(uint32_t count, TDateTime base, bool due) {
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
    r.NextTime = base + (due ? -1.0 : 1.0) + (i % 86400) / 86400.0;
    SetSlotText(r.Content, ToGbk(QStringLiteral("第 %1 条提醒的内容").arg(i)));
    bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  }
  return bytes;
}

// The process's resident memory (VmRSS) in KiB, or -1.
inline long ResidentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return -1;
}

inline void WriteBenchFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

// The main window's list: the model and its view, shown on the offscreen
// platform.
struct TBenchList {
  TBenchList() {
    Sorted->setSourceModel(Model);
    View.setModel(Sorted);
    View.resize(330, 166);
    View.show();
  }
  TSystemClock Clock;
  QTableView View;
  TReminderListModel* Model = new TReminderListModel(Clock, &View);
  QSortFilterProxyModel* Sorted = new QSortFilterProxyModel(&View);
  TListViewRows Rows{&View, Model, Sorted};
};

class TNoAlarms : public TAlarmOpener {
 public:
  void OpenAlarm(const QByteArray&, const QByteArray&, TDateTime) override {}
  void OpenNotice(const QByteArray&, const QByteArray&, TDateTime, int) override {}
};

class TNoBoxes : public TMessageBoxes {
 public:
  TMsgResult Show(const QString&, const QString&, TMsgIcon, TMsgButtons) override { return TMsgResult::Ok; }
};

class TNoMenus : public TMenuPopper {
 public:
  QAction* Popup(QMenu*, const QPoint&) override { return nullptr; }
};

class TNoLinks : public TLinkOpener {
 public:
  void Open(const QUrl&) override {}
};

class TNoTimer : public TWakeTimer {
 public:
  void ArmAt(TDateTime) override {}
  void Stop() override {}
  bool Armed() const override { return false; }
};

class TNoTray : public TTray {
 public:
  bool Available() const override { return false; }
  void ShowMessage(QSystemTrayIcon&, const QString&, const QString&) override {}
};

class TNoNotifier : public TNotifier {
 public:
  int Notify(const QString&, const QString&, bool, int replaces = 0) override { return replaces != 0 ? replaces : 1; }
  void Close(int) override {}
};

class TDefaultSettings : public TDesktopSettings {
 public:
  bool TrayHintShown() const override { return true; }
  void SetTrayHintShown() override {}
};

// A desktop on which nothing opens: the windows run, nothing waits for a person.
class TNoSound : public TAlarmSound {
 public:
  void Start(const QUrl&, TSoundRepeat) override {}
  void Stop() override {}
  bool IsPlaying() const override { return false; }
  void Prepare(const QUrl&) override {}
};

class TNoFiles : public TFilePicker {
 public:
  QString OpenFile(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};

struct TBenchDesktop {
  TNoBoxes Boxes;
  TNoAlarms Alarms;
  TNoMenus Menus;
  TNoLinks Links;
  TNoTimer Timer;
  TNoTray Tray;
  TDefaultSettings Settings;
  TNoSound Sound;
  TNoFiles Files;
  TDesktop Desktop{Boxes, Alarms, Menus, Links, Timer, Tray, Settings, Sound, Files};
};

// Every benchmark program runs on the offscreen platform.
inline int RunBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  TNoBoxes boxes;
  TKoravelApp app(argc, argv, boxes);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
