// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A record's title and content as the editor holds them. The record keeps
// GBK bytes: at most 31 of title and 255 of content, a line break in the
// content being the two bytes CR LF. The editor holds a line break as "\n",
// so "a\nb" counts four bytes. A text is cut at its last whole character, and
// characters that GBK cannot hold (emoji) are dropped, since they would be
// saved as "?".

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

constexpr int kMaxTitleBytes = 31;
constexpr int kMaxContentBytes = 255;

// What a field may keep of what the user typed or pasted.
struct TTextFit {
  QString Text;
  bool Dropped = false;  // characters GBK cannot hold were left out
};

TTextFit FitTitle(const QString& text);
TTextFit FitContent(const QString& text);
// Where the cursor goes after a fit: behind what the user had before it, as
// far as that was kept.
int FitCursor(const QString& text, int cursor, const QString& fitted);

// What a field keeps of an edit that turned before into after. The text the
// edit put in (what after holds between the parts it shares with before) is
// cut at its last whole character that fits beside the rest, so the limit
// refuses input at the cursor and never eats the end of the field. A field
// already over the limit before the edit is fitted whole (FitTitle,
// FitContent).
struct TEditFit {
  QString Text;
  int Cursor = 0;        // behind what was kept of the edit's text
  bool Cut = false;      // the edit's text did not fit whole
  bool Dropped = false;  // characters GBK cannot hold were left out
};
TEditFit FitTitleEdit(const QString& before, const QString& after, int cursor);
TEditFit FitContentEdit(const QString& before, const QString& after, int cursor);
// The bytes a field's text takes in the record, a content's line breaks two each.
int TitleLength(const QString& text);
int ContentLength(const QString& text);

// The characters of the text that GBK cannot hold, each in corner brackets
// for a message: "「⏰」「𝄞」"; the first five, then "…".
QString LackingNamed(const QString& text);

// The editor's texts as the record's bytes, and back.
QByteArray TitleBytes(const QString& text);
QByteArray ContentBytes(const QString& text);
QString ContentText(QByteArrayView bytes);
