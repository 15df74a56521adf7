// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filestream.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"

namespace {

QByteArray NativePath(const QString& path) {
  return QFile::encodeName(path);
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// Opens a regular file and takes its lock without waiting; -1 with errno set
// otherwise. O_NONBLOCK keeps a FIFO at the path from hanging the open.
int OpenLocked(const QString& path, int flags, int lock, mode_t createMode = 0) {
  int fd;
  do fd = ::open(NativePath(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, createMode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int locked;
  do locked = ::flock(fd, lock | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// Created anew: the lock is taken before the old contents are thrown away,
// so a file another program holds is left as it is.
int CreateLocked(const QString& path) {
  const int fd = OpenLocked(path, O_RDWR | O_CREAT, LOCK_EX, 0666);
  if (fd < 0) return -1;
  int cut;
  do cut = ::ftruncate(fd, 0);
  while (cut != 0 && errno == EINTR);
  if (cut != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// All bytes or false; partial writes are continued.
bool WriteAllAt(int fd, const char* data, int64_t count, int64_t* position) {
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = position ? ::pwrite(fd, data + done, size_t(count - done), off_t(*position + done))
                               : ::write(fd, data + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (position) *position += done;
      return false;
    }
    done += n;
  }
  if (position) *position += done;
  return true;
}

class TDescriptor {
 public:
  explicit TDescriptor(int fd = -1) : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

// The temporary file of a save: removed unless it was renamed into place.
class TTempFile {
 public:
  explicit TTempFile(QByteArray pattern) : FPath(std::move(pattern)) {
    FFd = ::mkostemp(FPath.data(), O_CLOEXEC);
    FCreated = FFd >= 0;
  }
  ~TTempFile() {
    if (FFd >= 0) ::close(FFd);
    if (FCreated && !FCommitted) ::unlink(FPath.constData());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  bool Valid() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  const QByteArray& Path() const { return FPath; }
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }
  void Committed() { FCommitted = true; }

 private:
  QByteArray FPath;
  int FFd = -1;
  bool FCreated = false;
  bool FCommitted = false;
};

}  // namespace

TFileStream::TFileStream(QString path, int handle) : FPath(std::move(path)), FHandle(handle) {}

TFileStream::TFileStream(const QString& path, TFileMode mode) : FPath(path) {
  switch (mode) {
    case TFileMode::fmOpenReadShareRead:
      FHandle = OpenLocked(path, O_RDONLY, LOCK_SH);
      break;
    case TFileMode::fmOpenReadExclusive:
      FHandle = OpenLocked(path, O_RDONLY, LOCK_EX);
      break;
    case TFileMode::fmOpenReadWriteExclusive:
      FHandle = OpenLocked(path, O_RDWR, LOCK_EX);
      break;
  }
  if (FHandle < 0) throw EFOpenError(path);
}

TFileStream TFileStream::Create(const QString& path) {
  const int fd = CreateLocked(path);
  if (fd < 0) throw EFCreateError(path);
  return TFileStream(path, fd);
}

TFileStream::TFileStream(TFileStream&& other) noexcept
    : FPath(std::move(other.FPath)),
      FHandle(other.FHandle),
      FPosition(other.FPosition),
      FCache(std::move(other.FCache)),
      FCacheStart(other.FCacheStart) {
  other.FHandle = -1;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

void TFileStream::Seek(int64_t position) {
  if (position < 0) throw EOSError::FromErrno(EINVAL);
  FPosition = position;
}

namespace {
constexpr int64_t kReadAhead = int64_t{256} * 1024;
}  // namespace

bool TFileStream::ReadCached(char* buffer, int64_t count) {
  if (FPosition < FCacheStart || FPosition + count > FCacheStart + FCache.size()) return false;
  std::memcpy(buffer, FCache.constData() + (FPosition - FCacheStart), size_t(count));
  FPosition += count;
  return true;
}

void TFileStream::FillCache() {
  FCache.resize(kReadAhead);
  FCacheStart = FPosition;
  int64_t done = 0;
  while (done < kReadAhead) {
    const ssize_t n = ::pread(FHandle, FCache.data() + done, size_t(kReadAhead - done), off_t(FCacheStart + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  FCache.resize(done);
}

void TFileStream::ReadBuffer(void* buffer, int64_t count) {
  if (count < 0) throw EReadError();
  auto* data = static_cast<char*>(buffer);
  if (count <= kReadAhead / 4) {
    if (ReadCached(data, count)) return;
    FillCache();
    if (ReadCached(data, count)) return;
  }
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(FHandle, data + done, size_t(count - done), off_t(FPosition + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FPosition += done;
      throw EReadError();
    }
    done += n;
  }
  FPosition += done;
}

void TFileStream::WriteBuffer(const void* buffer, int64_t count) {
  const int64_t at = FPosition;
  if (count < 0 || !WriteAllAt(FHandle, static_cast<const char*>(buffer), count, &FPosition)) {
    FCache.clear();
    throw EWriteError();
  }
  // Keep the cached copy of the written bytes as the file now holds them.
  const int64_t from = std::max(at, FCacheStart), to = std::min(at + count, FCacheStart + int64_t(FCache.size()));
  if (from < to)
    std::memcpy(FCache.data() + (from - FCacheStart), static_cast<const char*>(buffer) + (from - at),
                size_t(to - from));
}

int64_t TFileStream::Size() const {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) throw EOSError::FromErrno(errno);
  return st.st_size;
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0) throw EOSError::FromErrno(EINVAL);
  int result;
  FCache.clear();
  do result = ::ftruncate(FHandle, off_t(size));
  while (result != 0 && errno == EINTR);
  if (result != 0) throw EOSError::FromErrno(errno);
}

QByteArray LoadFileImage(const QString& path) {
  TFileStream stream(path, TFileMode::fmOpenReadShareRead);
  const int64_t size = stream.Size();
  QByteArray image(qsizetype(size), Qt::Uninitialized);
  stream.ReadBuffer(image.data(), size);
  return image;
}

void SaveFileImage(const QString& path, const QByteArray& image) {
  // Held until the new file is in place, so that nobody else is writing or
  // reading the old one meanwhile; a file that is not there yet needs no hold.
  TDescriptor hold(OpenLocked(path, O_RDWR, LOCK_EX));
  mode_t mode = 0644;
  if (hold.Get() < 0) {
    if (errno != ENOENT) throw EFOpenError(path);
  } else {
    struct stat st;
    if (::fstat(hold.Get(), &st) != 0) throw EOSError::FromErrno(errno);
    mode = st.st_mode & 07777;
  }

  const QFileInfo info(path);
  const QByteArray dir = NativePath(info.absolutePath());
  TTempFile temp(dir + "/." + NativePath(info.fileName()) + ".XXXXXX");
  if (!temp.Valid()) throw EFCreateError(path);
  if (::fchmod(temp.Fd(), mode) != 0) throw EOSError::FromErrno(errno);
  if (!WriteAllAt(temp.Fd(), image.constData(), image.size(), nullptr)) throw EWriteError();
  if (::fsync(temp.Fd()) != 0) throw EOSError::FromErrno(errno);
  if (!temp.Close()) throw EOSError::FromErrno(errno);
  if (::rename(temp.Path().constData(), NativePath(path).constData()) != 0) throw EFCreateError(path);
  temp.Committed();

  const TDescriptor directory(::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.Get() < 0 || ::fsync(directory.Get()) != 0) throw EOSError::FromErrno(errno);
}

bool FileExists(const QString& path) {
  struct stat st;
  return ::stat(NativePath(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}

int FileOpenWriteExclusive(const QString& path) {
  return OpenLocked(path, O_WRONLY, LOCK_EX);
}

int FileCreate(const QString& path) {
  return CreateLocked(path);
}

int64_t FileSeekEnd(int handle) {
  return ::lseek(handle, 0, SEEK_END);
}

int64_t FileWrite(int handle, const void* buffer, int64_t count) {
  if (count < 0 || !WriteAllAt(handle, static_cast<const char*>(buffer), count, nullptr)) return -1;
  return count;
}

void FileClose(int handle) {
  if (handle >= 0) ::close(handle);
}

bool FileTruncate(int handle, int64_t size) {
  int result;
  do result = ::ftruncate(handle, off_t(size));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileRemove(const QString& path) {
  return ::unlink(NativePath(path).constData()) == 0;
}
