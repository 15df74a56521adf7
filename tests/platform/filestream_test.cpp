// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filestream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/errors.h"
#include "platform/syscalls.h"
#include "testutil.h"

namespace {

// Builds the exact text of EFOpenError for a path, so tests can compare it against what ErrorText
// reports.
QString OpenError(const QString& path) {
  return QStringLiteral("Cannot open file ") + path;
}
QString CreateError(const QString& path) {
  return QStringLiteral("Cannot create file ") + path;
}

// Hidden files are listed as well, so a dot-named temporary file left behind by a save shows up.
// The list is sorted by name so it compares equal regardless of directory order.
QStringList FilesIn(const QString& dir) {
  return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

mode_t ModeOf(const QString& path) {
  struct stat st;
  // Masked to 07777, which keeps the permission, setuid, setgid and sticky bits and drops the file
  // type; a failed stat gives 0.
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

const QByteArray kOld("old contents of the data file");

// FileCreate's refusal as the error the streams raise, so that it fits the table.
void CreateFile(const QString& path) {
  // TFileHandle closes the descriptor when it leaves scope, so this case, like every other case,
  // holds nothing once it returns.
  const TFileHandle created(FileCreate(path));
  if (!created.Valid()) throw EFCreateError(path);
}

struct TOpenCase {
  const char* name;
  std::function<void(const QString&)> open;
};

// Every way of getting at the data file; each closes before it returns.
const std::vector<TOpenCase>& OpenCases() {
  // Built once and always in this order. The want arrays in the tests below are indexed by
  // position, so a reordered or added case must change every row to match.
  static const std::vector<TOpenCase> kCases = {
      {"read, readers only", [](const QString& p) { TFileStream s(p, TFileMode::fmOpenReadShareRead); }},
      {"read, exclusive", [](const QString& p) { TFileStream s(p, TFileMode::fmOpenReadExclusive); }},
      {"read-write, exclusive", [](const QString& p) { TFileStream s(p, TFileMode::fmOpenReadWriteExclusive); }},
      {"create", [](const QString& p) { CreateFile(p); }},
      {"load image", [](const QString& p) { LoadFileImage(p); }},
      {"save image", [](const QString& p) { SaveFileImage(p, kOld); }},
  };
  return kCases;
}

}  // namespace

TEST(FileStream, AnotherProgramsHoldShutsOutWhatItsSharingExcludes) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  // ok is kNoError, the text ErrorText gives when the call throws nothing.
  const QString open = OpenError(path), create = CreateError(path), ok = kNoError;
  // Each row: the other program's lock, then what each open of OpenCases() meets.
  const struct {
    const char* name;
    int lock;
    // Six entries, one per case of OpenCases(), in that order.
    QString want[6];
  } kCases[] = {
      {"exclusive hold", LOCK_EX, {open, open, open, create, open, open}},
      {"readers-only hold", LOCK_SH, {ok, open, open, create, ok, open}},
  };
  for (const auto& c : kCases) {
    // Writes the original contents before the other program takes its lock, so each row starts
    // from the same file.
    WriteAll(path, kOld);
    TOtherProcessHold hold(path, c.lock);
    // Without the hold, every row would pass or fail for the wrong reason, so the test stops here.
    ASSERT_TRUE(hold.Held()) << c.name;
    for (size_t i = 0; i < OpenCases().size(); ++i) {
      SCOPED_TRACE(std::string(c.name) + ": " + OpenCases()[i].name);
      EXPECT_EQ(c.want[i], ErrorText([&] { OpenCases()[i].open(path); }));
      // A refused create or save leaves the other program's file alone.
      EXPECT_EQ(kOld, ReadAll(path));
    }
    // The raw calls are refused too and return -1, not a handle.
    EXPECT_EQ(-1, FileOpenWriteExclusive(path));
    EXPECT_EQ(-1, FileCreate(path));
    EXPECT_EQ(kOld, ReadAll(path));
    // Only the data file is in the folder, so no refused save left a temporary file behind.
    EXPECT_EQ(QStringList{QStringLiteral("Vesk.Dat")}, FilesIn(dir.Dir().Dir()));

    // Once the other program lets go, every way of opening succeeds again.
    hold.Release();
    for (const auto& o : OpenCases()) {
      SCOPED_TRACE(std::string(c.name) + " released: " + o.name);
      EXPECT_EQ(ok, ErrorText([&] { o.open(path); }));
    }
  }
}

TEST(FileStream, OurOwnOperationsNeverMeetTheirOwnLock) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, kOld);
  // Two rounds show that each case released its lock on closing; otherwise the second round would
  // meet the first round's hold.
  for (int round = 0; round < 2; ++round) {
    for (const auto& o : OpenCases()) {
      SCOPED_TRACE(o.name);
      EXPECT_EQ(kNoError, ErrorText([&] { o.open(path); }));
    }
  }
  {
    // This exclusive handle closes at the end of its block, before FileCreate below tries the same
    // file.
    TFileHandle h(FileOpenWriteExclusive(path));
    EXPECT_TRUE(h.Valid());
  }
  {
    TFileHandle h(FileCreate(path));
    EXPECT_TRUE(h.Valid());
  }
  // Readers-only opens let each other in.
  TFileStream first(path, TFileMode::fmOpenReadShareRead);
  TFileStream second(path, TFileMode::fmOpenReadShareRead);
  // Two readers-only streams from this same process still shut out an exclusive read-write open.
  EXPECT_EQ(OpenError(path), ErrorText([&] { TFileStream s(path, TFileMode::fmOpenReadWriteExclusive); }));
}

