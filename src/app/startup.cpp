// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QLocale>
#include <QTimeZone>
#include <QTimer>
#include <cstdio>

#include "app/commandline.h"
#include "app/singleinstance.h"
#include "app/startatlogin.h"
#include "platform/appid.h"
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/snoozes.h"
#include "store/settings.h"
#include "sync/scheduler.h"
#include "ui/MainUnt.h"
#include "ui/alarmpopups.h"
#include "ui/alarmsound.h"
#include "ui/application.h"
#include "ui/desktop.h"
#include "ui/language.h"
#include "ui/notifier.h"

namespace {

// The first sync waits until the window and the alarms have settled.
constexpr int kFirstSyncDelayMs = 4000;

QStringList ArgumentsOf(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  return arguments;
}

int Finish(const TCommandLine& commandLine) {
  std::fputs(commandLine.Out.constData(), stdout);
  std::fputs(commandLine.Err.toLocal8Bit().constData(), stderr);
  return commandLine.ExitCode;
}

// The sound plugin: installed under the library folder, or beside the
// program (as in the build folder). Never a path outside those: a plugin is
// code run as the user.
QStringList SoundPluginFiles() {
  const QDir programDir(QCoreApplication::applicationDirPath());
  QStringList files{programDir.filePath(QStringLiteral(KORAVEL_SOUND_PLUGIN_FROM_BIN "/koravel-sound.so")),
                    programDir.filePath(QStringLiteral("koravel-sound.so"))};
  return files;
}

}  // namespace

int RunKoravel(int argc, char** argv) {
  // Everything but the window answers without a display: --help, --version,
  // a wrong option, and the actions on the data folder, which do not count as
  // a second copy.
  const QStringList arguments = ArgumentsOf(argc, argv);
  const TCommandLine early = ParseCommandLine(arguments);
  // Qt would abort without a display; say why in a line instead.
  const auto noDisplay = [&arguments] {
    return NoDisplayMessage(arguments, qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"),
                            qEnvironmentVariable("QT_QPA_PLATFORM"));
  };
  if (!early.Run || early.Action != TCommandAction::None || !noDisplay().isEmpty()) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Koravel"));
    // The command line speaks the desktop's language: it has no settings
    // file to read before it answers.
    UseLanguage(ChooseLanguage(TInterfaceLanguage::System, QLocale::system().uiLanguages()));
    const TCommandLine commandLine = ParseCommandLine(arguments);
    if (!commandLine.Run) return Finish(commandLine);
    if (commandLine.Action != TCommandAction::None) return Finish(RunCommandAction(commandLine));
    std::fputs(noDisplay().toLocal8Bit().constData(), stderr);
    return kNoDisplayExitCode;
  }

  TQtMessageBoxes boxes;
  TKoravelApp app(argc, argv, boxes);
  // Until the settings are read (a folder that cannot be used is said in
  // the desktop's language).
  UseLanguage(ChooseLanguage(TInterfaceLanguage::System, QLocale::system().uiLanguages()));
  const TCommandLine commandLine = ParseCommandLine(QCoreApplication::arguments());
  // Before the single-copy check: a wrong option disturbs no running copy.
  if (!commandLine.Run) return Finish(commandLine);
  try {
    // Popups outlive a hidden main window; only closing the main window ends the program.
    app.setQuitOnLastWindowClosed(false);
    QGuiApplication::setDesktopFileName(kApplicationId);

    const TDataDirChoice choice =
        ChooseDataDir(commandLine.DataDir, TDataDir::ExecutableDir().Dir(), TDataDir::UserDataDir());
    if (!choice.Problem.isEmpty()) {
      // Without a folder to keep them in, no alarm could ever ring.
      boxes.Show(choice.Problem, QStringLiteral("Koravel"), TMsgIcon::Error, TMsgButtons::Ok);
      return 1;
    }
    const TDataDir dir(choice.Dir);
    TSingleInstance instance(dir.Dir());
    if (!instance.Acquire()) {
      if (instance.Problem().isEmpty()) return 0;
      boxes.Show(instance.Problem(), QStringLiteral("Koravel"), TMsgIcon::Error, TMsgButtons::Ok);
      return 1;
    }

    TSettingsStore settings(dir.SettingsPath());
    if (settings.Values().Language != TInterfaceLanguage::System)
      UseLanguage(ChooseLanguage(settings.Values().Language, QLocale::system().uiLanguages()));
    TStoredDesktopSettings desktopSettings(settings);
    TAutostart autostart;
    FollowAutostartSetting(settings, autostart, choice.Given);
    TSnoozeList snoozes(dir.SnoozesPath());
    TSystemClock clock;
    TQtAlarmSound sound(SoundPluginFiles());
    TQtMenuPopper menus;
    TQtLinkOpener links;
    TQtFilePicker files;
    TDBusNotifier notifier(QDBusConnection::sessionBus());
    TAlarmPopups alarms(clock, settings, snoozes, sound, menus, notifier);
    alarms.KeepSpare();
    TWallClockTimer timer;
    TQtTray tray;
    TMainFrm MainFrm(dir, clock, TDesktop{boxes, alarms, menus, links, timer, tray, desktopSettings, sound, files},
                     settings, snoozes);
    // The sync with the calendar server, on a thread of its own; the window
    // sees what it changes through its file watch.
    TSyncScheduler sync(dir, clock, {QTimeZone::systemTimeZoneId()});
    MainFrm.SetSync(&sync);
    QObject::connect(&sync, &TSyncScheduler::Synced, &MainFrm, [&sync, &boxes] {
      const QStringList& conflicts = sync.LastReport().Conflicts;
      if (conflicts.isEmpty()) return;
      boxes.Show(QCoreApplication::translate("startup",
                                             "同步冲突：这些提醒在这台电脑和服务器上都改过了，保留了服务器上的版本；"
                                             "这台电脑上的版本存进了备忘录.rtf：\n\n%1")
                     .arg(conflicts.join(QLatin1Char('\n'))),
                 QCoreApplication::translate("startup", "信息"), TMsgIcon::Information, TMsgButtons::Ok);
    });
    sync.Start(kFirstSyncDelayMs);
    QObject::connect(&instance, &TSingleInstance::Activated, &MainFrm, &TMainFrm::RestoreFromTray);
    QObject::connect(&MainFrm, &TMainFrm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (commandLine.Minimized)
      MainFrm.StartMinimized();
    else
      MainFrm.show();
    // Files of ours that were not opened are said once the program runs, so
    // that the message holds up no alarm.
    QStringList refused;
    for (const QString& refusal : {settings.Refusal(), snoozes.Refusal(), autostart.Refusal()})
      if (!refusal.isEmpty()) refused << refusal;
    if (!refused.isEmpty())
      QTimer::singleShot(0, &MainFrm, [&boxes, refused] {
        boxes.Show(refused.join(QStringLiteral("\n\n")), QStringLiteral("Koravel"), TMsgIcon::Information,
                   TMsgButtons::Ok);
      });
    app.exec();
  } catch (...) {
    ShowCurrentException(boxes);
  }
  return 0;
}
