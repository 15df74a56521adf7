// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

TMsgResult TQtMessageBoxes::Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) {
  QMessageBox box;
  box.setWindowTitle(caption);
  box.setText(text);
  switch (icon) {
    case TMsgIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
  }
  // The buttons speak the program's language whatever the system's is.
  if (buttons == TMsgButtons::YesNo) {
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? TMsgResult::Yes : TMsgResult::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.exec();
  return TMsgResult::Ok;
}

QAction* TQtMenuPopper::Popup(QMenu* menu, const QPoint& at) {
  return menu->exec(at);
}

void TQtLinkOpener::Open(const QUrl& link) {
  QDesktopServices::openUrl(link);
}

QString TQtFilePicker::OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, start, filter);
}
