// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QStringList>

// The lines one logging category writes while it lives, its debug lines
// switched on as QT_LOGGING_RULES would; the category is left as it was.
class TLogCapture {
 public:
  explicit TLogCapture(const char* category);
  ~TLogCapture();
  TLogCapture(const TLogCapture&) = delete;
  TLogCapture& operator=(const TLogCapture&) = delete;
  const QStringList& Lines() const { return FLines; }

 private:
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
  QByteArray FCategory;
  QStringList FLines;
  QtMessageHandler FPrevious;
};
