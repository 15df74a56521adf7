// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/soundfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "testutil.h"

namespace {

// Full scale, half scale up and down, silence, in the file's own encoding.
QByteArray Encoded(int format, int bits, const std::vector<double>& values) {
  QByteArray out;
  for (const double v : values) {
    char bytes[8] = {};
    if (format == 3 && bits == 32) {
      qToLittleEndian(std::bit_cast<quint32>(float(v)), bytes);
    } else if (format == 3) {
      qToLittleEndian(std::bit_cast<quint64>(v), bytes);
    } else if (bits == 8) {
      bytes[0] = char(quint8(std::clamp(128 + int(std::lround(v * 128)), 0, 255)));
    } else {
      const double full = double(qint64(1) << (bits - 1));
      const auto i = qint64(std::clamp(std::llround(v * full), -qint64(full), qint64(full) - 1));
      qToLittleEndian(quint64(i), bytes);
    }
    out.append(bytes, bits / 8);
  }
  return out;
}

// The samples of a 16-bit PCM file as numbers.
std::vector<int> Samples16(const QByteArray& wav) {
  EXPECT_EQ(QByteArray("RIFF"), wav.left(4));
  EXPECT_EQ(1, qFromLittleEndian<quint16>(wav.constData() + 20)) << "PCM";
  EXPECT_EQ(16, qFromLittleEndian<quint16>(wav.constData() + 34)) << "16 bits";
  EXPECT_EQ(QByteArray("data"), wav.mid(36, 4));
  const quint32 size = qFromLittleEndian<quint32>(wav.constData() + 40);
  EXPECT_EQ(qsizetype(44 + size), wav.size());
  std::vector<int> samples;
  for (qsizetype at = 44; at + 1 < wav.size(); at += 2)
    samples.push_back(qFromLittleEndian<qint16>(wav.constData() + at));
  return samples;
}

TEST(SoundFile, EachEncodingIsPlayableConvertibleOrRefused) {
  const std::vector<double> values{0.0, 0.5, -0.5, 1.0, -1.0, 0.25};
  // Each row: format, bits, channels, extensible, what it is, the samples
  // expected at 16 bits (the first two channels, in order).
  const struct {
    const char* name;
    int format, bits, channels;
    bool extensible;
    TSoundKind kind;
    std::vector<int> want;
  } kCases[] = {
      {"16-bit mono", 1, 16, 1, false, TSoundKind::Playable, {0, 16384, -16384, 32767, -32768, 8192}},
      {"16-bit stereo", 1, 16, 2, false, TSoundKind::Playable, {0, 16384, -16384, 32767, -32768, 8192}},
      {"8-bit", 1, 8, 1, false, TSoundKind::Convertible, {0, 16384, -16384, 32512, -32768, 8192}},
      {"24-bit", 1, 24, 1, false, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32768, 8192}},
      {"24-bit stereo", 1, 24, 2, false, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32768, 8192}},
      {"32-bit", 1, 32, 1, false, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32768, 8192}},
      {"float", 3, 32, 1, false, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32767, 8192}},
      {"double", 3, 64, 2, false, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32767, 8192}},
      {"24-bit extensible", 1, 24, 1, true, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32768, 8192}},
      {"16-bit extensible", 1, 16, 2, true, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32768, 8192}},
      {"float extensible", 3, 32, 1, true, TSoundKind::Convertible, {0, 16384, -16384, 32767, -32767, 8192}},
      {"six channels: the first two", 1, 24, 6, false, TSoundKind::Convertible, {0, 16384, 32767, -32768}},
      {"A-law", 6, 8, 1, false, TSoundKind::Unplayable, {}},
      {"ADPCM", 2, 16, 1, false, TSoundKind::Unplayable, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each value on every channel but the first two, which take turns.
    std::vector<double> frames;
    if (c.channels == 6) {
      frames = {0.0, 0.5, 0.9, 0.9, 0.9, 0.9, 1.0, -1.0, 0.9, 0.9, 0.9, 0.9};
    } else {
      for (const double v : values)
        for (int ch = 0; ch < c.channels; ++ch) frames.push_back(v);
    }
    const QByteArray wav =
        MakeWav(c.format, c.bits, c.channels, 44100, Encoded(c.format, c.bits, frames), c.extensible);
    const TSoundCheck check = CheckWav(wav, wav.size());
    EXPECT_EQ(c.kind, check.Kind) << check.Problem.toStdString();
    QString problem;
    const QByteArray out = ConvertToPcm16(wav, problem);
    if (c.kind == TSoundKind::Unplayable) {
      EXPECT_TRUE(out.isEmpty());
      EXPECT_TRUE(check.Problem.contains(QStringLiteral("无法播放"))) << check.Problem.toStdString();
      EXPECT_EQ(check.Problem, problem);
      continue;
    }
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_EQ(TSoundKind::Playable, CheckWav(out, out.size()).Kind) << "what is written plays";
    EXPECT_EQ(44100u, qFromLittleEndian<quint32>(out.constData() + 24)) << "the rate is kept";
    const int channels = std::min(c.channels, 2);
    EXPECT_EQ(channels, qFromLittleEndian<quint16>(out.constData() + 22));
    std::vector<int> want;
    if (c.channels == 6) {
      want = c.want;
    } else {
      for (const int v : c.want)
        for (int ch = 0; ch < channels; ++ch) want.push_back(v);
    }
    EXPECT_EQ(want, Samples16(out));
  }
}

