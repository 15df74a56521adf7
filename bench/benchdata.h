#pragma once
// Data files of many reminders for the benchmarks, in a temporary directory.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "platform/gbk.h"
#include "schedule/seams.h"
#include "store/datafile.h"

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

inline void WriteBenchFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

// Rows kept in memory as the list keeps them: caption bytes and the
// sub-item, formatted only when shown.
class TBenchRows : public TListRows {
 public:
  void Clear() override { FRows.clear(); }
  int Append(QByteArrayView caption) override {
    TRow& row = FRows.emplace_back();
    std::memcpy(row.Caption.data(), caption.data(), std::min<size_t>(caption.size(), row.Caption.size()));
    row.Length = uint8_t(std::min<size_t>(caption.size(), row.Caption.size()));
    return int(FRows.size()) - 1;
  }
  void SetChecked(int row) override { FRows[row].Marked = true; }
  void AddSubItem(int row, const TSubItem& item) override {
    if (!FRows[row].HasSubItem) FRows[row].SubItem = item;
    FRows[row].HasSubItem = true;
  }
  int Count() const override { return int(FRows.size()); }
  bool IsChecked(int) const override { return true; }
  int Selected() const override { return -1; }
  QString Caption(int row) const override { return FromGbk(QByteArray(FRows[row].Caption.data(), FRows[row].Length)); }

 private:
  struct TRow {
    std::array<char, 32> Caption;
    uint8_t Length = 0;
    bool Marked = false;
    bool HasSubItem = false;
    TSubItem SubItem;
  };
  std::vector<TRow> FRows;
};

class TNoAlarms : public TAlarmOpener {
 public:
  void OpenAlarm(const QByteArray&, const QByteArray&) override {}
};

class TNoBoxes : public TMessageBoxes {
 public:
  TMsgResult Show(const QString&, const QString&, TMsgIcon, TMsgButtons) override { return TMsgResult::Ok; }
};
