// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MissedUnt.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "calendar/occurrences.h"
#include "calendar/repeatrule.h"
#include "platform/gbk.h"
#include "ui/application.h"
#include "ui/placement.h"

namespace {

// A moment due at the very start is skipped by the catch-up too: it counts.
constexpr TDateTime kOneMs = 1.0 / double(kMsPerDay);

// "每时提醒" rather than the list's "每时提醒（", which a moment follows.
QString PlainModeText(int32_t mode) {
  QString text = ModeText(mode);
  const QString open = QCoreApplication::translate("refresh", "（");
  if (text.endsWith(open)) text.chop(open.size());
  return text.trimmed();
}

QTableWidgetItem* Cell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(alignment);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TMissedFrm::TMissedFrm(QWidget* owner, const std::vector<TCaughtUp>& missed, TDateTime startedAt)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint) {
  setObjectName(QStringLiteral("MissedFrm"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  setWindowTitle(tr("错过的提醒"));
  setFont(SongFont(12));

  lblHeading = new QLabel(tr("Koravel 没有运行的时候，下面这些提醒到了时间。它们已经改到下一次提醒的时间："), this);
  lblHeading->setObjectName(QStringLiteral("lblHeading"));
  lblHeading->setWordWrap(true);

  lvMissed = new QTableWidget(int(missed.size()), kColumns, this);
  lvMissed->setObjectName(QStringLiteral("lvMissed"));
  lvMissed->setAccessibleName(tr("错过的提醒"));
  lvMissed->setHorizontalHeaderLabels({tr("记事条名"), tr("到期时间"), tr("方式"), tr("到期次数"), tr("下次提醒")});
  lvMissed->verticalHeader()->hide();
  lvMissed->verticalHeader()->setDefaultSectionSize(20);
  lvMissed->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvMissed->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvMissed->setSelectionMode(QAbstractItemView::SingleSelection);
  lvMissed->setWordWrap(false);
  lblHeading->setBuddy(lvMissed);
  for (int row = 0; row < int(missed.size()); ++row) {
    const TCaughtUp& caught = missed[size_t(row)];
    const int64_t times = TimesDue(caught, std::min(caught.Next, startedAt + kOneMs));
    lvMissed->setItem(row, colTitle, Cell(FromGbk(caught.Title)));
    lvMissed->setItem(row, colDue, Cell(DateTimeToStr(caught.Due)));
    lvMissed->setItem(row, colMode, Cell(caught.Rule ? RuleWords(*caught.Rule) : PlainModeText(caught.Mode)));
    lvMissed->setItem(row, colTimes,
                      Cell(QString::number(std::max<int64_t>(times, 1)), Qt::AlignRight | Qt::AlignVCenter));
    lvMissed->setItem(row, colNext, Cell(DateTimeToStr(caught.Next)));
  }
  lvMissed->resizeColumnsToContents();
  lvMissed->horizontalHeader()->setStretchLastSection(true);

  btnOk = new QPushButton(tr("确定"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter and Escape close it too.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblHeading);
  layout->addWidget(lvMissed, 1);
  layout->addWidget(btnOk, 0, Qt::AlignRight);

  int width = 0;
  for (int column = 0; column < kColumns; ++column) width += lvMissed->columnWidth(column);
  const int rows = std::min(int(missed.size()), 12);
  resize(std::max(width + 40, 480), rows * 20 + lvMissed->horizontalHeader()->sizeHint().height() + 110);
  CentreOnScreen(this);
}
