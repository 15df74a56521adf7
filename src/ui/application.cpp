#include "ui/application.h"

#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <exception>

#include "platform/errors.h"

namespace {
TMessageBoxes* gBoxes = nullptr;
}  // namespace

TKoravelApp::TKoravelApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Koravel"));
  setApplicationDisplayName(QStringLiteral("Koravel"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
  InstallFontSubstitutes();
}

bool TKoravelApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

TMessageBoxes& AppBoxes() {
  static TQtMessageBoxes real;
  return gBoxes ? *gBoxes : real;
}

void SetAppBoxes(TMessageBoxes* boxes) {
  gBoxes = boxes;
}

void ShowCurrentException() {
  try {
    throw;
  } catch (const EPlatformError& e) {
    ShowErrorBox(AppBoxes(), e.Message());
  } catch (const std::exception& e) {
    ShowErrorBox(AppBoxes(), QString::fromLocal8Bit(e.what()));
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
