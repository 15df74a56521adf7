// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/soundfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;
constexpr quint16 kExtensible = 0xFFFE;
// The first bytes looked at: the format chunk comes first in practice, after
// at most a few chunks of text.
constexpr qint64 kHeadBytes = qint64(64) * 1024;

QString Damaged() {
  return QCoreApplication::translate("soundfile", "不是能识别的 WAV 文件，或者文件已损坏");
}

struct TWavLayout {
  quint16 Format = 0;  // kPcm or kFloat once the extensible form is resolved
  bool Extensible = false;
  quint16 Channels = 0;
  quint32 Rate = 0;
  quint16 BlockAlign = 0;
  quint16 Bits = 0;
  qint64 DataOffset = -1;  // -1: not within the bytes looked at
  qint64 DataSize = 0;
  bool DataMissing = false;  // the chunks were walked to the file's end
};

quint16 U16(const QByteArray& bytes, qint64 at) {
  return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 U32(const QByteArray& bytes, qint64 at) {
  return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Empty when the layout could be read.
QString ParseWav(const QByteArray& head, qint64 fileSize, TWavLayout& wav) {
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return Damaged();
  bool haveFormat = false;
  qint64 pos = 12;
  while (pos + 8 <= head.size()) {
    const QByteArray id = head.mid(pos, 4);
    const qint64 size = U32(head, pos + 4);
    const qint64 body = pos + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > head.size()) return Damaged();
      wav.Format = U16(head, body);
      wav.Channels = U16(head, body + 2);
      wav.Rate = U32(head, body + 4);
      wav.BlockAlign = U16(head, body + 12);
      wav.Bits = U16(head, body + 14);
      if (wav.Format == kExtensible) {
        // The real format is the first two bytes of the sub-format's GUID.
        if (size < 40 || body + 40 > head.size()) return Damaged();
        wav.Extensible = true;
        wav.Format = U16(head, body + 24);
      }
      haveFormat = true;
    } else if (id == "data") {
      wav.DataOffset = body;
      // Files written while streaming leave the size open or too large.
      wav.DataSize = std::min(size, std::max<qint64>(0, fileSize - body));
      break;
    }
    pos = body + size + (size & 1);
  }
  if (!haveFormat) return Damaged();
  if (wav.DataOffset < 0 && pos >= fileSize) wav.DataMissing = true;
  return {};
}

bool LayoutHolds(const TWavLayout& wav) {
  return wav.Channels > 0 && wav.Rate >= 1000 && wav.Rate <= 384000 && wav.Bits > 0 && wav.Bits % 8 == 0 &&
         wav.BlockAlign == wav.Channels * wav.Bits / 8;
}

QString TooLarge() {
  return QCoreApplication::translate("soundfile", "文件太大（超过 %1）").arg(QLatin1String(kMaxSoundFileText));
}

QString SystemReason(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Opens a regular file for reading without waiting on a pipe or a device.
int OpenRegular(const QString& path, qint64& size, QString& problem) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    problem = errno == ENOENT ? QCoreApplication::translate("soundfile", "文件不存在")
                              : QCoreApplication::translate("soundfile", "无法读取：%1").arg(SystemReason(errno));
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    problem = QCoreApplication::translate("soundfile", "不是普通文件");
    return -1;
  }
  size = st.st_size;
  return fd;
}

QByteArray ReadUpTo(int fd, qint64 count, QString& problem) {
  QByteArray bytes(count, Qt::Uninitialized);
  qint64 got = 0;
  while (got < count) {
    const ssize_t n = ::read(fd, bytes.data() + got, size_t(count - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      problem = QCoreApplication::translate("soundfile", "无法读取：%1").arg(SystemReason(errno));
      return {};
    }
    if (n == 0) break;
    got += n;
  }
  bytes.truncate(got);
  return bytes;
}

// One sample as a 16-bit one.
qint16 Sample16(const char* at, quint16 format, quint16 bits) {
  if (format == kFloat) {
    double v = 0;
    if (bits == 32) {
      v = double(std::bit_cast<float>(qFromLittleEndian<quint32>(at)));
    } else {
      v = std::bit_cast<double>(qFromLittleEndian<quint64>(at));
    }
    if (!std::isfinite(v)) v = 0;
    return qint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
  }
  switch (bits) {
    case 8:
      return qint16((int(quint8(at[0])) - 128) * 256);
    case 16:
      return qFromLittleEndian<qint16>(at);
    case 24: {
      const auto b = [at](int i) { return quint32(quint8(at[i])); };
      return qint16(qint32((b(0) << 8) | (b(1) << 16) | (b(2) << 24)) >> 16);
    }
    default:
      return qint16(qFromLittleEndian<qint32>(at) >> 16);
  }
}

TSoundKind KindOf(const TWavLayout& wav) {
  if (wav.Format == kPcm && !wav.Extensible && wav.Bits == 16 && wav.Channels <= 2) return TSoundKind::Playable;
  if ((wav.Format == kPcm && wav.Bits <= 32) || (wav.Format == kFloat && (wav.Bits == 32 || wav.Bits == 64)))
    return TSoundKind::Convertible;
  return TSoundKind::Unplayable;
}

}  // namespace

