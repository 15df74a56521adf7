// SPDX-License-Identifier: GPL-3.0-or-later
// The sound plugin: plays the alarm sound with QSoundEffect on a thread of its
// own. Everything here is what the program does not link: it is loaded once
// the program has settled after its start (ui/alarmsound.h).
#include "soundplugin/soundplugin.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QObject>
#include <QSoundEffect>
#include <QThread>
#include <QtDebug>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Whether the sound server answers on its socket. Qt's sound output connects
// to the server once per process, when it is first used, and stays silent for
// good when nobody answered then; a program started with the session may be
// up before the server. So the sound is only got ready ahead while the server
// answers; an alarm uses the output whatever the answer. Only local sockets
// are judged: any other address counts as answering.
bool SoundServerAnswers() {
  QStringList sockets;
  const QString servers = qEnvironmentVariable("PULSE_SERVER");
  if (!servers.isEmpty()) {
    for (const QString& server : servers.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      if (server.startsWith(QLatin1String("unix:")))
        sockets << server.mid(5);
      else if (server.startsWith(QLatin1Char('/')))
        sockets << server;
      else
        return true;
    }
  } else if (qEnvironmentVariableIsSet("PULSE_RUNTIME_PATH")) {
    sockets << qEnvironmentVariable("PULSE_RUNTIME_PATH") + QStringLiteral("/native");
  } else if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
    sockets << qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pulse/native");
  } else {
    return true;
  }
  for (const QString& path : sockets) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof(address.sun_path)) return true;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return true;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
                         errno == EINPROGRESS || errno == EAGAIN;
    ::close(fd);
    if (answers) return true;
  }
  return false;
}

// Lives on the sound thread; every call arrives there queued, in order.
class TSoundWorker : public QObject {
 public:
  TSoundWorker(std::atomic<bool>& playing, std::atomic<uint64_t>& latest, QUrl fallback)
      : FPlaying(playing), FLatest(latest), FFallback(std::move(fallback)) {}

  void Start(const QUrl& source, TSoundRepeat repeat, uint64_t request) {
    FRequest = request;
    FStarted = true;
    Ready(source);
    FEffect->stop();
    FEffect->setLoopCount(repeat == srOnce ? 1 : QSoundEffect::Infinite);
    // Still loading: it plays once loaded.
    FEffect->play();
  }

  // The sample read and decoded, the output device known: a Start then only
  // opens a stream.
  void Prepare(const QUrl& source) {
    if (FEffect && FEffect->isPlaying()) return;
    if (!FEffect && !SoundServerAnswers()) return;
    FStarted = false;
    Ready(source);
  }

  void Stop() {
    FStarted = false;
    if (FEffect) FEffect->stop();
  }

 private:
  void Ready(const QUrl& source) {
    if (!FEffect) {
      FEffect = new QSoundEffect(this);
      connect(FEffect, &QSoundEffect::playingChanged, this, [this] {
        if (!FEffect->isPlaying()) Ended();
      });
      connect(FEffect, &QSoundEffect::statusChanged, this, [this] {
        if (FEffect->status() == QSoundEffect::Error) Failed();
      });
    }
    // An effect made while the sound server was not yet reachable has no
    // device and stays silent; the server's default may also have changed.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull() && device != FEffect->audioDevice()) FEffect->setAudioDevice(device);
    // A source that failed is loaded afresh: the file may have been mended.
    if (FEffect->source() == source && FEffect->status() == QSoundEffect::Error) FEffect->setSource(QUrl());
    if (FEffect->source() != source) FEffect->setSource(source);
  }

  // The source could not be read or decoded: the chime rather than silence.
  void Failed() {
    if (FStarted && FEffect->source() != FFallback) {
      qWarning().noquote() << "Koravel: the alarm sound" << FEffect->source().toString()
                           << "cannot be played; the chime plays instead";
      FEffect->setSource(FFallback);
      FEffect->play();
      return;
    }
    Ended();
  }

  // Only the newest request may say the sound is over: an older play that
  // ends late must not hide a newer one.
  void Ended() {
    if (FRequest == FLatest.load()) FPlaying = false;
  }

  std::atomic<bool>& FPlaying;
  std::atomic<uint64_t>& FLatest;
  const QUrl FFallback;
  QSoundEffect* FEffect = nullptr;
  uint64_t FRequest = 0;
  bool FStarted = false;  // a Start asked for sound, no Stop since
};

// Final: its destructor stops the sound through its own Stop.
class TThreadedPlayer final : public TAlarmSound {
 public:
  explicit TThreadedPlayer(const QUrl& fallback) {
    FThread.setObjectName(QStringLiteral("KoravelSound"));
    FWorker = new TSoundWorker(FPlaying, FLatest, fallback);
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
  void Prepare(const QUrl& source) override {
    TSoundWorker* worker = FWorker;
    QMetaObject::invokeMethod(
        worker, [worker, source] { worker->Prepare(source); }, Qt::QueuedConnection);
  }

 private:
  QThread FThread;
  TSoundWorker* FWorker;
  std::atomic<bool> FPlaying{false};
  std::atomic<uint64_t> FLatest{0};
};

}  // namespace

std::unique_ptr<TAlarmSound> TQtSoundPlugin::CreatePlayer(const QUrl& fallback) {
  return std::make_unique<TThreadedPlayer>(fallback);
}
