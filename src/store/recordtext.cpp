// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordtext.h"

#include <algorithm>

#include "platform/gbk.h"

int ContentLength(const QString& text) {
  // The record stores each line break as CR LF, so every "\n" costs one byte more than its own.
  return GbkLength(text) + int(text.count(QLatin1Char('\n')));
}

int TitleLength(const QString& text) {
  return GbkLength(text);
}

namespace {

// The cut is made in the stored form. A CR left alone at the end is dropped, so a line break is
// kept whole or not at all. For example, "ab\nc" with 3 bytes becomes "ab\r\nc", is cut to "ab\r"
// and ends as "ab".
QString ContentLeft(const QString& text, int maxBytes) {
  QString crlf = text;
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  QString cut = GbkLeft(crlf, maxBytes);
  if (cut.endsWith(QLatin1Char('\r'))) cut.chop(1);
  return cut.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

TTextFit FitTitle(const QString& text) {
  TTextFit fit{GbkOnly(text), false};
  // GbkOnly only removes characters, so any change in length means some were dropped.
  fit.Dropped = fit.Text.size() != text.size();
  if (GbkLength(fit.Text) > kMaxTitleBytes) fit.Text = GbkLeft(fit.Text, kMaxTitleBytes);
  return fit;
}

TTextFit FitContent(const QString& text) {
  TTextFit fit{GbkOnly(text), false};
  fit.Dropped = fit.Text.size() != text.size();
  if (ContentLength(fit.Text) > kMaxContentBytes) fit.Text = ContentLeft(fit.Text, kMaxContentBytes);
  return fit;
}

namespace {

TEditFit FitEdit(const QString& before, const QString& after, int cursor, int limit, int (*length)(const QString&),
                 TTextFit (*fitWhole)(const QString&), QString (*left)(const QString&, int)) {
  // head is the length of the prefix before and after share. tail is the shared suffix, capped at
  // shorter - head so that the two never overlap. The inserted text is whatever after holds
  // between them.
  qsizetype head = 0;
  const qsizetype shorter = std::min(before.size(), after.size());
  while (head < shorter && before.at(head) == after.at(head)) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) ++tail;
  const QString kept = after.left(head) + after.right(tail);
  const QString inserted = GbkOnly(after.mid(head, after.size() - head - tail));
  const bool dropped = inserted.size() != after.size() - head - tail;
  // Example: before "abc", after "abXYc", limit 4. Then head is 2, tail is 1, inserted is "XY" and
  // room is 1. Only "X" fits, so the result is "abXc" with the cursor at 3 and Cut set.
  const int room = limit - length(kept);
  if (room < 0) {
    // Over the limit without the edit (a text set whole): the old rule.
    const TTextFit whole = fitWhole(after);
    return {whole.Text, FitCursor(after, cursor, whole.Text), whole.Text != GbkOnly(after), whole.Dropped};
  }
  const QString fits = length(inserted) <= room ? inserted : left(inserted, room);
  // Nothing was dropped or cut, so the caller's text and cursor stand as they are.
  if (!dropped && fits.size() == inserted.size()) return {after, cursor, false, false};
  return {after.left(head) + fits + after.right(tail), int(head + fits.size()), fits.size() != inserted.size(),
          dropped};
}

}  // namespace

TEditFit FitTitleEdit(const QString& before, const QString& after, int cursor) {
  return FitEdit(before, after, cursor, kMaxTitleBytes, TitleLength, FitTitle, GbkLeft);
}

TEditFit FitContentEdit(const QString& before, const QString& after, int cursor) {
  return FitEdit(before, after, cursor, kMaxContentBytes, ContentLength, FitContent, ContentLeft);
}

int FitCursor(const QString& text, int cursor, const QString& fitted) {
  // The cursor moves back by the characters before it that GbkOnly removes, and it never goes past
  // the end of the fitted text.
  return std::min(int(GbkOnly(text.left(cursor)).size()), int(fitted.size()));
}

QByteArray TitleBytes(const QString& text) {
  return ToGbk(text);
}

QByteArray ContentBytes(const QString& text) {
  // The copy is needed because replace changes the string in place; ContentText undoes the CR LF
  // on the way back.
  QString crlf = text;
  return ToGbk(crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

QString ContentText(QByteArrayView bytes) {
  return FromGbk(bytes.toByteArray()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QString LackingNamed(const QString& text) {
  constexpr int kNamedAtMost = 5;
  const QString lacking = GbkLacking(text);
  QString named;
  int count = 0;
  // A surrogate pair is named as one character. The "…" is added only when a sixth character is
  // still left after five are named.
  for (qsizetype i = 0; i < lacking.size(); ++count) {
    if (count == kNamedAtMost) return named + QChar(u'…');
    const qsizetype n = lacking.at(i).isHighSurrogate() && i + 1 < lacking.size() ? 2 : 1;
    named += QChar(u'「') + QStringView(lacking).mid(i, n) + QChar(u'」');
    i += n;
  }
  return named;
}
