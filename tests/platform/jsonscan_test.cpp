// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/jsonscan.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// Picks which scanner method a case row calls.
enum class TKind { String, Number, Bool };

// What QJsonDocument makes of the text as one value.
QJsonValue DocumentValue(const QByteArray& text) {
  QJsonParseError error{};
  // Wrapping the text in brackets lets a bare scalar such as 1440 or "abc" parse as a one-element
  // array. A parse error or an element count other than one gives Undefined: "1, 2" parses to two
  // elements and so yields Undefined.
  const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
  return error.error == QJsonParseError::NoError && document.array().size() == 1 ? document.array().first()
                                                                                  : QJsonValue(QJsonValue::Undefined);
}

}  // namespace

// Whatever the scanner takes, it takes as the JSON document does; what it
// leaves is only ever left to the document.
TEST(JsonScanner, TakesItsShapesAsTheJsonDocumentDoesAndLeavesTheRest) {
  using E = TJsonScanner::TEscapes;
  // Kind picks the read, Escapes is the mode handed to the scanner, Text is the whole input, and
  // Taken says whether the read must succeed and leave nothing but the end.
  const struct {
    TKind Kind;
    E Escapes;
    const char* Text;
    bool Taken;
  } kCases[] = {
      {TKind::String, E::Refused, R"("abc")", true},
      {TKind::String, E::Refused, R"("")", true},
      {TKind::String, E::Refused, "  \n\t        \"20260601T090000\"        \r\n", true},
      {TKind::String, E::Refused, R"("a\"b")", false},
      {TKind::String, E::Undone, R"("a\"b")", true},
      {TKind::String, E::Undone, R"("c:\\d\/e")", true},
      {TKind::String, E::Undone, R"("\\")", true},
      {TKind::String, E::Undone, R"("a\nb")", false},
      {TKind::String, E::Undone, R"("a\u0041")", false},
      {TKind::String, E::Undone, "\"caf\xc3\xa9\"", false},
      {TKind::String, E::Refused, "\"tab\there\"", false},
      {TKind::String, E::Undone, R"("open)", false},
      {TKind::String, E::Undone, R"("ends\")", false},
      {TKind::String, E::Refused, "abc", false},
      // Long strings are checked eight bytes at a time: a mark in a block and in the tail.
      {TKind::String, E::Refused, R"("0123456789abcdef~ ")", true},
      {TKind::String, E::Refused, "\"01234567\x7f" "9abcdef\"", false},
      {TKind::String, E::Refused, "\"0123\x01" "567890\"", false},
      {TKind::String, E::Refused, "\"0123456789abc\x1f\"", false},
      {TKind::String, E::Refused, "\"01234567\xe4\xb8\xad" "89\"", false},
      {TKind::String, E::Refused, R"("01234567\9abcdefgh")", false},
      {TKind::String, E::Undone, R"("0123456\"89abcdefgh\/")", true},
      {TKind::Number, E::Refused, "0", true},
      {TKind::Number, E::Refused, " 1440 ", true},
      {TKind::Number, E::Refused, "123456789", true},
      {TKind::Number, E::Refused, "1234567890", false},
      {TKind::Number, E::Refused, "012", false},
      {TKind::Number, E::Refused, "1.5", false},
      {TKind::Number, E::Refused, "1e3", false},
      {TKind::Number, E::Refused, "-1", false},
      {TKind::Number, E::Refused, "\"5\"", false},
      {TKind::Number, E::Refused, "", false},
      {TKind::Bool, E::Refused, "true", true},
      {TKind::Bool, E::Refused, " false ", true},
      {TKind::Bool, E::Refused, "tru", false},
      {TKind::Bool, E::Refused, "null", false},
      {TKind::Bool, E::Refused, "1", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    const QByteArray text(c.Text);
    // A fresh scanner per row, so no position carries over from the row before.
    TJsonScanner scan(text, c.Escapes);
    QJsonValue value;
    bool taken = false;
    if (c.Kind == TKind::String) {
      QByteArrayView view;
      taken = scan.String(view);
      // Latin-1 is enough because every row expected to be taken is ASCII. For rows taken under
      // Undone, such as "a\"b", the comparison below requires the view to hold the text with its
      // escapes undone: a"b, not a\"b.
      value = QString::fromLatin1(view);
    } else if (c.Kind == TKind::Number) {
      int32_t number = -1;
      taken = scan.Number(number);
      value = number;
    } else {
      bool truth = false;
      taken = scan.Bool(truth);
      value = truth;
    }
    // A read that succeeds but leaves text behind still counts as refused. Whitespace around the
    // value does not count as leftover: " 1440 " and " false " are both taken.
    taken = taken && scan.AtEnd();
    EXPECT_EQ(taken, c.Taken);
    // Only taken rows are compared with the document. For a refused row, whatever the scanner
    // wrote to view, number or truth is ignored.
    if (taken) {
      EXPECT_EQ(value, DocumentValue(text));
    }
  }
}

TEST(JsonScanner, ReadsAnObjectTokenByToken) {
  const QByteArray text = "{\n        \"a\": [1, true],\n        \"b\": \"x\"\n}\n";
  TJsonScanner scan(text);
  QByteArrayView name, word;
  int32_t number = 0;
  bool truth = false;
  // The newlines and indentation between tokens are passed over by the reads themselves; no
  // separate whitespace call is made.
  ASSERT_TRUE(scan.Skip('{'));
  ASSERT_TRUE(scan.String(name));
  EXPECT_EQ(name, "a");
  // The && chain stops at the first failing call. The assertion then shows only that some step
  // failed, not which one.
  ASSERT_TRUE(scan.Skip(':') && scan.Skip('[') && scan.Number(number) && scan.Skip(',') && scan.Bool(truth) &&
              scan.Skip(']') && scan.Skip(','));
  EXPECT_EQ(number, 1);
  EXPECT_TRUE(truth);
  ASSERT_TRUE(scan.String(name) && scan.Skip(':') && scan.String(word));
  EXPECT_EQ(name, "b");
  EXPECT_EQ(word, "x");
  // The wrong token is refused, and the scan stays where it was.
  EXPECT_FALSE(scan.Skip(']'));
  EXPECT_FALSE(scan.AtEnd());
  EXPECT_TRUE(scan.Skip('}'));
  // The trailing newline after the closing brace still counts as the end.
  EXPECT_TRUE(scan.AtEnd());
}