TEST(FileStream, AnErrorStillClosesTheFile) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, "short");
  // The 8-byte read of a 5-byte file throws, and the stream is destroyed while the exception
  // unwinds.
  EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] {
              TFileStream s(path, TFileMode::fmOpenReadWriteExclusive);
              char buffer[8];
              s.ReadBuffer(buffer, sizeof buffer);
            }));
  // This second exclusive open succeeds only if the stream that threw released its lock.
  EXPECT_EQ(kNoError, ErrorText([&] { TFileStream s(path, TFileMode::fmOpenReadWriteExclusive); }));
}

TEST(FileStream, MissingFileOrDirectoryGivesTheOpenError) {
  TTempDataDir dir;
  const QString missing = dir.Path(QStringLiteral("missing.dat"));
  const QString folder = dir.Path(QStringLiteral("folder"));
  ASSERT_TRUE(QDir().mkdir(folder));
  for (const QString& path : {missing, folder}) {
    for (const auto& o : OpenCases()) {
      // Create and save make a missing file; a directory refuses both.
      if (path == missing && (std::string(o.name) == "create" || std::string(o.name) == "save image")) continue;
      SCOPED_TRACE(path.toStdString() + ": " + o.name);
      // Only create reports the create error; load and save report the open error.
      const QString want = std::string(o.name) == "create" ? CreateError(path) : OpenError(path);
      EXPECT_EQ(want, ErrorText([&] { o.open(path); }));
    }
    EXPECT_EQ(-1, FileOpenWriteExclusive(path));
    // A directory does not count as an existing file.
    EXPECT_FALSE(FileExists(path));
  }
  EXPECT_EQ(-1, FileCreate(folder));
  const QString nowhere = dir.Path(QStringLiteral("no/such/dir/Vesk.Dat"));
  // Create cannot make the missing parent directories, so it fails with the create error.
  EXPECT_EQ(CreateError(nowhere), ErrorText([&] { CreateFile(nowhere); }));
  EXPECT_EQ(-1, FileCreate(nowhere));
}

