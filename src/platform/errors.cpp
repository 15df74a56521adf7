// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/errors.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstring>

// Delegates with system error 0, the value that stands for no system error attached to the
// message.
EPlatformError::EPlatformError(QString message) : EPlatformError(std::move(message), 0) {}

// The message is kept both as the QString and as its UTF-8 bytes, encoded once here rather than
// each time the bytes are asked for.
EPlatformError::EPlatformError(QString message, int systemError)
    : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()), FSystemError(systemError) {}

EFOpenError::EFOpenError(const QString& path, int systemError)
    : EPlatformError(QStringLiteral("Cannot open file %1").arg(path), systemError) {}

EFCreateError::EFCreateError(const QString& path, int systemError)
    : EPlatformError(QStringLiteral("Cannot create file %1").arg(path), systemError) {}

EReadError::EReadError(int systemError) : EPlatformError(QStringLiteral("Stream read error"), systemError) {}

EWriteError::EWriteError(int systemError) : EPlatformError(QStringLiteral("Stream write error"), systemError) {}

EConvertError EConvertError::InvalidDate(const QString& text) {
  return EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
}

EConvertError EConvertError::InvalidTime(const QString& text) {
  return EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
}

// The text is the C library's strerror message for err, read from the local 8-bit encoding, and
// err is kept as the system error.
EOSError EOSError::FromErrno(int err) {
  return EOSError(QString::fromLocal8Bit(std::strerror(err)), err);
}

// The listed codes get short messages passed through QCoreApplication::translate under the
// "errors" context, so an installed translation can replace them. Any other code falls back to the
// strerror text, as FromErrno uses.
QString SystemErrorText(int err) {
  switch (err) {
    case ENOSPC:
      return QCoreApplication::translate("errors", "磁盘已满");
    case EDQUOT:
      return QCoreApplication::translate("errors", "超出了磁盘配额");
    case EACCES:
    case EPERM:
      return QCoreApplication::translate("errors", "没有权限");
    case EROFS:
      return QCoreApplication::translate("errors", "磁盘是只读的");
    case EIO:
      return QCoreApplication::translate("errors", "磁盘读写出错");
    case EFBIG:
      return QCoreApplication::translate("errors", "文件太大");
    case ENOENT:
      return QCoreApplication::translate("errors", "文件或文件夹不存在");
    case EWOULDBLOCK:
      return QCoreApplication::translate("errors", "文件正被其他程序使用");
    case EMFILE:
    case ENFILE:
      return QCoreApplication::translate("errors", "打开的文件太多");
    case ENOMEM:
      return QCoreApplication::translate("errors", "内存不足");
    default:
      return QString::fromLocal8Bit(std::strerror(err));
  }
}

// Rethrows the exception being handled, so it must only be called from inside a catch block; with
// none active, throw; ends the program through std::terminate. The handlers are tried in order:
// EPlatformError first for its own message, then std::exception's what().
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
