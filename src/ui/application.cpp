// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/application.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPalette>
#include <QTranslator>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "platform/errors.h"

TKoravelApp::TKoravelApp(int& argc, char** argv, TMessageBoxes& errorBoxes)
    : QApplication(argc, argv), FErrorBoxes(errorBoxes) {
  // No display name: the platform would append it to every window title
  // ("关于 — Koravel"), and the titles are the program's own texts.
  setApplicationName(QStringLiteral("Koravel"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/app.svg")));
  InstallFontSubstitutes();
  InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
}

namespace {
Q_LOGGING_CATEGORY(lcApp, "koravel.app")
}  // namespace

bool InstallQtTranslations(const QLocale& language) {
  auto* translator = new QTranslator(QCoreApplication::instance());
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
    qCInfo(lcApp) << "no Qt translations for" << language.name() << "in" << folder
                  << "- Qt's own dialogs stay in English";
    delete translator;
    return false;
  }
  return QCoreApplication::installTranslator(translator);
}

bool TKoravelApp::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException(FErrorBoxes);
    return false;
  }
}

bool TKoravelApp::event(QEvent* event) {
  // A new palette for the whole application (a desktop theme switched to
  // dark) reaches only the application object here: Qt 6.4 tells no window
  // of it, so none took it, nor recoloured what it colours itself. Each
  // window takes it now and passes it to its children.
  if (event->type() == QEvent::ApplicationPaletteChange) {
    const QWidgetList windows = topLevelWidgets();
    for (QWidget* window : windows) {
      QEvent change(QEvent::ApplicationPaletteChange);
      sendEvent(window, &change);
    }
  }
  return QApplication::event(event);
}

void ShowCurrentException(TMessageBoxes& boxes) {
  ShowErrorBox(boxes, CurrentExceptionText());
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

bool IsDarkPalette(const QPalette& palette) {
  return palette.color(QPalette::Window).lightness() < 128;
}

namespace {

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them.
double Luminance(const QColor& color) {
  auto linear = [](double value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double Contrast(const QColor& one, const QColor& other) {
  const double a = Luminance(one), b = Luminance(other);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Against both grounds the link colour is drawn on: the list's and the window's.
bool Readable(const QColor& color, const QPalette& palette, double ratio) {
  return Contrast(color, palette.color(QPalette::Base)) >= ratio &&
         Contrast(color, palette.color(QPalette::Window)) >= ratio;
}

}  // namespace

QColor LinkColor(const QPalette& palette) {
  if (!IsDarkPalette(palette)) return QColor(0, 0, 255);
  // The theme's own link colour where it reads (3:1, the least the
  // guidelines allow for large text and controls).
  const QColor link = palette.color(QPalette::Link).toRgb();
  if (Readable(link, palette, 3.0)) return link;
  // Too dark for its grounds (a palette that darkened them but kept the
  // default deep blue): the same hue, made light enough to read well.
  QColor lighter = link;
  for (int lightness = link.lightness(); lightness <= 255 && !Readable(lighter, palette, 4.5); lightness += 5)
    lighter = QColor::fromHsl(link.hslHue(), link.hslSaturation(), lightness).toRgb();
  return lighter;
}

QColor PaleBase(const QPalette& palette) {
  return palette.color(IsDarkPalette(palette) ? QPalette::Base : QPalette::ToolTipBase);
}
