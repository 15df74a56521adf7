// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound plugin's entry: what QPluginLoader finds in koravel-sound.so.
// Only the plugin is built from this; the program knows it by its interface
// (TSoundPlugin, ui/alarmsound.h).

#include <QObject>
#include <memory>

#include "ui/alarmsound.h"

class TQtSoundPlugin : public QObject, public TSoundPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID KoravelSoundPlugin_iid)
  Q_INTERFACES(TSoundPlugin)

 public:
  std::unique_ptr<TAlarmSound> CreatePlayer(const QUrl& fallback) override;
};
