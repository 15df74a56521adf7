// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filestream.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/errors.h"
#include "platform/syscalls.h"

namespace {

QByteArray NativePath(const QString& path) {
  return QFile::encodeName(path);
}

void CloseKeepingErrno(int fd) {
  const int saved = errno;
  SysCalls().Close(fd);
  errno = saved;
}

// Opens a regular file and takes its lock without waiting; -1 with errno set
// otherwise. O_NONBLOCK keeps a FIFO at the path from hanging the open.
int OpenLockedOnce(const QString& path, int flags, int lock, mode_t createMode) {
  int fd;
  do fd = SysCalls().Open(NativePath(path).constData(), flags | O_CLOEXEC | O_NONBLOCK, createMode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    SysCalls().Close(fd);
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  int locked;
  do locked = SysCalls().Flock(fd, lock | LOCK_NB);
  while (locked != 0 && errno == EINTR);
  if (locked != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    CloseKeepingErrno(fd);
    return -1;
  }
  return fd;
}

// True when the path still names the file open at fd.
bool StillAt(int fd, const QString& path, bool noFollow) {
  struct stat open {
  }, named{};
  const QByteArray native = NativePath(path);
  if (::fstat(fd, &open) != 0) return false;
  if ((noFollow ? ::lstat(native.constData(), &named) : ::stat(native.constData(), &named)) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The same, the lock on the file the path names once it is taken. Another
// program's save may rename a new file over the path between our open and
// our lock; a lock on the old one would guard nothing, and what we then read
// and wrote back would undo that program's change.
int OpenLocked(const QString& path, int flags, int lock, mode_t createMode = 0) {
  constexpr int kAttempts = 8;
  for (int attempt = 1;; ++attempt) {
    const int fd = OpenLockedOnce(path, flags, lock, createMode);
    if (fd < 0 || (flags & O_EXCL) || attempt == kAttempts || StillAt(fd, path, flags & O_NOFOLLOW)) return fd;
    SysCalls().Close(fd);
  }
}

// Created anew: the lock is taken before the old contents are thrown away,
// so a file another program holds is left as it is.
int CreateLocked(const QString& path) {
  const int fd = OpenLocked(path, O_RDWR | O_CREAT, LOCK_EX, 0666);
  if (fd < 0) return -1;
  int cut;
  do cut = SysCalls().FTruncate(fd, 0);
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
    const ssize_t n = position ? SysCalls().PWrite(fd, data + done, size_t(count - done), off_t(*position + done))
                               : SysCalls().Write(fd, data + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing from a regular file has met a full disk.
      if (n == 0) errno = ENOSPC;
      if (position) *position += done;
      return false;
    }
    done += n;
  }
  if (position) *position += done;
  return true;
}

constexpr int64_t kReadAhead = int64_t{256} * 1024;

// Where a save writes: the path itself, or the file a symbolic link there
// points to (through any chain of links), so that a link stays a link.
QByteArray SaveTarget(const QByteArray& path) {
  QByteArray target = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    QByteArray link(qsizetype(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(target.constData(), link.data(), size_t(link.size()));
    if (n <= 0 || n >= link.size()) break;
    link.truncate(n);
    if (link.startsWith('/')) {
      target = link;
    } else {
      const qsizetype slash = target.lastIndexOf('/');
      target = (slash < 0 ? QByteArray() : target.left(slash + 1)) + link;
    }
  }
  return target;
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return QByteArrayLiteral(".");
  return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray NameOf(const QByteArray& path) {
  return path.mid(path.lastIndexOf('/') + 1);
}

TFileStamp StampOf(const struct stat& st) {
  return TFileStamp{uint64_t(st.st_dev), uint64_t(st.st_ino), int64_t(st.st_size),
                    int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                    int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

void StampInto(int fd, TFileStamp* written) {
  if (!written) return;
  struct stat st;
  if (::fstat(fd, &st) != 0) throw EOSError::FromErrno(errno);
  *written = StampOf(st);
}

// Writes the image over the file the descriptor holds, then cuts it to size.
// Not atomic: only for files a rename must not replace.
void WriteInPlace(int fd, const QByteArray& image, int64_t size, TFileStamp* written = nullptr) {
  int64_t at = 0;
  if (!WriteAllAt(fd, image.constData(), image.size(), &at)) throw EWriteError(errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) throw EOSError::FromErrno(errno);
  if (st.st_size != size) {
    int cut;
    do cut = SysCalls().FTruncate(fd, off_t(size));
    while (cut != 0 && errno == EINTR);
    if (cut != 0) throw EOSError::FromErrno(errno);
  }
  if (SysCalls().FSync(fd) != 0) throw EOSError::FromErrno(errno);
  StampInto(fd, written);
}

bool FolderRefused(int err) {
  return err == EACCES || err == EPERM || err == EROFS;
}

// The temporary file of a save: removed unless it was renamed into place.
class TTempFile {
 public:
  explicit TTempFile(QByteArray pattern)
      : FPath(std::move(pattern)), FFile(SysCalls().MkOsTemp(FPath.data(), O_CLOEXEC)) {
    FCreated = FFile.Valid();
  }
  ~TTempFile() {
    FFile.Close();
    if (FCreated && !FCommitted) SysCalls().Unlink(FPath.constData());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;
  bool Valid() const { return FFile.Valid(); }
  int Fd() const { return FFile.Get(); }
  const QByteArray& Path() const { return FPath; }
  bool Close() { return FFile.Close(); }
  void Committed() { FCommitted = true; }

 private:
  QByteArray FPath;
  TFileHandle FFile;
  bool FCreated = false;
  bool FCommitted = false;
};

// The save itself, the old file (when there is one) held through holdFd.
void SaveHeld(int holdFd, const QString& path, const QByteArray& target, const QByteArray& image, TFileStamp* written) {
  struct stat old {};
  if (holdFd < 0)
    old.st_mode = 0644;
  else if (::fstat(holdFd, &old) != 0)
    throw EOSError::FromErrno(errno);
  // A rename would split a file that has other names from them.
  if (holdFd >= 0 && old.st_nlink > 1) return WriteInPlace(holdFd, image, image.size(), written);

  const QByteArray dir = FolderOf(target);
  TTempFile temp(dir + "/." + NameOf(target) + ".XXXXXX");
  if (!temp.Valid()) {
    // A folder we may not write (read-only, or a shared folder of another
    // owner) with a data file we may: the save worked in place before.
    if (holdFd >= 0 && FolderRefused(errno)) return WriteInPlace(holdFd, image, image.size(), written);
    throw EFCreateError(path, errno);
  }
  if (SysCalls().FChmod(temp.Fd(), old.st_mode & 07777) != 0) throw EOSError::FromErrno(errno);
  // The owner and group stay where we may set them; elsewhere the file becomes ours.
  if (holdFd >= 0 && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
    SysCalls().FChown(temp.Fd(), old.st_uid, old.st_gid);
  if (!WriteAllAt(temp.Fd(), image.constData(), image.size(), nullptr)) throw EWriteError(errno);
  if (SysCalls().FSync(temp.Fd()) != 0) throw EOSError::FromErrno(errno);
  // The new file is locked before it takes the path and stamped before the
  // lock goes: nobody changes it between the rename and the stamp.
  const TFileHandle locked(written ? ::fcntl(temp.Fd(), F_DUPFD_CLOEXEC, 0) : -1);
  if (written && (!locked.Valid() || SysCalls().Flock(locked.Get(), LOCK_EX | LOCK_NB) != 0))
    throw EOSError::FromErrno(errno);
  if (!temp.Close()) throw EOSError::FromErrno(errno);
  if (SysCalls().Rename(temp.Path().constData(), target.constData()) != 0) {
    // A sticky folder refuses to replace another owner's file it lets us write.
    if (holdFd >= 0 && FolderRefused(errno)) return WriteInPlace(holdFd, image, image.size(), written);
    throw EFCreateError(path, errno);
  }
  temp.Committed();
  if (written) StampInto(locked.Get(), written);

  // The new file is in place: the save has happened, whatever the folder's
  // sync says. It only makes the rename durable sooner.
  const TFileHandle directory(SysCalls().Open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (directory.Get() >= 0) SysCalls().FSync(directory.Get());
}

}  // namespace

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
  if (FHandle < 0) throw EFOpenError(path, errno);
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
  if (FHandle >= 0) SysCalls().Close(FHandle);
}

void TFileStream::Seek(int64_t position) {
  if (position < 0) throw EOSError::FromErrno(EINVAL);
  FPosition = position;
}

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
    const ssize_t n =
        SysCalls().PRead(FHandle, FCache.data() + done, size_t(kReadAhead - done), off_t(FCacheStart + done));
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
    const ssize_t n = SysCalls().PRead(FHandle, data + done, size_t(count - done), off_t(FPosition + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FPosition += done;
      throw EReadError(n < 0 ? errno : 0);
    }
    done += n;
  }
  FPosition += done;
}

TFileStamp TFileStream::Stamp() const {
  TFileStamp stamp;
  StampInto(FHandle, &stamp);
  return stamp;
}

int64_t TFileStream::Size() const {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) throw EOSError::FromErrno(errno);
  return st.st_size;
}

QByteArray LoadFileImage(const QString& path) {
  TFileStream stream(path, TFileMode::fmOpenReadShareRead);
  const int64_t size = stream.Size();
  QByteArray image(qsizetype(size), Qt::Uninitialized);
  stream.ReadBuffer(image.data(), size);
  return image;
}

void SaveFileImage(const QString& path, const QByteArray& image, TFileStamp* written) {
  const QByteArray target = SaveTarget(NativePath(path));
  // Held until the new file is in place, so that nobody else is writing or
  // reading the old one meanwhile; a file that is not there yet needs no hold.
  TFileHandle hold(OpenLocked(QFile::decodeName(target), O_RDWR, LOCK_EX));
  if (hold.Get() < 0 && errno != ENOENT) throw EFOpenError(path, errno);
  SaveHeld(hold.Get(), path, target, image, written);
}

void SaveFileImage(TFileStream& held, const QByteArray& image, TFileStamp* written) {
  SaveHeld(held.Handle(), held.Path(), SaveTarget(NativePath(held.Path())), image, written);
}

void WriteFileInPlace(TFileStream& held, const QByteArray& head, int64_t size, TFileStamp* written) {
  WriteInPlace(held.Handle(), head, size, written);
}

int RemoveStaleTempFiles(const QString& path) {
  int removed = 0;
  QByteArrayList folders;
  const QByteArray native = NativePath(path);
  for (const QByteArray& file : {native, SaveTarget(native)}) {
    const QByteArray dir = FolderOf(file), prefix = "." + NameOf(file) + ".";
    if (folders.contains(dir + "/" + prefix)) continue;
    folders << dir + "/" + prefix;
    DIR* entries = ::opendir(dir.constData());
    if (!entries) continue;
    while (const dirent* entry = ::readdir(entries)) {
      const QByteArray name(entry->d_name);
      // mkostemp's six characters after our prefix, and nothing else.
      if (!name.startsWith(prefix) || name.size() != prefix.size() + 6) continue;
      bool plain = true;
      for (char c : name.mid(prefix.size())) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) != 0);
      struct stat st;
      const QByteArray full = dir + "/" + name;
      if (plain && ::lstat(full.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
          SysCalls().Unlink(full.constData()) == 0)
        ++removed;
    }
    ::closedir(entries);
  }
  return removed;
}

std::optional<TFileStamp> FileStampOf(const QString& path) {
  struct stat st;
  if (::stat(NativePath(path).constData(), &st) != 0) return std::nullopt;
  return StampOf(st);
}

QString NotARegularFile(const QString& path) {
  struct stat st;
  if (::stat(NativePath(path).constData(), &st) != 0 || S_ISREG(st.st_mode)) return QString();
  return QCoreApplication::translate("filestream", "这不是一个普通文件，Koravel 没有打开它：\n%1")
      .arg(QDir::toNativeSeparators(path));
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

int FileOpenWriteExclusiveNoLink(const QString& path) {
  return OpenLocked(path, O_WRONLY | O_NOFOLLOW, LOCK_EX);
}

int FileCreateNew(const QString& path) {
  return OpenLocked(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, LOCK_EX, 0666);
}

int64_t FileSeekEnd(int handle) {
  return SysCalls().LSeek(handle, 0, SEEK_END);
}

int64_t FileWrite(int handle, const void* buffer, int64_t count) {
  if (count < 0 || !WriteAllAt(handle, static_cast<const char*>(buffer), count, nullptr)) return -1;
  return count;
}

void FileClose(int handle) {
  if (handle >= 0) SysCalls().Close(handle);
}

bool TFileHandle::Close() {
  const int handle = FHandle;
  FHandle = -1;
  return handle >= 0 && SysCalls().Close(handle) == 0;
}

bool FileTruncate(int handle, int64_t size) {
  int result;
  do result = SysCalls().FTruncate(handle, off_t(size));
  while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileRemove(const QString& path) {
  return SysCalls().Unlink(NativePath(path).constData()) == 0;
}
