// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// ListView1's rows: a table model over the data file's image as the last
// refresh read it. Nothing is copied per row; a title is decoded from GBK and
// a moment formatted only when the view draws its row, so showing a list of
// many reminders stays cheap in time and memory.

#include <QAbstractTableModel>
#include <QIcon>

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

  // One reset: the rows become the image's records.
  void Show(const TDataImage& image);
  void Clear();
  void ShowRules(const TRuleBook& rules) { FRules = rules; }
  QString Caption(int row) const;

 private:
  TDataImage FImage;
  TRuleBook FRules;
  int FRows = 0;
  QIcon FRowIcon;  // the row picture, loaded once and shared by every row
};

// ListView1 as the rows of the reminder list.
class TListViewRows : public TListRows {
 public:
  TListViewRows(QTableView* view, TReminderListModel* model);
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
};
