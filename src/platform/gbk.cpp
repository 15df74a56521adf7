// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Opening a converter costs many times what converting a title does, so each
// thread keeps one of each. A stateless one carries nothing from one text to
// the next; its state is reset all the same before every use.
QStringEncoder& Encoder() {
  thread_local QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
  encoder.resetState();
  return encoder;
}
QStringDecoder& Decoder() {
  thread_local QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
  decoder.resetState();
  return decoder;
}

// One code point: a surrogate pair is taken whole, so an emoji is kept or
// dropped as one.
qsizetype CodePointLength(const QString& text, qsizetype at) {
  if (text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) return 2;
  return 1;
}

// The encoder puts '?' for what it cannot map and the decoder U+FFFD, so a
// character counts as GBK only when it comes back unchanged. (The converters'
// error flags cannot tell: a kept ICU converter never clears them.)
bool RoundTrips(QStringView piece) {
  const QByteArray bytes = Encoder().encode(piece);
  const QString back = Decoder().decode(bytes);
  return back == piece;
}

}  // namespace

QByteArray ToGbk(const QString& text) {
  return Encoder().encode(text);
}

QString FromGbk(const QByteArray& bytes) {
  return Decoder().decode(bytes);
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
  while (end < text.size()) {
    const qsizetype n = CodePointLength(text, end);
    const qsizetype width = QByteArray(Encoder().encode(QStringView(text).mid(end, n))).size();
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
