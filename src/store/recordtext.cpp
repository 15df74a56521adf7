// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/recordtext.h"

#include <algorithm>

#include "platform/gbk.h"

namespace {

int ContentLength(const QString& text) {
  return GbkLength(text) + int(text.count(QLatin1Char('\n')));
}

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

int FitCursor(const QString& text, int cursor, const QString& fitted) {
  return std::min(int(GbkOnly(text.left(cursor)).size()), int(fitted.size()));
}

QByteArray TitleBytes(const QString& text) {
  return ToGbk(text);
}

QByteArray ContentBytes(const QString& text) {
  QString crlf = text;
  return ToGbk(crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
}

QString ContentText(QByteArrayView bytes) {
  return FromGbk(bytes.toByteArray()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
