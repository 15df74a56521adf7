// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MissedUnt.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "calendar/occurrences.h"
#include "platform/gbk.h"
#include "ui/application.h"

namespace {

// A moment due at the very start is skipped by the catch-up too: it counts.
constexpr TDateTime kOneMs = 1.0 / double(kMsPerDay);

// "每时提醒" rather than the list's "每时提醒（", which a moment follows.
QString PlainModeText(int32_t mode) {
  QString text = ModeText(mode);
  if (text.endsWith(QChar(u'（'))) text.chop(1);
  return text;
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
  setWindowTitle(QStringLiteral("错过的提醒"));
  setFont(SongFont(12));

  Label1 =
      new QLabel(QStringLiteral("Koravel 没有运行的时候，下面这些提醒到了时间。它们已经改到下一次提醒的时间："), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setWordWrap(true);

  ListView1 = new QTableWidget(int(missed.size()), kColumns, this);
  ListView1->setObjectName(QStringLiteral("ListView1"));
  ListView1->setAccessibleName(QStringLiteral("错过的提醒"));
  ListView1->setHorizontalHeaderLabels({QStringLiteral("记事条名"), QStringLiteral("到期时间"), QStringLiteral("方式"),
                                        QStringLiteral("到期次数"), QStringLiteral("下次提醒")});
  ListView1->verticalHeader()->hide();
  ListView1->verticalHeader()->setDefaultSectionSize(20);
  ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView1->setWordWrap(false);
  Label1->setBuddy(ListView1);
  for (int row = 0; row < int(missed.size()); ++row) {
    const TCaughtUp& caught = missed[size_t(row)];
    const int64_t times = TimesDue(caught, std::min(caught.Next, startedAt + kOneMs));
    ListView1->setItem(row, colTitle, Cell(FromGbk(caught.Title)));
    ListView1->setItem(row, colDue, Cell(DateTimeToStr(caught.Due)));
    ListView1->setItem(row, colMode, Cell(PlainModeText(caught.Mode)));
    ListView1->setItem(row, colTimes,
                       Cell(QString::number(std::max<int64_t>(times, 1)), Qt::AlignRight | Qt::AlignVCenter));
    ListView1->setItem(row, colNext, Cell(DateTimeToStr(caught.Next)));
  }
  ListView1->resizeColumnsToContents();
  ListView1->horizontalHeader()->setStretchLastSection(true);

  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  // Enter and Escape close it too.
  btnOk->setDefault(true);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ListView1, 1);
  layout->addWidget(btnOk, 0, Qt::AlignRight);

  int width = 0;
  for (int column = 0; column < kColumns; ++column) width += ListView1->columnWidth(column);
  const int rows = std::min(int(missed.size()), 12);
  resize(std::max(width + 40, 480), rows * 20 + ListView1->horizontalHeader()->sizeHint().height() + 110);
  if (QScreen* s = owner ? owner->screen() : screen()) move(s->availableGeometry().center() - rect().center());
}
