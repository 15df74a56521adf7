// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

#include <cstring>

EPlatformError::EPlatformError(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

EFOpenError::EFOpenError(const QString& path) : EPlatformError(QStringLiteral("Cannot open file %1").arg(path)) {}

EFCreateError::EFCreateError(const QString& path) : EPlatformError(QStringLiteral("Cannot create file %1").arg(path)) {}

EReadError::EReadError() : EPlatformError(QStringLiteral("Stream read error")) {}

EWriteError::EWriteError() : EPlatformError(QStringLiteral("Stream write error")) {}

EConvertError EConvertError::InvalidDate(const QString& text) {
  return EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
}

EConvertError EConvertError::InvalidTime(const QString& text) {
  return EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
}

EOSError EOSError::FromErrno(int err) {
  return EOSError(QString::fromLocal8Bit(std::strerror(err)));
}

QString CurrentExceptionText() {
  try {
    throw;
  } catch (const EPlatformError& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return QString::fromLocal8Bit(e.what());
  } catch (...) {
    return QStringLiteral("Unknown error");
  }
}