TEST(FileStream, ReadsAreExact) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, "0123456789");
  TFileStream s(path, TFileMode::fmOpenReadWriteExclusive);
  char buffer[8] = {};

  s.Seek(2);
  s.ReadBuffer(buffer, 4);
  EXPECT_EQ(QByteArray("2345"), QByteArray(buffer, 4));
  // Seek(2) followed by a 4-byte read leaves the position at 2 + 4 = 6.
  EXPECT_EQ(6, s.Position());

  // Each row: position, count of a read that meets the end early.
  const struct { int64_t at, count; } kShort[] = {{4, 8}, {10, 1}, {100, 1}};
  for (const auto& c : kShort) {
    SCOPED_TRACE(c.at);
    s.Seek(c.at);
    EXPECT_EQ(QStringLiteral("Stream read error"), ErrorText([&] { s.ReadBuffer(buffer, c.count); }));
  }
  // Failed reads, including one past the end, leave the size at 10.
  EXPECT_EQ(10, s.Size());
}

// Small reads are served from a larger read ahead; wherever they fall, and in
// whatever order, they must give the file's bytes.
TEST(FileStream, ReadsAcrossTheReadAheadGiveTheFilesBytes) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  // The 600 KiB file spans more than two blocks of kAhead.
  QByteArray bytes(qsizetype{600} * 1024, Qt::Uninitialized);
  // Each byte depends on its offset, so a read served from the wrong place in the file gives
  // different bytes.
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + i / 251);
  WriteAll(path, bytes);
  TFileStream s(path, TFileMode::fmOpenReadShareRead);
  // The rows sit around multiples of this size. For example, kAhead - 2 with count 4 straddles the
  // first boundary, and 2 * kAhead + 500 lands in the third block.
  const int64_t kAhead = int64_t{256} * 1024;
  // Each row: position and length of a read, taken in this order.
  const struct {
    int64_t at, count;
  } kReads[] = {
      {500, 4},
      {kAhead - 2, 4},
      {kAhead + 498, 320},
      {496, 8},
      {2 * kAhead + 500, 4},
      {600 * 1024 - 4, 4},
      {kAhead / 4 + 10, kAhead / 4 + 1},
      {0, 8},
      {kAhead - 320, 320},
  };
  for (const auto& r : kReads) {
    SCOPED_TRACE(r.at);
    // Zero-filled, so bytes the read failed to fill cannot match the expected slice by chance.
    QByteArray got(qsizetype(r.count), '\0');
    s.Seek(r.at);
    s.ReadBuffer(got.data(), r.count);
    EXPECT_EQ(bytes.mid(qsizetype(r.at), qsizetype(r.count)), got);
    EXPECT_EQ(r.at + r.count, s.Position());
  }
}

TEST(FileStream, WriteInPlaceThroughAReadOnlyStreamGivesTheWriteError) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, kOld);
  TFileStream s(path, TFileMode::fmOpenReadExclusive);
  EXPECT_EQ(QStringLiteral("Stream write error"), ErrorText([&] { WriteFileInPlace(s, "abc", 3); }));
  // The failed write left the file as it was.
  EXPECT_EQ(kOld, ReadAll(path));
}

TEST(FileStream, WriteInPlaceMovesTheEnd) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, "0123456789");
  {
    TFileStream s(path, TFileMode::fmOpenReadWriteExclusive);
    // The third argument sets the file's length: 10 bytes cut to 4 leaves "0123".
    WriteFileInPlace(s, "01", 4);
    EXPECT_EQ(4, s.Size());
    EXPECT_EQ(QByteArray("0123"), ReadAll(path));
    WriteFileInPlace(s, QByteArray(), 6);
    // Growing from 4 to 6 bytes with no data pads the file with two zero bytes.
    EXPECT_EQ(QByteArray("0123\0\0", 6), ReadAll(path));
  }
  TFileStream readOnly(path, TFileMode::fmOpenReadShareRead);
  // The truncation through the read-only handle fails, and the error text is the system's own
  // wording for that refusal.
  const QString error = ErrorText([&] { WriteFileInPlace(readOnly, QByteArray(), 0); });
  // errno is cleared so refused reflects only the ftruncate below. That call repeats the refusal
  // directly on the stream's descriptor to learn which error number the system gives.
  errno = 0;
  const int refused = ::ftruncate(readOnly.Handle(), 0) == 0 ? 0 : errno;
  ASSERT_NE(0, refused);
  EXPECT_EQ(QString::fromLocal8Bit(std::strerror(refused)), error);
  // The refused truncation to 0 left the file at 6 bytes.
  EXPECT_EQ(6, QFile(path).size());
}

