// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <QStringDecoder>
#include <vector>

#include "testutil.h"

namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

}  // namespace

TEST(Gbk, RoundTripAndLength) {
  // Each row: text, its GBK bytes in hex.
  const struct {
    const char* text;
    const char* hex;
  } kCases[] = {
      {"", ""}, {"abc", "616263"}, {"备忘录", "b1b8cdfcc2bc"}, {"信息 OK", "d0c5cfa2204f4b"}, {"A\r\nB", "410d0a42"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QByteArray(c.hex), ToGbk(U(c.text)).toHex());
    EXPECT_EQ(U(c.text), FromGbk(QByteArray::fromHex(c.hex)));
    EXPECT_EQ(int(std::strlen(c.hex) / 2), GbkLength(U(c.text)));
  }
}

TEST(Gbk, CharactersGbkCannotHoldAreDropped) {
  // Each row: text, whether GBK holds all of it, what GbkOnly keeps, what
  // GbkLacking names.
  const struct {
    const char* text;
    bool all;
    const char* kept;
    const char* lacking;
  } kCases[] = {
      {"备忘录", true, "备忘录", ""},
      {"a?b", true, "a?b", ""},
      // The encoder writes '?' for an emoji without an error a caller could trust.
      {"起床😀了", false, "起床了", "😀"},
      {"😀😀", false, "", "😀"},
      {"x🎉y", false, "xy", "🎉"},
      {"한국", false, "", "한국"},
      {"⏰起床𝄞⏰", false, "起床", "⏰𝄞"},
      {"·α①…￥é", true, "·α①…￥é", ""},
      {"✓完成", false, "完成", "✓"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.all, GbkCanEncode(U(c.text)));
    const QString kept = GbkOnly(U(c.text));
    EXPECT_EQ(U(c.kept), kept);
    EXPECT_TRUE(GbkCanEncode(kept));
    const QString lacking = GbkLacking(U(c.text));
    EXPECT_EQ(U(c.lacking), lacking);
    // Each named character on its own is one GBK lacks.
    for (const QChar ch : lacking) {
      if (!ch.isSurrogate()) {
        EXPECT_FALSE(GbkCanEncode(QString(ch)));
      }
    }
  }
}

TEST(Gbk, LoneSurrogateIsDropped) {
  QString text = QStringLiteral("ab");
  text.insert(1, QChar(0xD83D));
  EXPECT_FALSE(GbkCanEncode(text));
  EXPECT_EQ(QStringLiteral("ab"), GbkOnly(text));
}

TEST(Gbk, LeftNeverSplitsADoubleByteCharacter) {
  // Each row: text, byte limit, the start that fits.
  const struct {
    const char* text;
    int max;
    const char* want;
  } kCases[] = {
      {"备忘录", 6, "备忘录"}, {"备忘录", 5, "备忘"}, {"备忘录", 4, "备忘"}, {"备忘录", 1, ""}, {"a备忘", 2, "a"},
      {"a备忘", 3, "a备"},     {"abc", 2, "ab"},      {"abc", 0, ""},        {"abc", -1, ""},   {"", 5, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.max));
    EXPECT_EQ(U(c.want), GbkLeft(U(c.text), c.max));
  }
}

TEST(Gbk, LeftBytesNeverEndsInHalfACharacter) {
  // Each row: GBK bytes in hex, byte limit, the bytes kept.
  const struct {
    const char* hex;
    int max;
    const char* want;
  } kCases[] = {
      {"b1b8cdfcc2bc", 6, "b1b8cdfcc2bc"},
      {"b1b8cdfcc2bc", 5, "b1b8cdfc"},
      {"61b1b8", 2, "61"},
      {"61b1b8", 3, "61b1b8"},
      {"61b1b8", 100, "61b1b8"},
      // A lead byte at the very end has lost its second byte.
      {"6162b1", 3, "6162"},
      // 0x80 and 0xff are no lead bytes.
      {"80ff61", 2, "80ff"},
      {"6162", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.hex) + " / " + std::to_string(c.max));
    EXPECT_EQ(QByteArray(c.want), GbkLeftBytes(QByteArray::fromHex(c.hex), c.max).toHex());
  }
}

