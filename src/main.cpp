// SPDX-License-Identifier: GPL-3.0-or-later
#include <QCoreApplication>
#include <QDir>

#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/snoozes.h"
#include "store/settings.h"
#include "ui/MainUnt.h"
#include "ui/alarmpopups.h"
#include "ui/alarmsound.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/singleinstance.h"

namespace {

// The sound plugin lies beside the program; a program run from a copy of the
// build's executable finds the one it was built with.
QStringList SoundPluginFiles() {
  QStringList files{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("koravel-sound.so"))};
#ifdef KORAVEL_SOUND_PLUGIN_BUILT
  files << QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT);
#endif
  return files;
}

}  // namespace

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
    TSettingsStore settings(dir.SettingsPath());
    TSnoozeList snoozes(dir.SnoozesPath());
    TQtAlarmSound sound(SoundPluginFiles());
    TQtMenuPopper menus;
    TQtLinkOpener links;
    TQtFilePicker files;
    TAlarmPopups alarms(clock, settings, snoozes, sound, menus);
    TMainFrm MainFrm(dir, clock, TDesktop{boxes, alarms, menus, links, sound, files}, settings, snoozes);
    QObject::connect(&instance, &TSingleInstance::Activated, &MainFrm, &TMainFrm::RestoreFromTray);
    QObject::connect(&MainFrm, &TMainFrm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    MainFrm.show();
    app.exec();
  } catch (...) {
    ShowCurrentException(boxes);
  }
  return 0;
}
