// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/radiogroup.h"

#include <QRadioButton>

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QGroupBox(caption, parent), FColumns(qMax(1, columns)) {
  setObjectName(name);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(name + QString::number(i));
    connect(button, &QRadioButton::clicked, this, [this] {
      FixTabStop();
      emit clicked();
    });
    FButtons.push_back(button);
  }
  FixTabStop();
}

int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (FButtons[size_t(i)]->isChecked()) return i;
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  if (index >= 0 && index < Count()) {
    FButtons[size_t(index)]->setChecked(true);
  } else {
    // Exclusive buttons refuse to uncheck the last checked one.
    for (auto* button : FButtons) {
      button->setAutoExclusive(false);
      button->setChecked(false);
      button->setAutoExclusive(true);
    }
  }
  FixTabStop();
}

void TRadioGroup::FixTabStop() {
  // Tab enters the group at its checked item (or the first) and leaves it
  // from there; the arrow keys move between the items.
  const int stop = qMax(0, ItemIndex());
  for (int i = 0; i < Count(); ++i) FButtons[size_t(i)]->setFocusPolicy(i == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  PlaceItems();
}

void TRadioGroup::PlaceItems() {
  if (FButtons.empty()) return;
  const int rows = (Count() + FColumns - 1) / FColumns;
  const QRect area = contentsRect();
  const int columnWidth = area.width() / FColumns;
  const int rowHeight = area.height() / rows;
  for (int i = 0; i < Count(); ++i) {
    const int column = i / rows, row = i % rows;
    FButtons[size_t(i)]->setGeometry(area.left() + column * columnWidth, area.top() + row * rowHeight, columnWidth, rowHeight);
  }
}
