// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarmsound.h"

#include <QPluginLoader>
#include <QtDebug>

TQtAlarmSound::TQtAlarmSound(QStringList pluginFiles) : FPluginFiles(std::move(pluginFiles)) {}

TQtAlarmSound::~TQtAlarmSound() = default;

TAlarmSound* TQtAlarmSound::Player() {
  if (FTried) return FPlayer.get();
  FTried = true;
  QStringList problems;
  for (const QString& file : FPluginFiles) {
    // The loader is not unloaded when it goes: the player's code lives there.
    QPluginLoader loader(file);
    if (auto* plugin = qobject_cast<TSoundPlugin*>(loader.instance())) {
      FPlayer = plugin->CreatePlayer();
      return FPlayer.get();
    }
    problems << loader.errorString();
  }
  qWarning().noquote() << "Koravel: alarms stay silent, no sound plugin:" << problems.join(QStringLiteral("; "));
  return nullptr;
}

void TQtAlarmSound::Start(const QUrl& source, TSoundRepeat repeat) {
  if (TAlarmSound* player = Player()) player->Start(source, repeat);
}

void TQtAlarmSound::Stop() {
  if (FPlayer) FPlayer->Stop();
}

bool TQtAlarmSound::IsPlaying() const {
  return FPlayer && FPlayer->IsPlaying();
}
