// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reminderlist.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "platform/gbk.h"
#include "schedule/refresh.h"

TReminderListModel::TReminderListModel(QObject* parent)
    : QAbstractTableModel(parent), FRowIcon(QStringLiteral(":/icons/item.svg")) {}

int TReminderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows;
}

int TReminderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TReminderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows) return QVariant();
  const uint32_t row = uint32_t(index.row());
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return Caption(index.row());
    if (role == Qt::DecorationRole) return FRowIcon;
  } else if (index.column() == 1 && role == Qt::DisplayRole) {
    const TReminderRecord record = ReadRecord(FImage, row);
    if (const TRepeatRule* rule = RuleOf(FRules, record)) return RuleColumnText(*rule, record.NextTime);
    return SecondColumnText(record.Mode, record.NextTime);
  }
  return QVariant();
}

QVariant TReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section == 0) return QStringLiteral("记事条名");
  if (section == 1) return QStringLiteral("方式");
  return QVariant();
}

void TReminderListModel::Show(const TDataImage& image) {
  beginResetModel();
  FImage = image;
  FRows = int(image.RecordsPresent());
  endResetModel();
}

void TReminderListModel::Clear() {
  Show(TDataImage());
}

QString TReminderListModel::Caption(int row) const {
  const TReminderRecord record = ReadRecord(FImage, uint32_t(row));
  return FromGbk(SlotView(record.Title).toByteArray());
}

TListViewRows::TListViewRows(QTableView* view, TReminderListModel* model) : FView(view), FModel(model) {}

void TListViewRows::Show(const TDataImage& image) {
  // The selection goes with the rows; say so while the old rows still stand.
  FView->clearSelection();
  FModel->Show(image);
}

void TListViewRows::ShowRules(const TRuleBook& rules) {
  FModel->ShowRules(rules);
}

void TListViewRows::Clear() {
  FView->clearSelection();
  FModel->Clear();
}

int TListViewRows::Count() const {
  return FModel->rowCount();
}

int TListViewRows::Selected() const {
  const QModelIndexList rows = FView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

void TListViewRows::Select(int row) {
  FView->selectRow(row);
}

QString TListViewRows::Caption(int row) const {
  return FModel->Caption(row);
}
