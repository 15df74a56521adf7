// SPDX-License-Identifier: GPL-3.0-or-later
// The sound plugin: plays the alarm sound through a QAudioSink on a thread of
// its own. Everything here is what the program does not link: it is loaded once
// the program has settled after its start (ui/alarmsound.h).
#include "soundplugin/soundplugin.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <QThread>
#include <QUrl>
#include <QWaveDecoder>
#include <QtDebug>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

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

// A sound read whole: its samples as the output takes them.
struct TDecoded {
  QAudioFormat Format;
  QByteArray Samples;
};

// Reads a WAV file or resource through, here and now. Qt's sound effect
// would load it through a cache of its own instead, on a thread and a network
// manager that outlive the program; after a sound that failed to load they
// were still held at its exit and crashed it there.
std::optional<TDecoded> Decode(const QUrl& source) {
  QString path;
  if (source.isLocalFile())
    path = source.toLocalFile();
  else if (source.scheme() == QLatin1String("qrc"))
    path = QLatin1Char(':') + source.path();
  else
    return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QWaveDecoder decoder(&file);
  // A file's header is parsed as the decoder opens: all of it is there.
  if (!decoder.open(QIODevice::ReadOnly)) return std::nullopt;
  const QAudioFormat format = decoder.audioFormat();
  if (!format.isValid() || format.bytesPerFrame() <= 0) return std::nullopt;
  // A header may promise more than the file holds.
  QByteArray samples = decoder.read(std::min(decoder.size(), file.size()));
  samples.truncate(samples.size() - samples.size() % format.bytesPerFrame());
  if (samples.isEmpty()) return std::nullopt;
  return TDecoded{format, std::move(samples)};
}

// The decoded sound as the output pulls it: once, or over and over.
class TSampleSource : public QIODevice {
 public:
  using QIODevice::QIODevice;

  void Reset(const QByteArray& samples, bool loop) {
    close();
    FSamples = samples;
    FLoop = loop;
    FOffset = 0;
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  bool isSequential() const override { return FLoop; }
  qint64 size() const override { return FLoop ? 0 : Length(); }
  qint64 bytesAvailable() const override { return FLoop ? std::numeric_limits<qint64>::max() : Length() - FOffset; }
  bool atEnd() const override { return !FLoop && FOffset >= Length(); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override {
    qint64 done = 0;
    while (done < maxSize && !FSamples.isEmpty()) {
      if (FOffset >= Length()) {
        if (!FLoop) break;
        FOffset = 0;
      }
      const qint64 part = std::min(maxSize - done, Length() - FOffset);
      std::memcpy(data + done, FSamples.constData() + FOffset, size_t(part));
      done += part;
      FOffset += part;
    }
    return done;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  qint64 Length() const { return qint64(FSamples.size()); }

  QByteArray FSamples;
  qint64 FOffset = 0;
  bool FLoop = false;
};

// Lives on the sound thread; every call arrives there queued, in order.
class TSoundWorker : public QObject {
 public:
  TSoundWorker(std::atomic<bool>& playing, std::atomic<uint64_t>& latest, QUrl fallback)
      : FPlaying(playing), FLatest(latest), FFallback(std::move(fallback)), FSource(new TSampleSource(this)) {}
  ~TSoundWorker() override {
    // The output goes before the source it reads from.
    Close();
    delete FSink;
  }
  TSoundWorker(const TSoundWorker&) = delete;
  TSoundWorker& operator=(const TSoundWorker&) = delete;

  void Start(const QUrl& source, TSoundRepeat repeat, uint64_t request) {
    FRequest = request;
    Close();
    // The source could not be read or decoded: the chime rather than silence.
    if (!Ready(source)) {
      if (source == FFallback || !Ready(FFallback)) {
        Ended();
        return;
      }
      qWarning().noquote() << "Koravel: the alarm sound" << source.toString()
                           << "cannot be played; the chime plays instead";
    }
    FSource->Reset(FSound->Samples, repeat != srOnce);
    FActive = true;
    FSink->start(FSource);
    // No sound server or device: silent, and over.
    if (FActive && FSink->state() == QAudio::StoppedState) {
      FActive = false;
      Ended();
    }
  }

  // The sound read and decoded, the output device known: a Start then only
  // opens a stream.
  void Prepare(const QUrl& source) {
    if (FActive) return;
    if (!FOutputUsed && !SoundServerAnswers()) return;
    FLoaded.clear();  // read afresh: the file may have been replaced
    Ready(source);
  }

  void Stop() { Close(); }

 private:
  // What a file was like when it was read, so that a replaced one is read again.
  static QString Stamp(const QUrl& source) {
    if (!source.isLocalFile()) return {};
    const QFileInfo info(source.toLocalFile());
    return QString::number(info.size()) + QLatin1Char('/') + QString::number(info.lastModified().toMSecsSinceEpoch());
  }

  bool Ready(const QUrl& source) {
    const QString stamp = Stamp(source);
    if (!FSound || FLoaded != source || FLoadedStamp != stamp) {
      FLoaded.clear();
      FSound = Decode(source);
      if (!FSound) return false;
      FLoaded = source;
      FLoadedStamp = stamp;
    }
    // An output made while the sound server was not yet reachable has no
    // device and stays silent; the server's default may also have changed.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    FOutputUsed = true;
    if (!FSink || FSink->format() != FSound->Format || (!device.isNull() && device != FDevice)) {
      delete FSink;
      FDevice = device;
      FSink = new QAudioSink(device, FSound->Format, this);
      connect(FSink, &QAudioSink::stateChanged, this, &TSoundWorker::SinkStateChanged);
    }
    return true;
  }

  void SinkStateChanged(QAudio::State state) {
    if (!FActive) return;
    if (state == QAudio::StoppedState || (state == QAudio::IdleState && FSource->atEnd())) {
      Close();
      Ended();
    }
  }

  void Close() {
    // Cleared first: stopping the output says so at once.
    FActive = false;
    if (FSink) FSink->stop();
  }

  // Only the newest request may say the sound is over: an older play that
  // ends late must not hide a newer one.
  void Ended() {
    if (FRequest == FLatest.load()) FPlaying = false;
  }

  std::atomic<bool>& FPlaying;
  std::atomic<uint64_t>& FLatest;
  const QUrl FFallback;
  TSampleSource* FSource;
  QAudioSink* FSink = nullptr;
  QAudioDevice FDevice;
  std::optional<TDecoded> FSound;
  QUrl FLoaded;  // what FSound holds
  QString FLoadedStamp;
  uint64_t FRequest = 0;
  bool FActive = false;      // the output plays our sound, no Stop since
  bool FOutputUsed = false;  // the sound output has been reached once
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
