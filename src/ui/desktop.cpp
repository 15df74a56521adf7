// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QUrl>

#include "platform/errors.h"
#include "store/settings.h"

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
    box.button(QMessageBox::Yes)->setText(QCoreApplication::translate("desktop", "是(&Y)"));
    box.button(QMessageBox::No)->setText(QCoreApplication::translate("desktop", "否(&N)"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes ? TMsgResult::Yes : TMsgResult::No;
  }
  box.setStandardButtons(QMessageBox::Ok);
  box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("desktop", "确定"));
  box.exec();
  return TMsgResult::Ok;
}

QAction* TQtMenuPopper::Popup(QMenu* menu, const QPoint& at) {
  return menu->exec(at);
}

void TQtLinkOpener::Open(const QUrl& link) {
  QDesktopServices::openUrl(link);
}

bool TQtTray::Available() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TQtTray::ShowMessage(QSystemTrayIcon& icon, const QString& title, const QString& text) {
  icon.showMessage(title, text, QSystemTrayIcon::Information, 10000);
}

bool TStoredDesktopSettings::TrayHintShown() const {
  return FSettings.Values().TrayHintShown;
}

void TStoredDesktopSettings::SetTrayHintShown() {
  TSettings values = FSettings.Values();
  values.TrayHintShown = true;
  // Written now: the message is for once, even if the program ends badly
  // later. A file that cannot be written costs only the message again.
  try {
    FSettings.Save(values);
  } catch (const EPlatformError&) {
  }
}

QString TQtFilePicker::OpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, caption, start, filter);
}

QString TQtFilePicker::SaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, start, filter);
}
