// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's file stream, memory stream and plain file
// handles (open with a share mode, Seek, ReadBuffer, Size, LoadFromFile,
// SaveToFile, FileOpen, FileCreate, FileWrite). Not
// QFile: its reads and writes may fall short silently, and it has no share
// modes, while the store relies on exact reads and writes that fail with the
// old error texts and on files that other programs cannot write meanwhile.
//
// Sharing is an advisory lock (flock) taken without waiting when the file is
// opened and dropped when it is closed: readers-only lets other readers in and
// keeps writers out, exclusive keeps everybody out. Our own operations open,
// work and close within one call, so they never meet their own lock.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

enum class TFileMode {
  fmOpenReadShareRead,       // existing file, read only, other readers allowed
  fmOpenReadExclusive,       // existing file, read only, nobody else
  fmOpenReadWriteExclusive,  // existing file, read-write, nobody else
};

// What tells one version of a file from another without reading it.
struct TFileStamp {
  uint64_t Device = 0, Inode = 0;
  int64_t Size = 0, Modified = 0, Changed = 0;  // nanoseconds
  bool operator==(const TFileStamp&) const = default;
};

class TFileStream {
 public:
  // Opens an existing file; EFOpenError when it is missing, a directory or locked out.
  TFileStream(const QString& path, TFileMode mode);

  TFileStream(TFileStream&& other) noexcept;
  TFileStream& operator=(TFileStream&&) = delete;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  ~TFileStream();

  const QString& Path() const { return FPath; }
  // From the beginning of the file; a position past the end is allowed.
  void Seek(int64_t position);
  int64_t Position() const { return FPosition; }
  // All n bytes or EReadError.
  void ReadBuffer(void* buffer, int64_t count);
  // Read without moving the position.
  int64_t Size() const;
  int Handle() const { return FHandle; }
  // The stamp of the open file, which the stream's lock keeps as it is.
  TFileStamp Stamp() const;

 private:
  // Copies the cached bytes of [position, position + count) when all of them
  // are cached.
  bool ReadCached(char* buffer, int64_t count);
  void FillCache();
  QString FPath;
  int FHandle = -1;
  int64_t FPosition = 0;
  // Small reads (a record at a time) are served from one larger read ahead.
  // Every open holds a lock that keeps writers out and the stream itself
  // never writes, so it always shows what the file holds.
  QByteArray FCache;
  int64_t FCacheStart = 0;
};

// The whole file read into memory with readers-only sharing, closed before return.
QByteArray LoadFileImage(const QString& path);

// Replaces the file's contents with the image so that a crash or a full disk
// part-way leaves either the old file or the new one, never a torn one:
// a temporary file beside it is written and synced, then renamed over it, and
// the folder is synced. A file not there yet is created the same way. The old
// file is held exclusively meanwhile, so another program's hold still makes
// the save fail (EFOpenError). A failing write raises EWriteError, a failing
// sync EOSError; the old file then stays.
//
// What the rename would change stays as it was: a symbolic link stays a link
// (the file it points to is replaced), a file with several hard links is
// written in place, owner, group and permissions are kept (the owner where we
// may set it). In a folder we may not write, or a shared folder that refuses
// the rename, a data file we may write is written in place.
//
// With written, the stamp of the file as saved: the new file is locked
// before it takes the path, and stamped before the lock goes, so that it is
// our file's stamp and not that of a change another program made after.
void SaveFileImage(const QString& path, const QByteArray& image, TFileStamp* written = nullptr);
// The same for a file the caller already holds through a read-write,
// exclusive stream (read, changed, saved in one hold).
void SaveFileImage(TFileStream& held, const QByteArray& image, TFileStamp* written = nullptr);
// Writes head over the start of a held file and cuts or extends it to size:
// for a file whose long tail must stay as it is. Not atomic.
void WriteFileInPlace(TFileStream& held, const QByteArray& head, int64_t size, TFileStamp* written = nullptr);
// Removes the temporary files an interrupted save left beside the file (or
// beside the file a link there points to); returns how many.
int RemoveStaleTempFiles(const QString& path);

// Follows links; nothing when there is no file.
std::optional<TFileStamp> FileStampOf(const QString& path);

// Our own files beside the data file are read by libraries that open them
// as they are: a FIFO put at such a path would block the start for ever, a
// device or a folder would be read as nonsense. Empty when the path holds a
// regular file (through links) or nothing; otherwise a message naming it,
// and the file is left alone.
QString NotARegularFile(const QString& path);

// Plain file handles, as the archive uses them.
bool FileExists(const QString& path);  // a directory does not count
// Existing file, write only, exclusive, not truncated; -1 on failure.
int FileOpenWriteExclusive(const QString& path);
// Created anew, read-write, exclusive; -1 on failure.
int FileCreate(const QString& path);
// The same two never through a symbolic link at path: a link is refused
// (-1), and creating fails when anything at all stands there.
int FileOpenWriteExclusiveNoLink(const QString& path);
int FileCreateNew(const QString& path);
// Moves to the end; -1 on failure, else the new position.
int64_t FileSeekEnd(int handle);
// Number of bytes written, or -1.
int64_t FileWrite(int handle, const void* buffer, int64_t count);
void FileClose(int handle);
// Cuts the file to size bytes; false on failure.
bool FileTruncate(int handle, int64_t size);
// Removes the file; false on failure.
bool FileRemove(const QString& path);

// The one owner of a file descriptor: closed however its scope ends.
class TFileHandle {
 public:
  explicit TFileHandle(int handle = -1) : FHandle(handle) {}
  ~TFileHandle() { Close(); }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;
  int Get() const { return FHandle; }
  bool Valid() const { return FHandle >= 0; }
  // Closes now; false when there was nothing to close or the close failed.
  bool Close();

 private:
  int FHandle;
};
