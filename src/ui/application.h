// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application object: the top-level error box and the fonts.

#include <QApplication>

#include "schedule/seams.h"

class TKoravelApp : public QApplication {
 public:
  // errorBoxes shows what ends an event handler with an exception.
  TKoravelApp(int& argc, char** argv, TMessageBoxes& errorBoxes);
  // Every exception that ends an event handler is shown in the error box and
  // the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;

 protected:
  bool event(QEvent* event) override;

 private:
  TMessageBoxes& FErrorBoxes;
};

// Qt's own texts (the file chooser, standard buttons) in the language given:
// the translations Qt brings for it (Debian: qt6-translations-l10n), where
// they are installed. The program speaks Chinese; true when installed.
bool InstallQtTranslations(const QLocale& language);

// Shows the exception being handled in the error box; call from a catch block.
void ShowCurrentException(TMessageBoxes& boxes);

// "宋体" falls back to a Song-style face that the system has.
void InstallFontSubstitutes();
// "宋体" at the given pixel size.
QFont SongFont(int pixelSize, bool bold = false);

// The designed colours hold on light palettes; on a dark one (its window
// colour dark, as dark desktop themes give) they would be unreadable, and the
// palette's own take their place.
bool IsDarkPalette(const QPalette& palette);
// Link-like texts: pure blue, or the palette's link colour made light enough
// to read on a dark ground.
QColor LinkColor(const QPalette& palette);
// The pale ground of the list and the content pane (the tool-tip colour), or
// the palette's base.
QColor PaleBase(const QPalette& palette);
