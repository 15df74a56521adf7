#pragma once
// The application object: the top-level error box, the message boxes the
// forms use, and the fonts.

#include <QApplication>

#include "schedule/seams.h"

class TKoravelApp : public QApplication {
 public:
  TKoravelApp(int& argc, char** argv);
  // Every exception that ends an event handler is shown in the error box and
  // the event loop goes on.
  bool notify(QObject* receiver, QEvent* event) override;
};

// Real modal boxes, or whatever the tests installed.
TMessageBoxes& AppBoxes();
// Tests install a fake; nullptr puts the real boxes back.
void SetAppBoxes(TMessageBoxes* boxes);

// Shows the exception being handled in the error box; call from a catch block.
void ShowCurrentException();

// "宋体" falls back to a Song-style face that the system has.
void InstallFontSubstitutes();
// "宋体" at the given pixel size.
QFont SongFont(int pixelSize, bool bold = false);

// The real boxes, for the application's default.
class TQtMessageBoxes : public TMessageBoxes {
 public:
  TMsgResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) override;
};
