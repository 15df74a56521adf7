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
  return parent.isValid() ? 0 : 3;
}

QVariant TReminderListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows) return QVariant();
  const int row = index.row();
  // A screen reader reads the whole row from any of its cells.
  if (role == Qt::AccessibleTextRole) {
    QString text = Caption(row) + tr("，") + RepeatColumnText(row);
    const std::optional<int64_t> left = FTimeLeftShown ? TimeLeft(row) : std::nullopt;
    // "已到期" says itself; a span is said as what is left.
    if (left) text += tr("，") + (*left < 0 ? TimeLeftText(left) : tr("还有 %1").arg(TimeLeftText(left)));
    return text;
  }
  if (role == Qt::ForegroundRole && Rung(row))
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
  if (index.column() == kTitleColumn) {
    if (role == Qt::DisplayRole) return Caption(row);
    if (role == Qt::DecorationRole) return FRowIcon;
    if (role == kSortRole) return Caption(row);
  } else if (index.column() == kRepeatColumn || index.column() == kTimeLeftColumn) {
    if (role == Qt::DisplayRole)
      return index.column() == kRepeatColumn ? RepeatColumnText(row) : TimeLeftColumnText(row);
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
  if (section == kTitleColumn) return tr("记事条名");
  if (section == kRepeatColumn) return tr("方式");
  if (section == kTimeLeftColumn) return tr("还有");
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

std::optional<int64_t> TReminderListModel::TimeLeft(int row) const {
  const TReminderRecord record = ReadRecord(FImage, uint32_t(row));
  return TimeLeftMs(record.Mode, record.NextTime, FClock.Now());
}

QString TReminderListModel::TimeLeftColumnText(int row) const {
  return TimeLeftText(TimeLeft(row));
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
