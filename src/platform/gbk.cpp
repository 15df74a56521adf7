// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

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

// GBK's double-byte characters: a lead byte 0x81..0xFE and a trail byte
// 0x40..0xFE (0x7F is none).
constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE, kFirstTrail = 0x40, kLastTrail = 0xFE;
using TGbkRow = std::array<char16_t, kLastTrail - kFirstTrail + 1>;

// The converter's own decoding of every double-byte character, learnt from
// it one lead byte's row at a time, when a text first uses that row: the
// converter takes microseconds for the shortest text, the table nanoseconds,
// and a list of a hundred thousand reminders decodes as many titles. 0 marks
// a pair the table leaves to the converter.
class TGbkTable {
 public:
  // The row of a byte with the second bytes from kFirstTrail on; null for a
  // byte that leads no pair.
  const char16_t* Row(unsigned lead) {
    const char16_t* known = FKnown[lead];
    return known ? known : FirstUse(lead);
  }
  // The same row as UTF-8: each entry the bytes in its low three bytes, in
  // order, and their count in the high byte (0: left to the converter).
  const uint32_t* Utf8Row(unsigned lead) {
    const uint32_t* known = FKnownUtf8[lead];
    return known ? known : FirstUtf8Use(lead);
  }

 private:
  Q_NEVER_INLINE const uint32_t* FirstUtf8Use(unsigned lead) {
    const char16_t* const row = Row(lead);
    if (!row) return nullptr;
    auto& bytes = FUtf8Rows[lead - kFirstLead];
    bytes = std::make_unique<TUtf8Row>();
    for (size_t i = 0; i < bytes->size(); ++i) {
      // The table holds no surrogates: one to three bytes.
      const uint32_t c = row[i];
      uint32_t& entry = (*bytes)[i];
      if (c == 0)
        entry = 0;
      else if (c < 0x80)
        entry = c | 1U << 24;
      else if (c < 0x800)
        entry = (0xC0 | c >> 6) | (0x80 | (c & 0x3F)) << 8 | 2U << 24;
      else
        entry = (0xE0 | c >> 12) | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16 | 3U << 24;
    }
    return FKnownUtf8[lead] = bytes->data();
  }

  // Out of the way of the loops that look rows up.
  Q_NEVER_INLINE const char16_t* FirstUse(unsigned lead) {
    if (lead < kFirstLead || lead > kLastLead) return nullptr;
    FRows[lead - kFirstLead] = Learn(lead);
    return FKnown[lead] = FRows[lead - kFirstLead]->data();
  }

  static std::unique_ptr<TGbkRow> Learn(unsigned lead) {
    auto row = std::make_unique<TGbkRow>();
    row->fill(0);
    // Each pair on a line of its own: whatever the converter makes of one
    // pair, the line breaks keep the next in step.
    QByteArray pairs;
    pairs.reserve(qsizetype(row->size()) * 3);
    for (unsigned trail = kFirstTrail; trail <= kLastTrail; ++trail)
      pairs.append(char(lead)).append(char(trail)).append('\n');
    const QString lines = Decoder().decode(pairs);
    if (lines.count(QLatin1Char('\n')) != qsizetype(row->size())) return row;
    qsizetype at = 0;
    for (char16_t& entry : *row) {
      const qsizetype end = lines.indexOf(QLatin1Char('\n'), at);
      const char16_t c = lines.at(at).unicode();
      if (end == at + 1 && c != 0 && c != 0xFFFD && c != 0x1A && !QChar::isSurrogate(c)) entry = c;
      at = end + 1;
    }
    return row;
  }

  using TUtf8Row = std::array<uint32_t, kLastTrail - kFirstTrail + 1>;
  std::array<const char16_t*, 256> FKnown{};
  std::array<std::unique_ptr<TGbkRow>, kLastLead - kFirstLead + 1> FRows;
  std::array<const uint32_t*, 256> FKnownUtf8{};
  std::array<std::unique_ptr<TUtf8Row>, kLastLead - kFirstLead + 1> FUtf8Rows;
};

Q_NEVER_INLINE TGbkTable& Table() {
  thread_local TGbkTable table;
  return table;
}

}  // namespace

qsizetype GbkDecodeQuick(QByteArrayView bytes, char16_t* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = in + bytes.size();
  char16_t* const start = out;
  TGbkTable* table = nullptr;
  while (in != end) {
    const unsigned byte = *in++;
    if (byte < 0x80) {
      *out++ = char16_t(byte);
      continue;
    }
    if (!table) table = &Table();
    const char16_t* const row = table->Row(byte);
    // A byte that leads no pair, the last byte, or a second byte out of range.
    if (!row || in == end || unsigned(*in - kFirstTrail) > kLastTrail - kFirstTrail) return -1;
    const char16_t c = row[*in++ - kFirstTrail];
    if (c == 0) return -1;
    *out++ = c;
  }
  return out - start;
}

qsizetype GbkDecodeQuickUtf8(QByteArrayView bytes, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
  const unsigned char* const end = in + bytes.size();
  char* const start = out;
  TGbkTable* table = nullptr;
  while (in != end) {
    // ASCII is the same bytes: eight at a time while there are eight, and
    // fewer at the end through the text's last eight, shifted so that those
    // left come first (the bytes before them are not looked at again).
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    if (end - in >= 8) {
      uint64_t eight;
      std::memcpy(&eight, in, sizeof eight);
      if ((eight & kHigh) == 0) {
        std::memcpy(out, &eight, sizeof eight);
        in += 8;
        out += 8;
        continue;
      }
    } else if (bytes.size() >= 8) {
      const auto left = unsigned(end - in);
      uint64_t last;
      std::memcpy(&last, end - 8, sizeof last);
      last >>= 8 * (8 - left);
      if ((last & kHigh) == 0) {
        // Eight bytes stored, the rest of them written over later or cut off.
        std::memcpy(out, &last, sizeof last);
        out += left;
        break;
      }
    }
    const unsigned byte = *in++;
    if (byte < 0x80) {
      *out++ = char(byte);
      continue;
    }
    if (!table) table = &Table();
    // Pairs one after another while the next byte leads one.
    for (unsigned lead = byte;;) {
      const uint32_t* const row = table->Utf8Row(lead);
      if (!row || in == end || unsigned(*in - kFirstTrail) > kLastTrail - kFirstTrail) return -1;
      const uint32_t entry = row[*in++ - kFirstTrail];
      if (entry == 0) return -1;
      // Four bytes stored, as many kept as the entry has (the low byte first):
      // a pair's two bytes of input leave room for them.
      std::memcpy(out, &entry, 4);
      out += entry >> 24;
      if (in == end || *in < 0x80) break;
      lead = *in++;
    }
  }
  return out - start;
}

QByteArray ToGbk(const QString& text) {
  return Encoder().encode(text);
}

QString FromGbk(const QByteArray& bytes) {
  QString text(bytes.size(), Qt::Uninitialized);
  const qsizetype quick = GbkDecodeQuick(bytes, reinterpret_cast<char16_t*>(text.data()));
  if (quick < 0) return Decoder().decode(bytes);
  text.truncate(quick);
  return text;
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

QString GbkLacking(const QString& text) {
  QString lacking;
  if (RoundTrips(text)) return lacking;
  for (qsizetype i = 0; i < text.size();) {
    const qsizetype n = CodePointLength(text, i);
    const QStringView piece = QStringView(text).mid(i, n);
    if (!RoundTrips(piece) && !lacking.contains(piece)) lacking.append(piece);
    i += n;
  }
  return lacking;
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
