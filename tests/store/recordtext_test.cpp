// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordtext.h"

#include <gtest/gtest.h>

#include "platform/gbk.h"
#include "testutil.h"

namespace {

QString Repeat(const char* piece, int times) {
  return QString::fromUtf8(piece).repeated(times);
}

TEST(RecordText, TitlesAreCutToWholeCharactersWithin31GbkBytes) {
  // Each row: the text typed, what the field keeps.
  const struct {
    QString text, want;
  } kCases[] = {
      {Repeat("a", 31), Repeat("a", 31)},
      {Repeat("a", 40), Repeat("a", 31)},
      // 15 ideographs are 30 bytes; the 16th would need 32.
      {Repeat("提", 20), Repeat("提", 15)},
      {QStringLiteral("a") + Repeat("提", 20), QStringLiteral("a") + Repeat("提", 15)},
  };
  for (const auto& c : kCases) {
    const TTextFit fit = FitTitle(c.text);
    EXPECT_EQ(c.want, fit.Text);
    EXPECT_LE(GbkLength(fit.Text), kMaxTitleBytes);
    EXPECT_FALSE(fit.Dropped);
  }
}

TEST(RecordText, ContentCountsALineBreakAsCrLfAndNeverKeepsHalfOfOne) {
  // 254 bytes of text and a line break would need 256: the break goes.
  const QString almost = Repeat("x", 254);
  EXPECT_EQ(almost, FitContent(almost + QStringLiteral("\ny")).Text);
  // 253 bytes, a break (2) fits exactly; what follows does not.
  const QString fits = Repeat("x", 253) + QStringLiteral("\n");
  EXPECT_EQ(fits, FitContent(fits + QStringLiteral("y")).Text);
  // Four lines of "ab" are 8 + 3 * 2 bytes: kept whole.
  const QString lines = QStringLiteral("ab\nab\nab\nab");
  EXPECT_EQ(lines, FitContent(lines).Text);
  EXPECT_EQ(Repeat("提", 127), FitContent(Repeat("提", 130)).Text);
}

TEST(RecordText, CharactersGbkCannotHoldAreDroppedAndSaidSo) {
  const TTextFit title = FitTitle(QStringLiteral("会议😀准备"));
  EXPECT_EQ(QString("会议准备"), title.Text);
  EXPECT_TRUE(title.Dropped);
  const TTextFit content = FitContent(QStringLiteral("第一行\n😀第二行"));
  EXPECT_EQ(QString("第一行\n第二行"), content.Text);
  EXPECT_TRUE(content.Dropped);
  // The cursor stays behind what was typed before it, as far as that was kept.
  EXPECT_EQ(2, FitCursor(QStringLiteral("会议😀准备"), 4, title.Text));
  EXPECT_EQ(4, FitCursor(QStringLiteral("会议😀准备"), 6, title.Text));
}

TEST(RecordText, TheCharactersGbkCannotHoldAreNamedForAMessage) {
  // Each row: the text, how a message names what GBK cannot hold in it.
  const struct {
    const char* text;
    const char* named;
  } kCases[] = {
      {"起床", ""},
      {"⏰起床", "「⏰」"},
      // A character beyond the first plane is named whole, and each only once.
      {"𝄞乐谱𝄞⏰", "「𝄞」「⏰」"},
      {"한국어", "「한」「국」「어」"},
      {"·α①…￥", ""},
      {"1😀2🎉3⏰4✓5𝄞6한7", "「😀」「🎉」「⏰」「✓」「𝄞」…"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(QString::fromUtf8(c.named), LackingNamed(QString::fromUtf8(c.text)));
  }
}

TEST(RecordText, ContentLineBreaksAreCrLfInTheRecordAndBackInTheEditor) {
  const QByteArray bytes = ContentBytes(QStringLiteral("第一行\n第二行"));
  EXPECT_EQ(Gbk(QStringLiteral("第一行")) + "\r\n" + Gbk(QStringLiteral("第二行")), bytes);
  EXPECT_EQ(QString("第一行\n第二行"), ContentText(bytes));
  EXPECT_EQ(Gbk(QStringLiteral("标题")), TitleBytes(QStringLiteral("标题")));
}

TEST(RecordText, AnEditBeyondTheLimitIsRefusedWhereItWasMadeNotAtTheEnd) {
  const QString full = Repeat("满", 15);  // 30 bytes, room for one more
  // Each row: text before, text after the edit, cursor after it, what stays, cursor, cut.
  const struct {
    QString before, after;
    int cursor;
    QString want;
    int wantCursor;
    bool cut;
  } kCases[] = {
      {QString(), QStringLiteral("ab"), 2, QStringLiteral("ab"), 2, false},
      {full, full.left(3) + QStringLiteral("插") + full.mid(3), 4, full, 3, true},
      {full, full.left(3) + QStringLiteral("a") + full.mid(3), 4, full.left(3) + QStringLiteral("a") + full.mid(3), 4,
       false},
      {Repeat("一", 10), Repeat("一", 2) + Repeat("甲", 7) + Repeat("一", 8), 9,
       Repeat("一", 2) + Repeat("甲", 5) + Repeat("一", 8), 7, true},
      // Replacing a selection counts only what replaces it.
      {full, full.left(14) + QStringLiteral("尾"), 15, full.left(14) + QStringLiteral("尾"), 15, false},
      // Already over the limit without the edit: fitted whole, as before.
      {Repeat("提", 20), Repeat("提", 21), 21, Repeat("提", 15), 15, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.after.toStdString());
    const TEditFit fit = FitTitleEdit(c.before, c.after, c.cursor);
    EXPECT_EQ(c.want, fit.Text);
    EXPECT_EQ(c.wantCursor, fit.Cursor);
    EXPECT_EQ(c.cut, fit.Cut);
    EXPECT_LE(TitleLength(fit.Text), kMaxTitleBytes);
  }
  // The content counts a line break as CR LF: the break that would cross 255 goes whole.
  const QString content = Repeat("文", 126) + QStringLiteral("ab");  // 254 bytes
  const TEditFit fit = FitContentEdit(content, content.left(126) + QStringLiteral("\n") + content.mid(126), 127);
  EXPECT_EQ(content, fit.Text);
  EXPECT_TRUE(fit.Cut);
  EXPECT_EQ(256, ContentLength(content + QStringLiteral("\n")));
}

}  // namespace