TEST(Gbk, OneTextLeavesNothingForTheNext) {
  // The converters are kept from one call to the next: a text GBK cannot
  // hold, or bytes cut inside a character, must not colour the next text.
  EXPECT_FALSE(GbkCanEncode(U("😀")));
  EXPECT_TRUE(GbkCanEncode(U("备忘录")));
  EXPECT_EQ(QByteArray("b1b8cdfcc2bc"), ToGbk(U("备忘录")).toHex());
  EXPECT_EQ(U("a"), FromGbk(QByteArray::fromHex("61b1")));
  EXPECT_EQ(U("备忘录"), FromGbk(QByteArray::fromHex("b1b8cdfcc2bc")));
  EXPECT_EQ(U("a"), GbkOnly(U("a😀")));
  EXPECT_EQ(U("备"), GbkLeft(U("备忘录"), 3));
}

TEST(Gbk, TheTableDecodesAsTheConverterDoes) {
  // The oracle: Qt's converter itself, with nothing kept from one text to the next.
  QStringDecoder oracle("GBK", QStringConverter::Flag::Stateless);
  auto expected = [&oracle](const QByteArray& bytes) {
    oracle.resetState();
    return QString(oracle.decode(bytes));
  };
  int quick = 0;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 0x00; trail <= 0xFF; ++trail) {
      const QByteArray pair{char(lead), char(trail)};
      SCOPED_TRACE(pair.toHex().toStdString());
      ASSERT_EQ(expected(pair), FromGbk(pair));
      char16_t out[2];
      const bool wide = GbkDecodeQuick(pair, out) >= 0;
      if (wide) ++quick;
      // The UTF-8 table takes the same pairs, each as the converter's text in UTF-8.
      char bytes[6];
      const qsizetype n = GbkDecodeQuickUtf8(pair, bytes);
      ASSERT_EQ(wide, n >= 0);
      if (n >= 0) {
        ASSERT_EQ(expected(pair).toUtf8(), QByteArray(bytes, n));
      }
    }
  }
  // Nearly every character GBK has goes through the table.
  EXPECT_GT(quick, 21000);
  // Each row: GBK bytes in hex, whether the table decodes them alone.
  const struct {
    const char* hex;
    bool quick;
  } kCases[] = {
      {"", true},
      {"61620063", true},                // ASCII and a zero
      {"b1b8cdfcc2bc200d0a41", true},    // 备忘录, CR LF
      {"6162b1", false},                 // a lead byte cut off at the end
      {"b12061", false},                 // a lead byte before a space
      {"80", false},                     // no lead byte
      {"ff61", false},                   // nor is 0xff
      {"a1a1a1a1a1a1a1a1", true},        // ideographic spaces
      {"d6d0cec4d7d6b7fb61fe40", true},  // 中文字符 a, and a pair at the end of the range
      // Eight bytes and more of ASCII around pairs, at every offset from the eight-byte steps.
      {"3031323334353637383930313233343536373839303132333435363738393031", true},
      {"30313233343536d6d03738", true},
      {"3031323334353637d6d038", true},
      {"303132333435363738d6d0", true},
      {"d6d03031323334353637383930", true},
      {"d6d0cec4d7d6b7fbd6d0cec4d7d6b7fbd6d0cec4d7d6b7fbd6d0cec4d7d6b7fb", true},
      {"d6d0cec4d7d63031323334", true},             // fewer than eight of ASCII at the end
      {"d6d0cec4d7d6b7fb30", true},
      {"3031323334353637383930", true},
      {"d6d0cec4d7d63031b1", false},                // a lead byte cut off among them
      {"303132333435363738393031323334d6", false},  // a lead byte cut off after fifteen of ASCII
      {"3031323334353637383930313233343580", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.hex);
    const QByteArray bytes = QByteArray::fromHex(c.hex);
    EXPECT_EQ(expected(bytes), FromGbk(bytes));
    std::vector<char16_t> out(size_t(bytes.size()) + 1);
    const qsizetype n = GbkDecodeQuick(bytes, out.data());
    EXPECT_EQ(c.quick, n >= 0);
    if (n >= 0) {
      EXPECT_EQ(expected(bytes), QString::fromUtf16(out.data(), n));
    }
    std::vector<char> utf8(3 * size_t(bytes.size()) + 1);
    const qsizetype m = GbkDecodeQuickUtf8(bytes, utf8.data());
    EXPECT_EQ(c.quick, m >= 0);
    if (m >= 0) {
      EXPECT_EQ(expected(bytes).toUtf8(), QByteArray(utf8.data(), m));
    }
  }
}
