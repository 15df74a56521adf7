// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/reminderlist.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <limits>

#include "calendar/calendar.h"
#include "platform/gbk.h"
#include "schedule/refresh.h"

TReminderListModel::TReminderListModel(const TClock& clock, QObject* parent)
    : QAbstractTableModel(parent), FClock(clock), FRowIcon(QStringLiteral(":/icons/item.svg")) {}

int TReminderListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows;
}

int TReminderListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 2;
}

QVariant TReminderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows) return QVariant();
  const int row = index.row();
  // A screen reader reads the whole row from any of its cells.
  if (role == Qt::AccessibleTextRole) return QString(Caption(row) + tr("，") + RepeatColumnText(row));
  if (role == Qt::ForegroundRole && Rung(row))
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  if (index.column() == 0) {
    if (role == Qt::DisplayRole) return Caption(row);
    if (role == Qt::DecorationRole) return FRowIcon;
    if (role == kSortRole) return Caption(row);
  } else if (index.column() == 1) {
    if (role == Qt::DisplayRole) return RepeatColumnText(row);
    if (role == kSortRole) {
      // Damaged moments go last.
      const TDateTime next = ReadNextTime(FImage, uint32_t(row));
      return IsValidDateTime(next) ? next : std::numeric_limits<double>::max();
    }
  }
  return QVariant();
}

QVariant TReminderListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
  if (section == 0) return tr("记事条名");
  if (section == 1) return tr("方式");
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

QString TReminderListModel::ModeColumnText(int row) const {
  const TReminderRecord record = ReadRecord(FImage, uint32_t(row));
  if (IsValidDateTime(record.NextTime) && HasRung(record.Mode, record.NextTime, FClock.Now()))
    return RungColumnText(WhenItRang(record.NextTime));
  return SecondColumnText(record.Mode, record.NextTime);
}

QString TReminderListModel::RepeatColumnText(int row) const {
  const TReminderRecord record = ReadRecord(FImage, uint32_t(row));
  if (const TRepeatRule* rule = RuleOf(FRules, record)) return RuleColumnText(*rule, record.NextTime);
  return ModeColumnText(row);
}

bool TReminderListModel::Rung(int row) const {
  const TDateTime next = ReadNextTime(FImage, uint32_t(row));
  return IsValidDateTime(next) && HasRung(ReadRecord(FImage, uint32_t(row)).Mode, next, FClock.Now());
}

TListViewRows::TListViewRows(QTableView* view, TReminderListModel* model, QSortFilterProxyModel* sorted)
    : FView(view), FModel(model), FSorted(sorted) {}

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
  return rows.isEmpty() ? -1 : FSorted->mapToSource(rows.first()).row();
}

void TListViewRows::Select(int row) {
  FView->selectRow(FSorted->mapFromSource(FModel->index(row, 0)).row());
}

QString TListViewRows::Caption(int row) const {
  return FModel->Caption(row);
}
