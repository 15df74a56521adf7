// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/singleinstance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testutil.h"

namespace {

void ProcessEventsUntil(const std::function<bool()>& done) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

TEST(SingleInstance, ASecondStartAsksTheRunningCopyToComeForward) {
  TTempDataDir dir;
  TSingleInstance first(dir.Dir().Dir());
  ASSERT_TRUE(first.Acquire());
  int activated = 0;
  QObject::connect(&first, &TSingleInstance::Activated, [&activated] { ++activated; });

  TSingleInstance second(dir.Dir().Dir());
  EXPECT_FALSE(second.Acquire());
  ProcessEventsUntil([&] { return activated > 0; });
  EXPECT_EQ(1, activated);
  // It wrote nothing beside the lock.
  EXPECT_FALSE(QFile::exists(dir.DataFile()));
}

TEST(SingleInstance, OtherDirectoriesRunTheirOwnCopy) {
  TTempDataDir one, two;
  TSingleInstance first(one.Dir().Dir());
  TSingleInstance second(two.Dir().Dir());
  EXPECT_TRUE(first.Acquire());
  EXPECT_TRUE(second.Acquire());
  EXPECT_NE(first.ServerName(), second.ServerName());
}

// A copy that crashed leaves its lock file behind; the next start must not
// take it for a running copy.
TEST(SingleInstance, ACrashedCopyDoesNotBlockTheNextStart) {
  TTempDataDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile lock(dir.Path(".koravel.lock"));
    _exit(lock.tryLock(0) ? 0 : 1);  // no unlock: the lock file stays
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, WEXITSTATUS(status));
  ASSERT_TRUE(QFile::exists(dir.Path(".koravel.lock")));

  TSingleInstance next(dir.Dir().Dir());
  EXPECT_TRUE(next.Acquire());
}

TEST(SingleInstance, TheLockGoesWithTheCopy) {
  TTempDataDir dir;
  {
    TSingleInstance first(dir.Dir().Dir());
    ASSERT_TRUE(first.Acquire());
  }
  TSingleInstance again(dir.Dir().Dir());
  EXPECT_TRUE(again.Acquire());
}

// A leftover lock file must never keep Koravel from starting: when nobody
// answers on the socket, it is taken over whatever it holds.
TEST(SingleInstance, ALeftoverLockIsTakenOverWhateverItHolds) {
  const QByteArray host = QHostInfo::localHostName().toUtf8();
  const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
  // Each row: what the lock file is.
  const struct {
    const char* name;
    std::function<void(const QString& path)> make;
  } kCases[] = {
      {"empty", [](const QString& path) { WriteAll(path, ""); }},
      {"garbled", [](const QString& path) { WriteAll(path, QByteArray("\xff\xfe\x00garbage\n\x01", 12)); }},
      {"from another machine",
       [](const QString& path) {
         WriteAll(path, "4242\nkoravel\nanother-machine\n0123456789abcdef0123456789abcdef\n");
       }},
      // A process that lives but holds no lock: this one, under its own name,
      // which QLockFile alone would take for the holder.
      {"naming a live process",
       [&](const QString& path) {
         WriteAll(path, self + "\n" + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + "\n" +
                            host + "\n");
       }},
      {"a link to nowhere",
       [](const QString& path) {
         ASSERT_EQ(0, ::symlink("/nonexistent/koravel-lock", QFile::encodeName(path).constData()));
       }},
      {"unreadable",
       [](const QString& path) {
         WriteAll(path, "1\nkoravel\nsomewhere\n");
         QFile::setPermissions(path, QFileDevice::Permissions());
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    const QString path = dir.Path(".koravel.lock");
    c.make(path);
    ASSERT_TRUE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));

    TSingleInstance instance(dir.Dir().Dir());
    EXPECT_TRUE(instance.Acquire());
    EXPECT_TRUE(instance.Problem().isEmpty()) << instance.Problem().toStdString();
    EXPECT_TRUE(instance.Listening());
    // The lock is now this copy's own.
    QLockFile probe(path);
    qint64 pid = 0;
    QString hostName, application;
    ASSERT_TRUE(probe.getLockInfo(&pid, &hostName, &application));
    EXPECT_EQ(QCoreApplication::applicationPid(), pid);
    // And a later start finds this copy running.
    TSingleInstance second(dir.Dir().Dir());
    EXPECT_FALSE(second.Acquire());
    EXPECT_TRUE(second.Problem().isEmpty()) << second.Problem().toStdString();
  }
}

