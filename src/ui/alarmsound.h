// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alarm sound: the seam the popups play through, and the real player.
//
// The real one plays through Qt Multimedia, which brings the sound server's
// client libraries along. That weight is not linked into the program, so
// that it starts as fast as it can: the player lives in a plugin
// ("koravel-sound.so", in lib/koravel of the installation or beside the
// program) that is loaded once the program has settled after its start
// (Prepare), on a thread of its own, and its sound plays on another. A slow
// disk or a slow or hung sound server never holds up a popup or the tick.
//
// Loading the plugin, reading and decoding the sound and connecting to the
// sound server take from a tenth of a second to more than one on a busy
// machine; done at the first alarm they made its sound that late. Prepared
// ahead, every alarm's sound starts within a few milliseconds.

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>
#include <memory>
#include <thread>

#include "store/settings.h"

// Plays the alarm sound: a WAV file or resource, once or over and over until
// stopped. Start returns at once. Without a sound device or server the alarm
// is silent and nothing is shown.
class TAlarmSound {
 public:
  virtual ~TAlarmSound() = default;
  // Plays source from its start, replacing whatever was playing.
  virtual void Start(const QUrl& source, TSoundRepeat repeat) = 0;
  virtual void Stop() = 0;
  // From Start until Stop or the end of a single play.
  virtual bool IsPlaying() const = 0;
  // Gets ready to play source soon, without a sound and without waiting:
  // what the next Start would otherwise wait for is done now, in the
  // background. Leaves a sound that is playing alone.
  virtual void Prepare(const QUrl& source) = 0;
};

// The chime the program brings along, which also plays when the chosen
// sound cannot.
const QUrl& BuiltInChime();

// What the plugin offers.
class TSoundPlugin {
 public:
  virtual ~TSoundPlugin() = default;
  // A new player; the caller owns it. The plugin stays loaded for good. It
  // plays fallback instead of a source that fails to load or decode.
  virtual std::unique_ptr<TAlarmSound> CreatePlayer(const QUrl& fallback) = 0;
};
#define KoravelSoundPlugin_iid "org.koravel.SoundPlugin/2"
Q_DECLARE_INTERFACE(TSoundPlugin, KoravelSoundPlugin_iid)

// The program's player: at the first Prepare or Start it loads the plugin
// from the first of pluginFiles that loads, in the background; the latest
// request is carried out once it is there. Without the plugin alarms are
// silent; a warning goes to the log, nothing to the screen.
class TQtAlarmSound : public QObject, public TAlarmSound {
  Q_OBJECT

 public:
  // How long after the first Start the plugin is looked for.
  static constexpr int kLoadDelayMs = 150;

  explicit TQtAlarmSound(QStringList pluginFiles);
  ~TQtAlarmSound() override;
  void Start(const QUrl& source, TSoundRepeat repeat) override;
  void Stop() override;
  bool IsPlaying() const override;
  void Prepare(const QUrl& source) override;

  // Whether the plugin has been looked for (to the end), and found.
  bool Tried() const { return FTried; }
  bool Loaded() const { return FPlayer != nullptr; }
  // Waits for a load under way to end and takes its result; for tests and
  // measurements, which must not wait on the event loop.
  void FinishLoading();

 private:
  void BeginLoading();
  void Load();
  void Finished(TSoundPlugin* plugin, const QString& problems);

  QStringList FPluginFiles;
  std::unique_ptr<TAlarmSound> FPlayer;
  std::thread FLoader;
  bool FLoadPending = false;
  bool FTried = false;
  // What was asked while the plugin was loading.
  QUrl FSource;
  TSoundRepeat FRepeat = srOnce;
  bool FWanted = false;
  QUrl FPrepared;  // asked to be prepared while the plugin was loading
};
