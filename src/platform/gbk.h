// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's ANSI strings on code page 936. Records and
// the archive hold GBK bytes and stay QByteArrays below the windows (their
// lengths are counted in bytes); they become QStrings only at a widget,
// through Qt's GBK converter.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

QByteArray ToGbk(const QString& text);
QString FromGbk(const QByteArray& bytes);
// FromGbk's text of the bytes written at out, which has room for
// bytes.size() characters, without a converter: the count of characters, or
// -1 (out then holds nothing of use) when a byte needs the converter (0x80,
// 0xFF, a pair cut short or one GBK does not map). For the many short texts
// of a list.
qsizetype GbkDecodeQuick(QByteArrayView bytes, char16_t* out);
// The same text as UTF-8 bytes, for output that goes out as bytes: out has
// room for 3 * bytes.size() (bytes beyond the count may be written over);
// the count of bytes written, or -1 as above.
qsizetype GbkDecodeQuickUtf8(QByteArrayView bytes, char* out);
// Length of the text in GBK bytes, a double-byte character counting two.
int GbkLength(const QString& text);
// True when every character of the text has a GBK form.
bool GbkCanEncode(const QString& text);
// The text without the characters that GBK cannot hold.
QString GbkOnly(const QString& text);
// The characters of the text that GBK cannot hold, each once, in the order
// they first come: "⏰𝄞" of "⏰起床𝄞⏰". For a message that names them.
QString GbkLacking(const QString& text);
// The longest start of the text whose GBK form has at most maxBytes bytes;
// never cuts a double-byte character in two.
QString GbkLeft(const QString& text, int maxBytes);
// Same on bytes: at most maxBytes, never ending in half a character.
QByteArray GbkLeftBytes(const QByteArray& bytes, int maxBytes);
