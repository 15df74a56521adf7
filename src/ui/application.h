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

 private:
  TMessageBoxes& FErrorBoxes;
};

// Shows the exception being handled in the error box; call from a catch block.
void ShowCurrentException(TMessageBoxes& boxes);

// "宋体" falls back to a Song-style face that the system has.
void InstallFontSubstitutes();
// "宋体" at the given pixel size.
QFont SongFont(int pixelSize, bool bold = false);
