// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "testutil.h"

// Message() and what() must give the same text; what() is compared byte for byte with the UTF-8
// literal, so a non-ASCII path such as the Chinese file name must reach what() encoded as UTF-8.
TEST(Errors, TextsAreTheOnesTheUserSees) {
  const struct {
    EPlatformError error;
    const char* want;
  } kCases[] = {
      {EFOpenError(QStringLiteral("/data/Vesk.Dat")), "Cannot open file /data/Vesk.Dat"},
      {EFCreateError(QStringLiteral("/data/备忘录.rtf")), "Cannot create file /data/备忘录.rtf"},
      {EReadError(), "Stream read error"},
      {EWriteError(), "Stream write error"},
      {EConvertError::InvalidDate(QStringLiteral("2003-02-29")), "'2003-02-29' is not a valid date"},
      {EConvertError::InvalidTime(QStringLiteral("24:00:00")), "'24:00:00' is not a valid time"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(QString::fromUtf8(c.want), c.error.Message());
    EXPECT_STREQ(c.want, c.error.what());
  }
}

TEST(Errors, OsErrorCarriesTheSystemText) {
  // The C library's own texts, as a system without translations shows them.
  const std::string saved = std::setlocale(LC_MESSAGES, nullptr);
  // Under the "C" locale strerror gives the untranslated texts in the table, so the expected
  // strings hold whatever language the machine uses.
  std::setlocale(LC_MESSAGES, "C");
  // Each row: error number, text.
  const struct {
    int error;
    const char* want;
  } kCases[] = {
      {ENOSPC, "No space left on device"},
      {EACCES, "Permission denied"},
      {ENOENT, "No such file or directory"},
      {EROFS, "Read-only file system"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.want);
    // fromLatin1 suffices because the C library's untranslated texts are plain ASCII.
    EXPECT_EQ(QString::fromLatin1(c.want), EOSError::FromErrno(c.error).Message());
  }
  // Two different error numbers must give two different texts, so a FromErrno that returned one
  // fixed string could not pass.
  EXPECT_NE(EOSError::FromErrno(ENOSPC).Message(), EOSError::FromErrno(EACCES).Message());
  std::setlocale(LC_MESSAGES, saved.c_str());
}

// The exception is thrown as the derived type and caught through a reference to the base, so
// Message() must still give the derived type's text.
TEST(Errors, CaughtAsTheCommonBase) {
  try {
    throw EFOpenError(QStringLiteral("x"));
  } catch (const EPlatformError& e) {
    EXPECT_EQ(QStringLiteral("Cannot open file x"), e.Message());
    return;
  }
  // Reached only if the catch block above did not run; that block returns on success.
  FAIL() << "not caught as EPlatformError";
}

namespace {

// Deliberately unrelated to std::exception, so CurrentExceptionText cannot get any text from it.
struct TNotAStandardError {};

}  // namespace

// Each row throws something and wants the text the error box shows for it.
TEST(Errors, CurrentExceptionTextTakesAnythingThrown) {
  const struct {
    std::function<void()> Throw;
    const char* Want;
  } kCases[] = {
      {[] { throw EFOpenError(QStringLiteral("/data/备忘录.rtf")); }, "Cannot open file /data/备忘录.rtf"},
      {[] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
      {[] { throw 42; }, "Unknown error"},
      {[] { throw TNotAStandardError(); }, "Unknown error"},
      {[] { throw "a bare string"; }, "Unknown error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Want);
    QString text;
    try {
      c.Throw();
    } catch (...) {
      // CurrentExceptionText is called inside the handler, while the exception is still in flight.
      // Platform errors give their own message, std::exception gives what(), and anything else (an
      // int, an unrelated struct, a string literal) gives "Unknown error".
      text = CurrentExceptionText();
    }
    // If Throw returned without throwing, text would stay empty and this comparison would fail.
    EXPECT_EQ(QString::fromUtf8(c.Want), text);
  }
}

// SystemErrorText turns common error numbers into the program's own Chinese wording. EACCES and
// EPERM share one text, and any number not in the table falls back to strerror.
TEST(Errors, TheSystemsReasonInTheProgramsWords) {
  const struct {
    int err;
    const char* want;
  } kCases[] = {
      {ENOSPC, "磁盘已满"},       {EDQUOT, "超出了磁盘配额"},
      {EACCES, "没有权限"},       {EPERM, "没有权限"},
      {EROFS, "磁盘是只读的"},    {EIO, "磁盘读写出错"},
      {EFBIG, "文件太大"},        {EWOULDBLOCK, "文件正被其他程序使用"},
      {EMFILE, "打开的文件太多"},
  };
  // Streaming c.err names the failing error number in the failure message.
  for (const auto& c : kCases) EXPECT_EQ(QString::fromUtf8(c.want), SystemErrorText(c.err)) << c.err;
  // The rare rest in the system's own words.
  EXPECT_EQ(QString::fromLocal8Bit(std::strerror(EXDEV)), SystemErrorText(EXDEV));
}

// Each error keeps its fixed message and carries the system's error number alongside it; the
// default constructors give 0, meaning no system error.
TEST(Errors, TheSystemsErrorTravelsBesideTheOldText) {
  EXPECT_EQ(ENOSPC, EWriteError(ENOSPC).SystemError());
  EXPECT_EQ(QStringLiteral("Stream write error"), EWriteError(ENOSPC).Message());
  EXPECT_EQ(0, EWriteError().SystemError());
  EXPECT_EQ(EACCES, EFOpenError(QStringLiteral("x"), EACCES).SystemError());
  EXPECT_EQ(EROFS, EFCreateError(QStringLiteral("x"), EROFS).SystemError());
  EXPECT_EQ(EIO, EOSError::FromErrno(EIO).SystemError());
  EXPECT_EQ(0, EReadError().SystemError());
}
