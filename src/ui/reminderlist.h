// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ListView1's rows: a table model that keeps each row as the record gave it
// (caption bytes, mode and moment) and turns it into text only when the
// view draws it, so rebuilding a list of many reminders stays cheap.

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
#include <vector>

#include "schedule/seams.h"
#include "store/datafile.h"

class QTableView;

class TReminderListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit TReminderListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // Between BeginReset and EndReset rows change without telling the view.
  void BeginReset();
  void EndReset();
  void Clear();
  int Append(QByteArrayView caption);
  void AddSubItem(int row, const TSubItem& item);
  QString Caption(int row) const;

 private:
  struct TRow {
    std::array<char, sizeof(TReminderRecord::Title)> Caption;
    uint8_t Length = 0;
    bool HasSubItem = false;
    TSubItem SubItem;
  };

  std::vector<TRow> FRows;
  QIcon FRowIcon;  // the row picture, loaded once and shared by every row
  int FResetting = 0;
};

// ListView1 as the rows of the reminder list.
class TListViewRows : public TListRows {
 public:
  TListViewRows(QTableView* view, TReminderListModel* model);
  void Clear() override;
  int Append(QByteArrayView caption) override;
  void AddSubItem(int row, const TSubItem& item) override;
  void BeginUpdate() override;
  void EndUpdate() override;
  int Count() const override;
  int Selected() const override;
  QString Caption(int row) const override;

 private:
  QTableView* FView;
  TReminderListModel* FModel;
};
