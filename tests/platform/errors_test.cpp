// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "testutil.h"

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
  EXPECT_EQ(QString::fromLocal8Bit(std::strerror(ENOSPC)), EOSError::FromErrno(ENOSPC).Message());
  EXPECT_NE(EOSError::FromErrno(ENOSPC).Message(), EOSError::FromErrno(EACCES).Message());
}

TEST(Errors, CaughtAsTheCommonBase) {
  try {
    throw EFOpenError(QStringLiteral("x"));
  } catch (const EPlatformError& e) {
    EXPECT_EQ(QStringLiteral("Cannot open file x"), e.Message());
    return;
  }
  FAIL() << "not caught as EPlatformError";
}
