// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "ui/ArlamUnt.h"
#include "ui/MainUnt.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/singleinstance.h"

int main(int argc, char** argv) {
  TQtMessageBoxes boxes;
  TKoravelApp app(argc, argv, boxes);
  try {
    // Popups outlive a hidden main window; only closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);

    const TDataDir dir = TDataDir::ExecutableDir();
    TSingleInstance instance(dir.Dir());
    if (!instance.Acquire()) return 0;

    TSystemClock clock;
    TPopupOpener alarms;
    TQtMenuPopper menus;
    TQtLinkOpener links;
    TWallClockTimer timer;
    TMainFrm MainFrm(dir, clock, TDesktop{boxes, alarms, menus, links, timer});
    QObject::connect(&instance, &TSingleInstance::Activated, &MainFrm, &TMainFrm::RestoreFromTray);
    QObject::connect(&MainFrm, &TMainFrm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    MainFrm.show();
    app.exec();
  } catch (...) {
    ShowCurrentException(boxes);
  }
  return 0;
}
