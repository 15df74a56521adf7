// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of bench/sound_check.sh: QSoundEffect alone plays the chime,
// looping, from 1 s after its start to 4 s, and prints the wall-clock moments
// ("<seconds since the epoch>.<ms>") at which it asked to play and to stop.
// What a recording of the sound server shows beyond those is the server's
// and Qt's own latency, which Koravel cannot go below.
#include <QCoreApplication>
#include <QDateTime>
#include <QSoundEffect>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QSoundEffect effect;
  effect.setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(argc > 1 ? argv[1] : "chime.wav")));
  effect.setLoopCount(QSoundEffect::Infinite);
  const auto stamp = [](const char* what) {
    std::printf("%s %.3f\n", what, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
    std::fflush(stdout);
  };
  QTimer::singleShot(1000, &app, [&] {
    stamp("play");
    effect.play();
  });
  QTimer::singleShot(4000, &app, [&] {
    stamp("stop");
    effect.stop();
  });
  QTimer::singleShot(6000, &app, &QCoreApplication::quit);
  return app.exec();
}