TSoundCheck CheckWav(const QByteArray& head, qint64 fileSize) {
  if (fileSize > kMaxSoundFileBytes) return {TSoundKind::Unplayable, TooLarge()};
  TWavLayout wav;
  if (QString problem = ParseWav(head, fileSize, wav); !problem.isEmpty()) return {TSoundKind::Unplayable, problem};
  // Compressed files (ADPCM, A-law, MP3 in a WAV, ...) have layouts of their own.
  const TSoundKind kind = KindOf(wav);
  if (kind == TSoundKind::Unplayable)
    return {kind, QCoreApplication::translate("soundfile", "这种编码的 WAV 文件无法播放（编码 %1，%2 位）")
                      .arg(wav.Format)
                      .arg(wav.Bits)};
  if (!LayoutHolds(wav)) return {TSoundKind::Unplayable, Damaged()};
  if (wav.DataMissing || (wav.DataOffset >= 0 && wav.DataSize < wav.BlockAlign))
    return {TSoundKind::Unplayable, QCoreApplication::translate("soundfile", "文件里没有声音")};
  return {kind, {}};
}

TSoundCheck CheckSoundFile(const QString& path) {
  QString problem;
  qint64 size = 0;
  const int fd = OpenRegular(path, size, problem);
  if (fd < 0) return {TSoundKind::Unplayable, problem};
  if (size > kMaxSoundFileBytes) {
    ::close(fd);
    return {TSoundKind::Unplayable, TooLarge()};
  }
  const QByteArray head = ReadUpTo(fd, std::min(size, kHeadBytes), problem);
  ::close(fd);
  if (!problem.isEmpty()) return {TSoundKind::Unplayable, problem};
  return CheckWav(head, size);
}

QByteArray ReadSoundFile(const QString& path, QString& problem) {
  qint64 size = 0;
  const int fd = OpenRegular(path, size, problem);
  if (fd < 0) return {};
  QByteArray bytes;
  if (size > kMaxSoundFileBytes)
    problem = TooLarge();
  else
    bytes = ReadUpTo(fd, size, problem);
  ::close(fd);
  return problem.isEmpty() ? bytes : QByteArray();
}

QByteArray ConvertToPcm16(const QByteArray& file, QString& problem) {
  const TSoundCheck check = CheckWav(file, file.size());
  if (check.Kind == TSoundKind::Unplayable) {
    problem = check.Problem;
    return {};
  }
  TWavLayout wav;
  ParseWav(file, file.size(), wav);
  const int channels = std::min<int>(wav.Channels, 2);
  const qint64 frames = wav.DataSize / wav.BlockAlign;
  const qint64 dataBytes = frames * channels * 2;
  if (dataBytes + 44 > 2 * kMaxSoundFileBytes || dataBytes > 0xFFFFFFFFLL - 36) {
    problem = TooLarge();
    return {};
  }
  QByteArray out(44 + dataBytes, Qt::Uninitialized);
  char* o = out.data();
  const auto put16 = [&o](quint16 v) {
    qToLittleEndian(v, o);
    o += 2;
  };
  const auto put32 = [&o](quint32 v) {
    qToLittleEndian(v, o);
    o += 4;
  };
  const auto tag = [&o](const char* id) {
    std::memcpy(o, id, 4);
    o += 4;
  };
  tag("RIFF");
  put32(quint32(36 + dataBytes));
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(kPcm);
  put16(quint16(channels));
  put32(wav.Rate);
  put32(wav.Rate * quint32(channels) * 2);
  put16(quint16(channels * 2));
  put16(16);
  tag("data");
  put32(quint32(dataBytes));
  const int width = wav.Bits / 8;
  const char* in = file.constData() + wav.DataOffset;
  for (qint64 f = 0; f < frames; ++f, in += wav.BlockAlign)
    for (int c = 0; c < channels; ++c) put16(quint16(Sample16(in + qsizetype(c) * width, wav.Format, wav.Bits)));
  return out;
}
