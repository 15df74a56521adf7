// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The side files this program writes (the rules, the sync's state) are JSON
// of a few fixed shapes, and some are long: for ten thousand entries
// QJsonDocument cost more than all the rest of the work. TJsonScanner reads
// such a file straight from its bytes, one token at a time; each call takes
// what it names or answers false, and the caller then leaves the whole file
// to QJsonDocument, which reads every other shape as it always has.

#include <QByteArrayView>
#include <cstdint>
#include <cstring>
#include <string>

class TJsonScanner {
 public:
  // Strings whose views point into the bytes (kept by the caller after the
  // scan), or strings whose only escapes, \" \\ and \/, are undone into a
  // buffer of the scanner's own.
  enum class TEscapes { Refused, Undone };

  explicit TJsonScanner(QByteArrayView bytes, TEscapes escapes = TEscapes::Refused)
      : FAt(bytes.data()), FEnd(bytes.data() + bytes.size()), FEscapes(escapes) {}

  // The character c after any white space.
  bool Skip(char c) {
    SkipSpace();
    if (FAt == FEnd || *FAt != c) return false;
    ++FAt;
    return true;
  }
  // A string of printable ASCII. With escapes undone, the view is valid
  // until the next string; else it points into the bytes. (Here, as the
  // number below, for the long files' sake: called for every field.)
  bool String(QByteArrayView& out) {
    if (!Skip('"')) return false;
    const char* const start = FAt;
    const auto* quote = static_cast<const char*>(std::memchr(start, '"', size_t(FEnd - start)));
    if (!quote) return false;
    if (!Plain(start, quote)) return FEscapes == TEscapes::Undone && Undo(out);
    out = QByteArrayView(start, quote - start);
    FAt = quote + 1;
    return true;
  }
  // A whole number of at most nine digits, without sign, leading zero,
  // fraction or exponent: more, or a fraction, is the general reading's.
  bool Number(int32_t& out) {
    SkipSpace();
    const char* const start = FAt;
    int32_t value = 0;
    while (FAt != FEnd && *FAt >= '0' && *FAt <= '9' && FAt - start < 9) value = value * 10 + (*FAt++ - '0');
    const qsizetype digits = FAt - start;
    if (digits == 0 || (digits > 1 && *start == '0') ||
        (FAt != FEnd && ((*FAt >= '0' && *FAt <= '9') || *FAt == '.' || *FAt == 'e' || *FAt == 'E')))
      return false;
    out = value;
    return true;
  }
  bool Bool(bool& out);
  // Nothing but white space left.
  bool AtEnd() {
    SkipSpace();
    return FAt == FEnd;
  }

 private:
  void SkipSpace() {
    for (;;) {
      // Indentation eight spaces at a time.
      uint64_t eight = 0;
      if (FEnd - FAt >= 8) std::memcpy(&eight, FAt, 8);
      if (eight == 0x2020202020202020ULL)
        FAt += 8;
      else if (FAt != FEnd && (*FAt == ' ' || *FAt == '\n' || *FAt == '\r' || *FAt == '\t'))
        ++FAt;
      else
        return;
    }
  }

  // Printable ASCII without a backslash: eight bytes at a time (a byte below
  // 0x20, from 0x7f on, or a backslash marks its top bit), the rest without
  // a branch per character.
  static bool Plain(const char* c, const char* const end) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
    uint64_t marked = 0;
    for (; end - c >= 8; c += 8) {
      uint64_t eight = 0;
      std::memcpy(&eight, c, sizeof eight);
      const uint64_t backslash = eight ^ (kOnes * '\\');
      marked |= ((eight - kOnes * 0x20) & ~eight) | eight | (eight + kOnes) | ((backslash - kOnes) & ~backslash);
    }
    bool plain = (marked & kHigh) == 0;
    for (; c != end; ++c) plain &= *c >= 0x20 && *c <= 0x7e && *c != '\\';
    return plain;
  }
  // The string that starts at FAt, its escapes undone into FUndone.
  bool Undo(QByteArrayView& out);

  const char* FAt;
  const char* const FEnd;
  const TEscapes FEscapes;
  std::string FUndone;
};
