// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include <QFont>
#include <QIcon>
#include <exception>

#include "platform/errors.h"

TKoravelApp::TKoravelApp(int& argc, char** argv, TMessageBoxes& errorBoxes)
    : QApplication(argc, argv), FErrorBoxes(errorBoxes) {
  // No display name: the platform would append it to every window title
  // ("关于 — Koravel"), and the titles are the program's own texts.
  setApplicationName(QStringLiteral("Koravel"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
  InstallFontSubstitutes();
}

bool TKoravelApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(FErrorBoxes);
    return false;
  }
}

void ShowCurrentException(TMessageBoxes& boxes) {
  try {
    throw;
  } catch (const EPlatformError& e) {
    ShowErrorBox(boxes, e.Message());
  } catch (const std::exception& e) {
    ShowErrorBox(boxes, QString::fromLocal8Bit(e.what()));
  }
}

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("SimSun"), QStringLiteral("NSimSun"), QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("AR PL SungtiL GB"), QStringLiteral("Noto Serif CJK SC")});
}

QFont SongFont(int pixelSize, bool bold) {
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}