// A live process holds the lock but does not answer (hung, or its socket
// could not be opened): no second copy, and a message instead of silence.
TEST(SingleInstance, ALiveHolderThatDoesNotAnswerIsNamedInAMessage) {
  TTempDataDir dir;
  QLockFile held(dir.Path(".koravel.lock"));
  ASSERT_TRUE(held.tryLock(0));
  TSingleInstance instance(dir.Dir().Dir());
  instance.SetTimeouts(300, 3000, 2000);
  EXPECT_FALSE(instance.Acquire());
  EXPECT_TRUE(instance.Problem().contains("没有响应")) << instance.Problem().toStdString();
  EXPECT_TRUE(instance.Problem().contains(dir.Dir().Dir())) << instance.Problem().toStdString();
  EXPECT_TRUE(instance.Problem().contains(QString("（进程 %1）").arg(QCoreApplication::applicationPid())))
      << instance.Problem().toStdString();
  EXPECT_FALSE(instance.Listening());
  EXPECT_TRUE(held.isLocked());
}

TEST(SingleInstance, ALockFileThatCannotBeReplacedIsNamedInAMessage) {
  TTempDataDir dir;
  ASSERT_TRUE(QDir(dir.Path("")).mkdir(".koravel.lock"));
  WriteAll(dir.Path(".koravel.lock/inside"), "x");
  TSingleInstance instance(dir.Dir().Dir());
  EXPECT_FALSE(instance.Acquire());
  EXPECT_TRUE(instance.Problem().contains(dir.Path(".koravel.lock"))) << instance.Problem().toStdString();
}

// Environment variables set for a test and put back after it.
class TEnvGuard {
 public:
  TEnvGuard(const char* name, const QByteArray* value)
      : FName(name), FHad(qEnvironmentVariableIsSet(name)), FSaved(qgetenv(name)) {
    if (value)
      qputenv(name, *value);
    else
      qunsetenv(name);
  }
  ~TEnvGuard() {
    if (FHad)
      qputenv(FName, FSaved);
    else
      qunsetenv(FName);
  }
  TEnvGuard(const TEnvGuard&) = delete;
  TEnvGuard& operator=(const TEnvGuard&) = delete;

 private:
  const char* FName;
  bool FHad;
  QByteArray FSaved;
};

// The system calls as a full disk answers them, while in scope.
class TFailingCalls {
 public:
  explicit TFailingCalls(const std::function<void(TSysCalls&)>& fail) {
    TSysCalls calls = RealSysCalls();
    fail(calls);
    SysCalls() = calls;
  }
  ~TFailingCalls() { SysCalls() = RealSysCalls(); }
  TFailingCalls(const TFailingCalls&) = delete;
  TFailingCalls& operator=(const TFailingCalls&) = delete;
};