TEST(FileStream, CreateEmptiesTheFile) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, kOld);
  {
    const TFileHandle created(FileCreate(path));
    ASSERT_TRUE(created.Valid());
    // FileCreate empties an existing file, so the end is at offset 0; FileWrite returns the count
    // of bytes written.
    EXPECT_EQ(0, FileSeekEnd(created.Get()));
    EXPECT_EQ(2, FileWrite(created.Get(), "VQ", 2));
  }
  EXPECT_EQ(QByteArray("VQ"), ReadAll(path));
}

TEST(FileStream, MovedStreamKeepsTheFile) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  WriteAll(path, "abcd");
  TFileStream moved = [&] {
    TFileStream s(path, TFileMode::fmOpenReadWriteExclusive);
    char head[2];
    s.ReadBuffer(head, 2);
    // The stream is moved out of the lambda, and the moved-from stream is destroyed at its end;
    // the checks below show the new object still owns the open file and its lock.
    return TFileStream(std::move(s));
  }();
  EXPECT_EQ(path, moved.Path());
  EXPECT_EQ(2, moved.Position());
  char tail[2];
  moved.ReadBuffer(tail, 2);
  EXPECT_EQ(QByteArray("cd"), QByteArray(tail, 2));
  // Still held: another exclusive open is shut out.
  EXPECT_EQ(OpenError(path), ErrorText([&] { TFileStream s(path, TFileMode::fmOpenReadExclusive); }));
  // FD_CLOEXEC is set, so programs started with exec do not inherit the descriptor.
  EXPECT_TRUE(::fcntl(moved.Handle(), F_GETFD) & FD_CLOEXEC);
}

TEST(FileImage, SaveReplacesTheBytesExactly) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  // Each row: old contents (empty name: no file yet), new image.
  const struct {
    const char* name;
    // An empty before means the file is not created at all, since the file is removed at the start
    // of each row.
    QByteArray before, image;
  } kCases[] = {
      {"new file", {}, QByteArray("VQ\0\0", 4)},
      {"longer", QByteArray("VQ\0\0", 4), QByteArray(700, 'x')},
      {"shorter", QByteArray(700, 'x'), QByteArray("\0\0\0\0VQ\0\x07", 8)},
      {"empty", QByteArray("abc"), QByteArray()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    if (!c.before.isEmpty()) WriteAll(path, c.before);
    SaveFileImage(path, c.image);
    EXPECT_EQ(c.image, ReadAll(path));
    EXPECT_EQ(c.image, LoadFileImage(path));
    // Each save, whether longer, shorter or empty, left no temporary file beside the data file.
    EXPECT_EQ(QStringList{QStringLiteral("Vesk.Dat")}, FilesIn(dir.Dir().Dir()));
  }
}

TEST(FileImage, SaveKeepsThePermissions) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  SaveFileImage(path, kOld);
  // A file made by the save itself comes out 0644 here.
  EXPECT_EQ(mode_t(0644), ModeOf(path));
  ASSERT_EQ(0, ::chmod(QFile::encodeName(path).constData(), 0640));
  // After chmod to 0640, a save that replaces the file keeps 0640 rather than the default.
  SaveFileImage(path, "new");
  EXPECT_EQ(mode_t(0640), ModeOf(path));
}

