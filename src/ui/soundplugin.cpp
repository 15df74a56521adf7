// SPDX-License-Identifier: GPL-3.0-or-later
// The sound plugin: plays the alarm sound with QSoundEffect on a thread of its
// own. Everything here is what the program does not link: it is loaded at
// the first alarm (ui/alarmsound.h).
#include "ui/soundplugin.h"

#include <QObject>
#include <QSoundEffect>
#include <QThread>
#include <atomic>
#include <cstdint>

namespace {

// Lives on the sound thread; every call arrives there queued, in order.
class TSoundWorker : public QObject {
 public:
  TSoundWorker(std::atomic<bool>& playing, std::atomic<uint64_t>& latest) : FPlaying(playing), FLatest(latest) {}

  void Start(const QUrl& source, TSoundRepeat repeat, uint64_t request) {
    FRequest = request;
    if (!FEffect) {
      FEffect = new QSoundEffect(this);
      connect(FEffect, &QSoundEffect::playingChanged, this, [this] {
        if (!FEffect->isPlaying()) Ended();
      });
      connect(FEffect, &QSoundEffect::statusChanged, this, [this] {
        if (FEffect->status() == QSoundEffect::Error) Ended();
      });
    }
    FEffect->stop();
    if (FEffect->source() != source) FEffect->setSource(source);
    FEffect->setLoopCount(repeat == srOnce ? 1 : QSoundEffect::Infinite);
    // Still loading: it plays once loaded.
    FEffect->play();
  }

  void Stop() {
    if (FEffect) FEffect->stop();
  }

 private:
  // Only the newest request may say the sound is over: an older play that
  // ends late must not hide a newer one.
  void Ended() {
    if (FRequest == FLatest.load()) FPlaying = false;
  }

  std::atomic<bool>& FPlaying;
  std::atomic<uint64_t>& FLatest;
  QSoundEffect* FEffect = nullptr;
  uint64_t FRequest = 0;
};

class TThreadedPlayer : public TAlarmSound {
 public:
  TThreadedPlayer() {
    FThread.setObjectName(QStringLiteral("KoravelSound"));
    FWorker = new TSoundWorker(FPlaying, FLatest);
    FWorker->moveToThread(&FThread);
    QObject::connect(&FThread, &QThread::finished, FWorker, &QObject::deleteLater);
    FThread.start();
  }
  ~TThreadedPlayer() override {
    Stop();
    FThread.quit();
    FThread.wait();
  }
  TThreadedPlayer(const TThreadedPlayer&) = delete;
  TThreadedPlayer& operator=(const TThreadedPlayer&) = delete;

  void Start(const QUrl& source, TSoundRepeat repeat) override {
    // Playing from the request on, so that alarms of one tick start it once.
    FPlaying = true;
    const uint64_t request = ++FLatest;
    TSoundWorker* worker = FWorker;
    QMetaObject::invokeMethod(
        worker, [worker, source, repeat, request] { worker->Start(source, repeat, request); }, Qt::QueuedConnection);
  }
  void Stop() override {
    FPlaying = false;
    ++FLatest;
    TSoundWorker* worker = FWorker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->Stop(); }, Qt::QueuedConnection);
  }
  bool IsPlaying() const override { return FPlaying; }

 private:
  QThread FThread;
  TSoundWorker* FWorker;
  std::atomic<bool> FPlaying{false};
  std::atomic<uint64_t> FLatest{0};
};

}  // namespace

std::unique_ptr<TAlarmSound> TQtSoundPlugin::CreatePlayer() {
  return std::make_unique<TThreadedPlayer>();
}