// On a full disk the lock's content could not be written and each start ran
// without a lock, so two copies rang every alarm. That is a failure to lock.
TEST(SingleInstance, ALockThatCannotBeWrittenKeepsTheStartFromRunning) {
  // Each row: a call that fails as on a full disk.
  const struct {
    const char* name;
    std::function<void(TSysCalls&)> fail;
  } kCases[] = {{"creating the lock file",
                 [](TSysCalls& calls) {
                   calls.Open = [](const char* path, int flags, mode_t mode) {
                     if ((flags & O_CREAT) == 0) return RealSysCalls().Open(path, flags, mode);
                     errno = ENOSPC;
                     return -1;
                   };
                 }},
                {"emptying it",
                 [](TSysCalls& calls) {
                   calls.FTruncate = [](int, off_t) {
                     errno = ENOSPC;
                     return -1;
                   };
                 }},
                {"writing it",
                 [](TSysCalls& calls) {
                   calls.PWrite = [](int, const void*, size_t, off_t) -> ssize_t {
                     errno = ENOSPC;
                     return -1;
                   };
                 }},
                {"a write that takes nothing", [](TSysCalls& calls) {
                   calls.PWrite = [](int, const void*, size_t, off_t) -> ssize_t { return 0; };
                 }}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    {
      const TFailingCalls full(c.fail);
      for (int start = 0; start < 2; ++start) {
        TSingleInstance instance(dir.Dir().Dir());
        EXPECT_FALSE(instance.Acquire());
        EXPECT_FALSE(instance.Listening());
        EXPECT_TRUE(instance.Problem().contains(dir.Dir().Dir())) << instance.Problem().toStdString();
        EXPECT_TRUE(instance.Problem().contains("磁盘已满")) << instance.Problem().toStdString();
      }
    }
    // Nothing was left held: once there is room, a start runs.
    TSingleInstance later(dir.Dir().Dir());
    EXPECT_TRUE(later.Acquire()) << later.Problem().toStdString();
  }
}

// The socket's name was predictable in the shared /tmp, where another user
// could take it first and answer in Koravel's place.
TEST(SingleInstance, TheSocketLivesInTheUsersRuntimeFolder) {
  QTemporaryDir runtime;
  const QByteArray path = runtime.path().toLocal8Bit();
  const TEnvGuard env("XDG_RUNTIME_DIR", &path);
  TTempDataDir dir;
  TSingleInstance instance(dir.Dir().Dir());
  ASSERT_TRUE(instance.Acquire());
  EXPECT_EQ(runtime.path(), QFileInfo(instance.ServerName()).path());
  EXPECT_EQ(QFileInfo::exists(instance.ServerName()), true);
  TSingleInstance second(dir.Dir().Dir());
  EXPECT_FALSE(second.Acquire());
  EXPECT_TRUE(second.Problem().isEmpty()) << second.Problem().toStdString();
}