TEST(FileImage, AnInterruptedSaveLeavesTheOldFile) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  const QByteArray old = QByteArray("VQ\0\0", 4) + QByteArray(1000, 'o');
  WriteAll(path, old);
  // The save runs in a forked child, so its file size limit does not apply to the test process.
  const pid_t child = ::fork();
  if (child == 0) {
    // A file size limit makes the write of the temporary file stop part-way.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
    try {
      // _exit ends the child without running the test framework's exit handlers, which belong to
      // the parent process. Each exit code says how the save ended.
      SaveFileImage(path, QByteArray(20000, 'n'));
    } catch (const EWriteError&) {
      ::_exit(0);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(3);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(child, ::waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "0: write error, 2: another error, 3: no error, 4: no limit";
  // The old file is untouched and no temporary file remains, even though the write stopped
  // part-way.
  EXPECT_EQ(old, ReadAll(path));
  EXPECT_EQ(QStringList{QStringLiteral("Vesk.Dat")}, FilesIn(dir.Dir().Dir()));
}

// A save renamed its temporary file over a link, so the link became a file
// and the file it pointed to was never written again.
TEST(FileImage, ALinkStaysALinkAndItsTargetIsWritten) {
  TTempDataDir dir;
  // A second folder holds the real file, so the test can see where the temporary file is made.
  TTempDataDir synced;
  const QString target = synced.Path(QStringLiteral("Vesk.Dat"));
  WriteAll(target, kOld);
  // Relative and absolute links, and a link to a link.
  ASSERT_EQ(0, ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir.Path("abs")).constData()));
  // Vesk.Dat points relatively to abs, which points absolutely to the target, so the save goes
  // through a link to a link.
  ASSERT_EQ(0, ::symlink("abs", QFile::encodeName(dir.Path("Vesk.Dat")).constData()));
  SaveFileImage(dir.DataFile(), "through the links");
  // Both links are still links after the save; neither was replaced by a regular file.
  EXPECT_TRUE(QFileInfo(dir.DataFile()).isSymLink());
  EXPECT_TRUE(QFileInfo(dir.Path("abs")).isSymLink());
  EXPECT_EQ(QByteArray("through the links"), ReadAll(target));
  EXPECT_EQ(QByteArray("through the links"), ReadAll(dir.DataFile()));
  // The temporary file went beside the target, and nothing is left of it.
  EXPECT_EQ(QStringList{QStringLiteral("Vesk.Dat")}, FilesIn(synced.Dir().Dir()));
  // A link whose target is not there yet gets the target created.
  QFile::remove(target);
  SaveFileImage(dir.DataFile(), "new");
  EXPECT_TRUE(QFileInfo(dir.DataFile()).isSymLink());
  EXPECT_EQ(QByteArray("new"), ReadAll(target));
}

TEST(FileImage, AFileWithOtherNamesIsWrittenInPlace) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), kOld);
  // A hard link gives the file a second name. A save by rename would split the two names, so both
  // must still show the new bytes and share one inode.
  ASSERT_EQ(0, ::link(QFile::encodeName(dir.DataFile()).constData(), QFile::encodeName(dir.Path("copy")).constData()));
  SaveFileImage(dir.DataFile(), "both names");
  EXPECT_EQ(QByteArray("both names"), ReadAll(dir.Path("copy")));
  struct stat a, b;
  ASSERT_EQ(0, ::stat(QFile::encodeName(dir.DataFile()).constData(), &a));
  ASSERT_EQ(0, ::stat(QFile::encodeName(dir.Path("copy")).constData(), &b));
  EXPECT_EQ(a.st_ino, b.st_ino);
}

TEST(FileImage, OwnerAndGroupStayWhereTheyMayBeSet) {
  // The test needs root because only root may chown a file to another user.
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  TTempDataDir dir;
  WriteAll(dir.DataFile(), kOld);
  // Arbitrary user and group numbers that belong to no real account are fine for the test. The
  // save must keep them on the data file.
  ASSERT_EQ(0, ::chown(QFile::encodeName(dir.DataFile()).constData(), 4321, 8765));
  SaveFileImage(dir.DataFile(), "still theirs");
  struct stat st;
  ASSERT_EQ(0, ::stat(QFile::encodeName(dir.DataFile()).constData(), &st));
  EXPECT_EQ(uid_t(4321), st.st_uid);
  EXPECT_EQ(gid_t(8765), st.st_gid);
  EXPECT_EQ(QByteArray("still theirs"), ReadAll(dir.DataFile()));
}

