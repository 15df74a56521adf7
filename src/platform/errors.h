// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's exception classes (open, create, read,
// write, conversion and system errors). Exceptions of our own rather than
// QFile's error codes: a failure ends the event that met it and the
// application's top-level handler shows its text, and those texts are the
// ones users saw before, so tests compare them exactly.

#include <QByteArray>
#include <QString>
#include <exception>

class EPlatformError : public std::exception {
 public:
  explicit EPlatformError(QString message);
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }
  // The system's error number behind the failure (errno), or 0 when the
  // system gave none; the message stays the old one whatever it is.
  int SystemError() const { return FSystemError; }

 protected:
  EPlatformError(QString message, int systemError);

 private:
  QString FMessage;
  QByteArray FUtf8;
  int FSystemError = 0;
};

// "Cannot open file %s": missing, a directory, or excluded by another holder's lock.
class EFOpenError : public EPlatformError {
 public:
  explicit EFOpenError(const QString& path, int systemError = 0);
};

// "Cannot create file %s".
class EFCreateError : public EPlatformError {
 public:
  explicit EFCreateError(const QString& path, int systemError = 0);
};

// "Stream read error": a read met the end of the file early, or the system
// refused it (its error number then kept).
class EReadError : public EPlatformError {
 public:
  explicit EReadError(int systemError = 0);
};

// "Stream write error": a write delivered fewer bytes than asked.
class EWriteError : public EPlatformError {
 public:
  explicit EWriteError(int systemError = 0);
};

// "'%s' is not a valid date" / "'%s' is not a valid time".
class EConvertError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
  static EConvertError InvalidDate(const QString& text);
  static EConvertError InvalidTime(const QString& text);
};

// A failure the operating system reports with its own text (setting a file's size).
class EOSError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
  static EOSError FromErrno(int err);
};

// The text of the exception being handled, whatever its type: a platform
// error's message, a standard exception's what(), or "Unknown error" for
// anything else. Call from a catch block; it never lets one through.
QString CurrentExceptionText();

// Why the system refused, in the program's words: a full disk, no
// permission, a read-only disk, ...; the system's own text for the rare rest.
QString SystemErrorText(int err);