// Without a runtime folder, or with one others may enter, the socket goes
// into a folder of our own under the temporary folder, and only when that is
// a folder of this user that nobody else may enter.
TEST(SingleInstance, WithoutARuntimeFolderOnlyAPrivateFolderOfOursIsUsed) {
  QTemporaryDir shared;  // stands for /tmp
  const QByteArray temp = shared.path().toLocal8Bit();
  const TEnvGuard tmpdir("TMPDIR", &temp);
  const QString ours = shared.filePath(QString("koravel-%1").arg(::getuid()));
  const QByteArray native = QFile::encodeName(ours);
  QTemporaryDir open;  // a runtime folder others may enter is no runtime folder
  ::chmod(QFile::encodeName(open.path()).constData(), 0755);
  const QByteArray openPath = open.path().toLocal8Bit();
  // Each row: the runtime folder, what is at our folder's place beforehand,
  // and whether it may be used.
  const struct {
    const char* name;
    const QByteArray* runtime;
    std::function<void()> make;
    bool usable;
  } kCases[] = {
      {"unset, nothing there", nullptr, [] {}, true},
      {"others may enter the runtime folder", &openPath, [] {}, true},
      {"ours already", nullptr, [&] { ::mkdir(native.constData(), 0700); }, true},
      {"others may enter ours", nullptr, [&] { ::mkdir(native.constData(), 0700), ::chmod(native.constData(), 0777); },
       false},
      {"another user's", nullptr,
       [&] { ::mkdir(native.constData(), 0700), (void)::chown(native.constData(), 65534, 65534); }, false},
      {"a link to a folder of ours", nullptr,
       [&] { ::symlink(QFile::encodeName(open.path()).constData(), native.constData()); }, false},
      {"a file", nullptr, [&] { WriteAll(ours, "x"); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const TEnvGuard env("XDG_RUNTIME_DIR", c.runtime);
    QDir(ours).removeRecursively();
    QFile::remove(ours);
    c.make();
    TTempDataDir dir;
    TSingleInstance instance(dir.Dir().Dir());
    EXPECT_EQ(c.usable, instance.Acquire());
    EXPECT_EQ(c.usable, instance.Listening());
    if (c.usable) {
      EXPECT_EQ(ours, QFileInfo(instance.ServerName()).path());
      EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                    QFileDevice::WriteUser | QFileDevice::ExeUser,
                QFileInfo(ours).permissions());
    } else {
      EXPECT_TRUE(instance.Problem().contains(ours)) << instance.Problem().toStdString();
    }
  }
  QDir(ours).removeRecursively();
  QFile::remove(ours);
}

// A copy that took the lock removed whatever socket had the name, so a copy
// still answering there was cut off. A socket whose owner answers stays.
TEST(SingleInstance, ASocketWhoseOwnerAnswersIsNeverRemoved) {
  TTempDataDir dir;
  QString name;
  {
    TSingleInstance earlier(dir.Dir().Dir());
    ASSERT_TRUE(earlier.Acquire());
    name = earlier.ServerName();
  }
  QLocalServer other;
  ASSERT_TRUE(other.listen(name)) << other.errorString().toStdString();
  TSingleInstance instance(dir.Dir().Dir());
  EXPECT_TRUE(instance.Acquire());
  EXPECT_FALSE(instance.Listening());
  QLocalSocket client;
  client.connectToServer(name);
  EXPECT_TRUE(client.waitForConnected(2000));
  EXPECT_TRUE(other.waitForNewConnection(2000));
}

// One start in a child process of its own. It waits until `go` is closed,
// runs the acquisition, reports 'O' (runs as the copy), 'A' (a running copy
// answered) or 'P' (a problem was shown), and a copy serves until `stop` is
// closed.
struct TChildStart {
  pid_t Pid = -1;
  int Report = -1;
  int Stop = -1;
};

TChildStart StartInChild(const QString& dir, int go, int goWrite, const std::vector<int>& inherited) {
  int report[2], stop[2];
  if (::pipe(report) != 0 || ::pipe(stop) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    ::alarm(30);
    for (const int fd : inherited) ::close(fd);
    ::close(goWrite);
    ::close(report[0]);
    ::close(stop[1]);
    char c;
    while (::read(go, &c, 1) < 0 && errno == EINTR) {
    }
    TSingleInstance instance(dir);
    instance.SetTimeouts(3000, 3000, 60000);
    const bool owner = instance.Acquire();
    const char result = owner ? 'O' : instance.Problem().isEmpty() ? 'A' : 'P';
    if (::write(report[1], &result, 1) != 1) _exit(2);
    if (owner) {
      QSocketNotifier stopped(stop[0], QSocketNotifier::Read);
      QEventLoop loop;
      QObject::connect(&stopped, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
      loop.exec();
    }
    _exit(0);
  }
  ::close(report[1]);
  ::close(stop[0]);
  return {pid, report[0], stop[1]};
}

// What each of two starts at the same moment became: "AO", "OO" (two copies), ...
std::string StartTwoAtOnce(const QString& dir) {
  int go[2];
  if (::pipe(go) != 0) return "pipe";
  const TChildStart first = StartInChild(dir, go[0], go[1], {});
  const TChildStart second = StartInChild(dir, go[0], go[1], {first.Report, first.Stop});
  ::close(go[0]);
  ::close(go[1]);
  std::string results;
  for (const TChildStart& child : {first, second}) {
    char c = '?';
    if (child.Report < 0 || ::read(child.Report, &c, 1) != 1) c = '?';
    results += c;
  }
  for (const TChildStart& child : {first, second}) {
    ::close(child.Stop);
    ::close(child.Report);
    int status = 0;
    if (child.Pid > 0) ::waitpid(child.Pid, &status, 0);
  }
  std::sort(results.begin(), results.end());
  return results;
}

// Two starts at the same moment used to become two copies when a leftover
// lock was there: each removed it, the later one the lock the first had just
// made, and then the other's socket. One copy, whatever the folder holds.
TEST(SingleInstance, TwoStartsAtOnceMakeOneCopyWhateverLockIsLeft) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const QByteArray dead = QByteArray::number(gone);
  // Each row: what is at the lock's path before the starts.
  const struct {
    const char* name;
    std::function<void(const QString& path)> make;
  } kCases[] = {
      {"no lock", [](const QString&) {}},
      {"a dead process's",
       [&](const QString& path) { WriteAll(path, dead + "\nkoravel\n" + QHostInfo::localHostName().toUtf8() + "\n"); }},
      {"garbled", [](const QString& path) { WriteAll(path, QByteArray("\xff\xfe\x00garbage\n\x01", 12)); }},
      {"empty", [](const QString& path) { WriteAll(path, ""); }},
      {"a link to nowhere",
       [](const QString& path) { ::symlink("/nonexistent/koravel-lock", QFile::encodeName(path).constData()); }},
  };
  // The suite runs a share of the 200 pairs per row that bench/double_start.sh runs.
  const int pairs =
      qEnvironmentVariableIsSet("KORAVEL_START_PAIRS") ? qEnvironmentVariableIntValue("KORAVEL_START_PAIRS") : 20;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TTempDataDir dir;
    const QString path = dir.Path(".koravel.lock");
    std::map<std::string, int> outcomes;
    for (int i = 0; i < pairs; ++i) {
      QFile::remove(path);
      c.make(path);
      ++outcomes[StartTwoAtOnce(dir.Dir().Dir())];
    }
    std::string summary;
    for (const auto& [outcome, count] : outcomes) summary += outcome + " " + std::to_string(count) + "  ";
    std::printf("%s: %s\n", c.name, summary.c_str());
    // One ran, the other found it running.
    EXPECT_EQ(pairs, outcomes["AO"]) << summary;
  }
}

