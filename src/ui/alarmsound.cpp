// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarmsound.h"

#include <QCoreApplication>
#include <QPluginLoader>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include "platform/logging.h"

const QUrl& BuiltInChime() {
  static const QUrl chime(QStringLiteral("qrc:/sound/chime.wav"));
  return chime;
}

TQtAlarmSound::TQtAlarmSound(QStringList pluginFiles) : FPluginFiles(std::move(pluginFiles)) {}

TQtAlarmSound::~TQtAlarmSound() {
  // A result that arrives after this is gone is dropped with it.
  if (FLoader.joinable()) FLoader.join();
}

void TQtAlarmSound::BeginLoading() {
  if (FTried || FLoadPending || FLoader.joinable()) return;
  // Not before the popup that asked for the sound has been painted: loading
  // maps some forty libraries, which holds the dynamic loader's lock the
  // user-interface thread may need meanwhile, and takes a share of the CPU.
  FLoadPending = true;
  QTimer::singleShot(kLoadDelayMs, this, &TQtAlarmSound::Load);
}

void TQtAlarmSound::Load() {
  if (!FLoadPending) return;
  FLoadPending = false;
  QThread* home = thread();
  FLoader = std::thread([this, files = FPluginFiles, home] {
    TSoundPlugin* plugin = nullptr;
    QStringList problems;
    for (const QString& file : files) {
      // The loader is not unloaded when it goes: the player's code lives there.
      QPluginLoader loader(file);
      QObject* root = loader.instance();
      if ((plugin = qobject_cast<TSoundPlugin*>(root))) {
        root->moveToThread(home);
        break;
      }
      problems << loader.errorString();
    }
    const QString problem = problems.join(QStringLiteral("; "));
    QMetaObject::invokeMethod(
        this, [this, plugin, problem] { Finished(plugin, problem); }, Qt::QueuedConnection);
  });
}

void TQtAlarmSound::FinishLoading() {
  Load();
  if (!FLoader.joinable()) return;
  FLoader.join();
  // The thread's result waits in the event queue; take it now.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TQtAlarmSound::Finished(TSoundPlugin* plugin, const QString& problems) {
  if (FTried) return;
  if (FLoader.joinable()) FLoader.join();
  FTried = true;
  if (!plugin) {
    FWanted = false;
    qCWarning(lcSound).noquote() << "Koravel: alarms stay silent, no sound plugin:" << problems;
    return;
  }
  FPlayer = plugin->CreatePlayer(BuiltInChime());
  if (FWanted)
    FPlayer->Start(FSource, FRepeat);
  else if (!FPrepared.isEmpty())
    FPlayer->Prepare(FPrepared);
}

void TQtAlarmSound::Start(const QUrl& source, TSoundRepeat repeat) {
  if (FPlayer) {
    FPlayer->Start(source, repeat);
    return;
  }
  FSource = source;
  FRepeat = repeat;
  FWanted = !FTried;
  BeginLoading();
}

void TQtAlarmSound::Prepare(const QUrl& source) {
  if (FPlayer) {
    FPlayer->Prepare(source);
    return;
  }
  FPrepared = source;
  BeginLoading();
}

void TQtAlarmSound::Stop() {
  FWanted = false;
  if (FPlayer) FPlayer->Stop();
}

bool TQtAlarmSound::IsPlaying() const {
  return FPlayer ? FPlayer->IsPlaying() : FWanted;
}
