#include "platform/datadir.h"
#include "platform/datetime.h"
#include "ui/MainUnt.h"
#include "ui/application.h"
#include "ui/singleinstance.h"

int main(int argc, char** argv) {
  TKoravelApp app(argc, argv);
  try {
    // Popups outlive a hidden main window; only closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);

    const TDataDir dir = TDataDir::ExecutableDir();
    TSingleInstance instance(dir.Dir());
    if (!instance.Acquire()) return 0;

    TSystemClock clock;
    TMainFrm MainFrm(dir, clock);
    QObject::connect(&instance, &TSingleInstance::Activated, &MainFrm, &TMainFrm::RestoreFromTray);
    QObject::connect(&MainFrm, &TMainFrm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    MainFrm.show();
    app.exec();
  } catch (...) {
    ShowCurrentException();
  }
  return 0;
}