// A client of the test's own on the running copy's socket.
struct TClient {
  explicit TClient(const QString& name) {
    QObject::connect(&Socket, &QLocalSocket::readyRead, [this] { Answer += Socket.readAll(); });
    Socket.connectToServer(name);
  }
  // Closing the socket as it goes may still report; nobody listens by then.
  ~TClient() { QObject::disconnect(&Socket, nullptr, nullptr, nullptr); }
  TClient(const TClient&) = delete;
  TClient& operator=(const TClient&) = delete;
  bool Dropped() const { return Socket.state() == QLocalSocket::UnconnectedState; }
  QLocalSocket Socket;
  QByteArray Answer;
};

class SingleInstanceServer : public ::testing::Test {
 protected:
  void SetUp() override {
    Running.SetTimeouts(2000, 300, 50);
    ASSERT_TRUE(Running.Acquire());
    QObject::connect(&Running, &TSingleInstance::Activated, [this] { ++Activated; });
  }
  static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }

  TTempDataDir Dir;
  TSingleInstance Running{Dir.Dir().Dir()};
  int Activated = 0;
};

TEST_F(SingleInstanceServer, ItAnswersAShowAndDropsEverythingElse) {
  TClient asks(Running.ServerName());
  asks.Socket.write("show\n");
  ASSERT_TRUE(WaitFor([&] { return asks.Dropped(); }));
  EXPECT_EQ(QByteArray("koravel\n"), asks.Answer);
  EXPECT_EQ(1, Activated);

  // Each row: what a client sends; none of it is answered or shows the window.
  const QByteArray kSends[] = {"hello\n", "showx\n", QByteArray(1 << 20, 's'),
                               QByteArray(TSingleInstance::kMaxMessage, 'x') + "\n"};
  for (const QByteArray& send : kSends) {
    SCOPED_TRACE(send.left(10).toStdString());
    TClient client(Running.ServerName());
    client.Socket.write(send);
    ASSERT_TRUE(WaitFor([&] { return client.Dropped(); }));
    EXPECT_EQ(QByteArray(), client.Answer);
  }
  EXPECT_EQ(1, Activated);
  EXPECT_TRUE(Running.Listening());
}

