// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reminderlist.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <cstring>

#include "platform/gbk.h"

TReminderListModel::TReminderListModel(QObject* parent)
    : QAbstractTableModel(parent), FRowIcon(QStringLiteral(":/icons/item.svg")) {}

int TReminderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FRows.size());
}

int TReminderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TReminderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(FRows.size())) return QVariant();
  const TRow& row = FRows[size_t(index.row())];
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return FromGbk(QByteArray(row.Caption.data(), row.Length));
    if (role == Qt::DecorationRole) return FRowIcon;
  } else if (index.column() == 1 && role == Qt::DisplayRole) {
    // The moment was checked when the row was filled, so this cannot fail.
    return row.HasSubItem ? row.SubItem.Text() : QString();
  }
  return QVariant();
}

QVariant TReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section == 0) return QStringLiteral("记事条名");
  if (section == 1) return QStringLiteral("方式");
  return QVariant();
}

void TReminderListModel::BeginReset() {
  if (FResetting++ == 0) beginResetModel();
}

void TReminderListModel::EndReset() {
  if (--FResetting == 0) endResetModel();
}

void TReminderListModel::Clear() {
  BeginReset();
  FRows.clear();
  EndReset();
}

int TReminderListModel::Append(QByteArrayView caption) {
  const int index = int(FRows.size());
  if (!FResetting) beginInsertRows(QModelIndex(), index, index);
  TRow& row = FRows.emplace_back();
  // A caption is a title slot's text, which never exceeds the slot.
  const size_t length = std::min(size_t(caption.size()), row.Caption.size());
  std::memcpy(row.Caption.data(), caption.data(), length);
  row.Length = uint8_t(length);
  if (!FResetting) endInsertRows();
  return index;
}

void TReminderListModel::AddSubItem(int row, const TSubItem& item) {
  TRow& target = FRows.at(size_t(row));
  if (target.HasSubItem) return;  // later sub-items are not shown
  target.SubItem = item;
  target.HasSubItem = true;
  if (!FResetting) emit dataChanged(index(row, 1), index(row, 1));
}

QString TReminderListModel::Caption(int row) const {
  const TRow& target = FRows.at(size_t(row));
  return FromGbk(QByteArray(target.Caption.data(), target.Length));
}

TListViewRows::TListViewRows(QTableView* view, TReminderListModel* model) : FView(view), FModel(model) {}

void TListViewRows::Clear() {
  FView->clearSelection();
  FModel->Clear();
}

int TListViewRows::Append(QByteArrayView caption) {
  return FModel->Append(caption);
}

void TListViewRows::AddSubItem(int row, const TSubItem& item) {
  FModel->AddSubItem(row, item);
}

void TListViewRows::BeginUpdate() {
  // The selection goes with the rows; say so while the old rows still stand.
  FView->clearSelection();
  FModel->BeginReset();
}

void TListViewRows::EndUpdate() {
  FModel->EndReset();
}

int TListViewRows::Count() const {
  return FModel->rowCount();
}

int TListViewRows::Selected() const {
  const QModelIndexList rows = FView->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.first().row();
}

QString TListViewRows::Caption(int row) const {
  return FModel->Caption(row);
}