// A table of calls the folder refuses; the write goes in place, as before
// saves were made atomic. A refusal of the file itself is still an error.
TEST(FileImage, AFolderThatRefusesTheTemporaryFileGetsTheFileWrittenInPlace) {
  // Static so the lambdas below can read it without capturing anything.
  static int refuse = 0;  // errno for the call refused
  const struct {
    const char* name;
    int error;
    bool rename;  // refuse the rename, else the temporary file
    bool inPlace;
  } kCases[] = {
      {"folder not writable", EACCES, false, true},
      {"read-only file system", EROFS, false, true},
      {"sticky shared folder", EPERM, true, true},
      {"no space for the temporary file", ENOSPC, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), kOld);
    struct stat before;
    ASSERT_EQ(0, ::stat(QFile::encodeName(dir.DataFile()).constData(), &before));
    refuse = c.error;
    // Reset to the real calls before each row, so only the one call chosen here is refused.
    SysCalls() = RealSysCalls();
    if (c.rename)
      SysCalls().Rename = [](const char*, const char*) {
        errno = refuse;
        return -1;
      };
    else
      SysCalls().MkOsTemp = [](char*, int) {
        errno = refuse;
        return -1;
      };
    const QString error = ErrorText([&] { SaveFileImage(dir.DataFile(), "in place"); });
    // Restored right after the save, so the checks below and the later tests use the real calls.
    SysCalls() = RealSysCalls();
    struct stat after;
    ASSERT_EQ(0, ::stat(QFile::encodeName(dir.DataFile()).constData(), &after));
    if (c.inPlace) {
      EXPECT_EQ(kNoError, error);
      EXPECT_EQ(QByteArray("in place"), ReadAll(dir.DataFile()));
      // The same inode shows that the file was written in place, not replaced.
      EXPECT_EQ(before.st_ino, after.st_ino);
    } else {
      EXPECT_EQ(CreateError(dir.DataFile()), error);
      EXPECT_EQ(kOld, ReadAll(dir.DataFile()));
    }
    // No temporary file is left behind, even when the rename was refused.
    EXPECT_EQ(QStringList{QStringLiteral("Vesk.Dat")}, FilesIn(dir.Dir().Dir()));
  }
}

// Once the new file is in place the save has happened: the folder's sync
// failing afterwards used to report a save that had worked as failed.
TEST(FileImage, AFolderSyncFailingAfterTheRenameIsNoFailure) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), kOld);
  static int syncs = 0;
  // Reset each run because the static keeps its value between runs of the test.
  syncs = 0;
  SysCalls().FSync = [](int fd) {
    // The first sync is the temporary file's; the second, the folder's, fails.
    return ++syncs == 2 ? (errno = EIO, -1) : RealSysCalls().FSync(fd);
  };
  const QString error = ErrorText([&] { SaveFileImage(dir.DataFile(), "saved"); });
  SysCalls() = RealSysCalls();
  // Exactly two syncs happen, so the failure did hit the second one. The save still counts as
  // done.
  EXPECT_EQ(2, syncs);
  EXPECT_EQ(kNoError, error);
  EXPECT_EQ(QByteArray("saved"), ReadAll(dir.DataFile()));
}

