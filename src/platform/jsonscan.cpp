// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/jsonscan.h"

bool TJsonScanner::Undo(QByteArrayView& out) {
  FUndone.clear();  // keeps its room for the next
  for (const char* c = FAt; c != FEnd; ++c) {
    if (*c == '"') {
      out = QByteArrayView(FUndone.data(), qsizetype(FUndone.size()));
      FAt = c + 1;
      return true;
    }
    if (*c < 0x20 || *c > 0x7e) return false;
    if (*c == '\\') {
      if (++c == FEnd || (*c != '"' && *c != '\\' && *c != '/')) return false;
    }
    FUndone.push_back(*c);
  }
  return false;
}

bool TJsonScanner::Bool(bool& out) {
  SkipSpace();
  for (const bool value : {true, false}) {
    const QByteArrayView word = value ? QByteArrayView("true") : QByteArrayView("false");
    if (FEnd - FAt >= word.size() && QByteArrayView(FAt, word.size()) == word) {
      FAt += word.size();
      out = value;
      return true;
    }
  }
  return false;
}