TEST(SoundFile, WhatIsNotAPlayableWavSaysWhy) {
  const QByteArray good = PlayableWav();
  QByteArray noData = MakeWav(1, 16, 1, 8000, {});
  QByteArray badAlign = good;
  badAlign[32] = 3;  // block alignment of 3 bytes for 16-bit mono
  QByteArray cut = good.left(30);
  // Each row: file, size of the whole file, what the reason says.
  const struct {
    const char* name;
    QByteArray head;
    qint64 size;
    const char* reason;
  } kCases[] = {
      {"empty", {}, 0, "不是能识别的 WAV 文件"},
      {"text", "hello, this is not a sound at all", 33, "不是能识别的 WAV 文件"},
      {"cut in the format", cut, cut.size(), "已损坏"},
      {"no samples", noData, noData.size(), "文件里没有声音"},
      {"odd block alignment", badAlign, badAlign.size(), "已损坏"},
      {"too large", good, kMaxSoundFileBytes + 1, "文件太大（超过 32 MB）"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TSoundCheck check = CheckWav(c.head, c.size);
    EXPECT_EQ(TSoundKind::Unplayable, check.Kind);
    EXPECT_TRUE(check.Problem.contains(QString::fromUtf8(c.reason))) << check.Problem.toStdString();
  }
  EXPECT_EQ(TSoundKind::Playable, CheckWav(good, good.size()).Kind);
  EXPECT_EQ(TSoundKind::Playable, CheckWav(good, kMaxSoundFileBytes).Kind) << "up to the limit";
}

TEST(SoundFile, FilesAreLookedAtSafelyAndReadWithinTheLimit) {
  const TTempDataDir dir;
  const QString good = dir.Path("铃.wav");
  WriteAll(good, PlayableWav());
  EXPECT_EQ(TSoundKind::Playable, CheckSoundFile(good).Kind);
  QString problem;
  EXPECT_EQ(PlayableWav(), ReadSoundFile(good, problem));
  EXPECT_TRUE(problem.isEmpty());

  // A file far beyond the limit (sparse: no disk is used) is refused without
  // being read.
  const QString huge = dir.Path("huge.wav");
  WriteAll(huge, PlayableWav());
  ASSERT_TRUE(QFile::resize(huge, 600LL << 20));
  EXPECT_EQ(QString("文件太大（超过 32 MB）"), CheckSoundFile(huge).Problem);
  EXPECT_TRUE(ReadSoundFile(huge, problem).isEmpty());
  EXPECT_EQ(QString("文件太大（超过 32 MB）"), problem);

  // A pipe would block an open without O_NONBLOCK for ever.
  const QString fifo = dir.Path("fifo.wav");
  ASSERT_EQ(0, ::mkfifo(QFile::encodeName(fifo).constData(), 0600));
  EXPECT_EQ(QString("不是普通文件"), CheckSoundFile(fifo).Problem);
  problem.clear();
  EXPECT_TRUE(ReadSoundFile(fifo, problem).isEmpty());
  EXPECT_EQ(QString("不是普通文件"), problem);
  EXPECT_EQ(QString("不是普通文件"), CheckSoundFile(dir.Path("")).Problem) << "a folder";
  EXPECT_EQ(QString("文件不存在"), CheckSoundFile(dir.Path("gone.wav")).Problem);
}

}  // namespace
