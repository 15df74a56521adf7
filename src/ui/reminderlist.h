// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ListView1's rows: a table model over the data file's image as the last
// refresh read it. Nothing is copied per row; a title is decoded from GBK and
// a moment formatted only when the view draws its row, so showing a list of
// many reminders stays cheap in time and memory.
//
// The view shows the model through a sorting proxy: a click on a column head
// sorts by it. The rows the logic speaks of (TListRows) are always record
// indexes; TListViewRows maps them to and from the view's rows, so that
// whatever the order, an operation on the selected row acts on the record
// shown there.

#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <optional>

#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"

class QSortFilterProxyModel;
class QTableView;

class TReminderListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // What the proxy sorts by: the title, or the next moment (for the time
  // left too, which orders the rows the same way).
  static constexpr int kSortRole = Qt::UserRole + 1;
  static constexpr int kTitleColumn = 0;
  static constexpr int kRepeatColumn = 1;
  static constexpr int kTimeLeftColumn = 2;  // "还有", shown when the person asks for it

  // clock: what tells a one-time reminder that has rung from one far ahead.
  explicit TReminderListModel(const TClock& clock, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // One reset: the rows become the image's records.
  void Show(const TDataImage& image);
  void Clear();
  void ShowRules(const TRuleBook& rules) { FRules = rules; }
  QString Caption(int row) const;
  // The second column's text: mode and moment, or "已提醒" and when it rang.
  QString ModeColumnText(int row) const;
  // What the second column shows: the rule in words when the row has one.
  QString RepeatColumnText(int row) const;
  bool Rung(int row) const;
  // The third column's text: "3 小时 20 分" until the row's next moment.
  QString TimeLeftColumnText(int row) const;
  // Whether the view shows the third column; a screen reader hears it then.
  void ShowTimeLeft(bool shown) { FTimeLeftShown = shown; }

 private:
  std::optional<int64_t> TimeLeft(int row) const;

  const TClock& FClock;
  TDataImage FImage;
  TRuleBook FRules;
  int FRows = 0;
  bool FTimeLeftShown = false;
  QIcon FRowIcon;  // the row picture, loaded once and shared by every row
};

// ListView1 as the rows of the reminder list.
class TListViewRows : public TListRows {
 public:
  // sorted: what the view shows, over model.
  TListViewRows(QTableView* view, TReminderListModel* model, QSortFilterProxyModel* sorted);
  void Show(const TDataImage& image) override;
  void ShowRules(const TRuleBook& rules) override;
  void Clear() override;
  int Count() const override;
  int Selected() const override;
  void Select(int row) override;
  QString Caption(int row) const override;

 private:
  QTableView* FView;
  TReminderListModel* FModel;
  QSortFilterProxyModel* FSorted;
};