TEST(FileImage, TheTemporaryFilesOfAnInterruptedSaveAreRemovedAtTheNextStart) {
  TTempDataDir dir;
  WriteAll(dir.DataFile(), kOld);
  // A stale name is the data file's name with a dot before it and a six-character suffix after it.
  // Names with longer or shorter suffixes, or with another base name, are kept.
  const QStringList stale = {".Vesk.Dat.a1B2c3", ".Vesk.Dat.ZZZZZZ"};
  // Other files, even of a similar name, stay.
  const QStringList kept = {"Vesk.Dat", ".Vesk.Dat.toolong1", ".Vesk.Dat.ab", ".Other.Dat.a1B2c3", "notes.txt"};
  for (const QString& name : stale + kept)
    if (name != QLatin1String("Vesk.Dat")) WriteAll(dir.Path(name), "x");
  // The return value counts the files removed: the two stale ones.
  EXPECT_EQ(2, RemoveStaleTempFiles(dir.DataFile()));
  QStringList left = kept;
  // Sorted to match FilesIn, which lists by name.
  left.sort();
  EXPECT_EQ(left, FilesIn(dir.Dir().Dir()));
}

TEST(FileImage, AStampTellsVersionsApartWithoutReading) {
  TTempDataDir dir;
  // A missing file has no stamp.
  EXPECT_FALSE(FileStampOf(dir.DataFile()).has_value());
  WriteAll(dir.DataFile(), kOld);
  const auto first = FileStampOf(dir.DataFile());
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first, FileStampOf(dir.DataFile()));
  // A save makes a new file even when the bytes are the same, so the stamp changes while the size
  // stays the same.
  SaveFileImage(dir.DataFile(), kOld);  // the same bytes, a new file
  const auto second = FileStampOf(dir.DataFile());
  EXPECT_NE(first, second);
  EXPECT_EQ(qint64(kOld.size()), second->Size);
}

TEST(FileImage, LoadReadsTheWholeFile) {
  TTempDataDir dir;
  const QString path = dir.DataFile();
  // 4 header bytes followed by 960 more, so the whole file must come back.
  const QByteArray bytes = QByteArray("VQ\0\0", 4) + QByteArray(qsizetype{3} * 320, '\x5a');
  WriteAll(path, bytes);
  EXPECT_EQ(bytes, LoadFileImage(path));
}

TEST(PlainFiles, ExistsCountsFilesOnly) {
  TTempDataDir dir;
  const QString file = dir.Path(QStringLiteral("Vesk.Dat"));
  const QString folder = dir.Path(QStringLiteral("folder"));
  WriteAll(file, "");
  ASSERT_TRUE(QDir().mkdir(folder));
  EXPECT_TRUE(FileExists(file));
  // A directory and a missing path both count as not existing.
  EXPECT_FALSE(FileExists(folder));
  EXPECT_FALSE(FileExists(dir.Path(QStringLiteral("missing"))));
}

TEST(PlainFiles, AppendToTheArchive) {
  TTempDataDir dir;
  const QString path = dir.Archive();
  {
    TFileHandle h(FileCreate(path));
    ASSERT_TRUE(h.Valid());
    EXPECT_EQ(6, FileWrite(h.Get(), "first\n", 6));
  }
  {
    TFileHandle h(FileOpenWriteExclusive(path));
    ASSERT_TRUE(h.Valid());
    // Held exclusively while open, by us as by anybody.
    EXPECT_EQ(-1, FileOpenWriteExclusive(path));
    // FileSeekEnd returns the new offset, which is 6 after "first\n".
    EXPECT_EQ(6, FileSeekEnd(h.Get()));
    EXPECT_EQ(7, FileWrite(h.Get(), "second\n", 7));
    // A zero-length write returns 0, not an error.
    EXPECT_EQ(0, FileWrite(h.Get(), "", 0));
  }
  EXPECT_EQ(QByteArray("first\nsecond\n"), ReadAll(path));
  {
    // Creating over the archive empties it.
    TFileHandle h(FileCreate(path));
    ASSERT_TRUE(h.Valid());
  }
  EXPECT_EQ(QByteArray(), ReadAll(path));
  // Both calls report -1 on an invalid descriptor.
  EXPECT_EQ(-1, FileWrite(-1, "x", 1));
  EXPECT_EQ(-1, FileSeekEnd(-1));
}