TEST_F(SingleInstanceServer, AClientThatStaysIdleIsDropped) {
  TClient silent(Running.ServerName());
  TClient halfway(Running.ServerName());
  halfway.Socket.write("sh");
  ASSERT_TRUE(WaitFor([&] { return silent.Dropped() && halfway.Dropped(); }));
  EXPECT_EQ(0, Activated);
  // The next one is served.
  EXPECT_TRUE(AskRunningCopy(Running.ServerName(), 0, 2000));
  EXPECT_EQ(1, Activated);
}

TEST_F(SingleInstanceServer, MoreClientsThanItServesAreTurnedAway) {
  // Idle clients are kept for a minute here: whoever is dropped meanwhile was turned away.
  Running.SetTimeouts(2000, 60000, 50);
  std::vector<std::unique_ptr<TClient>> clients;
  clients.reserve(size_t(TSingleInstance::kMaxClients) + 3);
  for (int i = 0; i < TSingleInstance::kMaxClients + 3; ++i)
    clients.push_back(std::make_unique<TClient>(Running.ServerName()));
  auto dropped = [&] {
    int count = 0;
    for (const auto& client : clients) count += client->Dropped();
    return count;
  };
  ASSERT_TRUE(WaitFor([&] { return dropped() == 3; }));
  EXPECT_FALSE(clients.front()->Dropped());
  // Room again once some leave (and the server has seen them go).
  clients.erase(clients.begin(), clients.begin() + 4);
  EXPECT_TRUE(AskRunningCopy(Running.ServerName(), 3000, 2000));
  EXPECT_EQ(1, Activated);
}

// Fewer file descriptors for a while: the holes below the highest in use
// filled, and room left for `room` more.
class TFewFileDescriptors {
 public:
  explicit TFewFileDescriptors(int room) {
    ::getrlimit(RLIMIT_NOFILE, &FSaved);
    int highest = 0;
    for (const QString& entry : QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
      highest = std::max(highest, entry.toInt());
    for (;;) {
      const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      if (fd > highest) {
        ::close(fd);
        break;
      }
      FFillers.push_back(fd);
    }
    rlimit lower = FSaved;
    lower.rlim_cur = rlim_t(highest) + 1 + rlim_t(room);
    ::setrlimit(RLIMIT_NOFILE, &lower);
  }
  ~TFewFileDescriptors() {
    ::setrlimit(RLIMIT_NOFILE, &FSaved);
    for (const int fd : FFillers) ::close(fd);
  }

 private:
  rlimit FSaved{};
  std::vector<int> FFillers;
};

// Once the process runs out of file descriptors, accepting fails and the
// server closes itself; it must come back, or no later start is ever answered.
TEST_F(SingleInstanceServer, TheServerComesBackAfterClosingItself) {
  ASSERT_TRUE(Running.Listening());
  // Connected while there are descriptors; the server has not accepted it yet.
  TClient client(Running.ServerName());
  {
    // None left: accepting fails. (Everything the test itself calls meanwhile
    // has been called before: the sanitizers' first look at a type needs a
    // descriptor too.)
    const TFewFileDescriptors none(0);
    ASSERT_TRUE(WaitFor([&] { return !Running.Listening(); }));
  }
  ASSERT_TRUE(WaitFor([&] { return Running.Listening(); }));
  EXPECT_TRUE(AskRunningCopy(Running.ServerName(), 0, 2000));
  EXPECT_EQ(1, Activated);
}

}  // namespace
