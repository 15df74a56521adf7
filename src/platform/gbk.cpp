// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

QStringEncoder Encoder() {
  return QStringEncoder("GBK", QStringConverter::Flag::Stateless);
}
QStringDecoder Decoder() {
  return QStringDecoder("GBK", QStringConverter::Flag::Stateless);
}

// One code point: a surrogate pair is taken whole, so an emoji is kept or
// dropped as one.
qsizetype CodePointLength(const QString& text, qsizetype at) {
  if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) return 2;
  return 1;
}

// The encoder puts '?' for what it cannot map, so a character counts as GBK
// only when it comes back unchanged.
bool RoundTrips(QStringView piece) {
  auto encoder = Encoder();
  auto decoder = Decoder();
  const QByteArray bytes = encoder.encode(piece);
  if (encoder.hasError()) return false;
  const QString back = decoder.decode(bytes);
  return !decoder.hasError() && back == piece;
}

}  // namespace

QByteArray ToGbk(const QString& text) {
  auto encoder = Encoder();
  return encoder.encode(text);
}

QString FromGbk(const QByteArray& bytes) {
  auto decoder = Decoder();
  return decoder.decode(bytes);
}

int GbkLength(const QString& text) {
  return int(ToGbk(text).size());
}

bool GbkCanEncode(const QString& text) {
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = CodePointLength(text, i);
    if (!RoundTrips(QStringView(text).mid(i, n))) return false;
    i += n;
  }
  return true;
}

QString GbkOnly(const QString& text) {
  if (RoundTrips(text)) return text;
  QString kept;
  kept.reserve(text.size());
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = CodePointLength(text, i);
    const QStringView piece = QStringView(text).mid(i, n);
    if (RoundTrips(piece)) kept.append(piece);
    i += n;
  }
  return kept;
}

QString GbkLeft(const QString& text, int maxBytes) {
  qsizetype used = 0;
  qsizetype end = 0;
  auto encoder = Encoder();
  while (end < text.size()) {
    const qsizetype n = CodePointLength(text, end);
    const qsizetype width = QByteArray(encoder.encode(QStringView(text).mid(end, n))).size();
    if (used + width > maxBytes) break;
    used += width;
    end += n;
  }
  return text.left(end);
}

QByteArray GbkLeftBytes(const QByteArray& bytes, int maxBytes) {
  const qsizetype limit = qMin<qsizetype>(qMax(maxBytes, 0), bytes.size());
  qsizetype end = 0;
  while (end < limit) {
    const auto lead = static_cast<unsigned char>(bytes.at(end));
    const qsizetype width = (lead >= 0x81 && lead <= 0xFE) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return bytes.left(end);
}
