// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A captioned group of radio buttons whose checked item is an index, the
// columns filled top to bottom first: six items in three columns stand as
// 0 2 4 over 1 3 5.

#include <QGroupBox>
#include <QStringList>
#include <vector>

class QRadioButton;

class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  // The buttons are named after the group: "ModeRedio0", "ModeRedio1", ...
  TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
              QWidget* parent = nullptr);

  // The checked item, or -1 when none is.
  int ItemIndex() const;
  // An index outside the items checks none.
  void SetItemIndex(int index);
  QRadioButton* Item(int index) const { return FButtons[size_t(index)]; }
  int Count() const { return int(FButtons.size()); }

 signals:
  // The user clicked an item.
  void clicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceItems();
  void FixTabStop();

  std::vector<QRadioButton*> FButtons;
  int FColumns;
};
