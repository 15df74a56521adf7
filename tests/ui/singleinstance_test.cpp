// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/singleinstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <functional>

#include "testutil.h"

namespace {

// Pumps the event loop in slices of at most 50 ms until done returns true or about 5 seconds pass,
// so a test can wait for a signal that arrives through the loop without hanging if it never comes.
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
  // The first copy holds this directory, so the second Acquire fails; the request to come forward
  // reaches the first copy only through the event loop, hence the wait below.
  EXPECT_FALSE(second.Acquire());
  ProcessEventsUntil([&] { return activated > 0; });
  EXPECT_EQ(1, activated);
  // It wrote nothing beside the lock.
  EXPECT_FALSE(QFile::exists(dir.DataFile()));
}

// Each directory gets its own server name, so two copies in different directories both acquire.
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
  // The child takes the lock and leaves with _exit, which runs no destructors, so the QLockFile is
  // never unlocked and its file outlives a process that is gone.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    QLockFile lock(dir.Path(".koravel.lock"));
    _exit(lock.tryLock(0) ? 0 : 1);  // no unlock: the lock file stays
  }
  int status = 0;
  // Reaping the child first makes sure the lock's owner is dead before the next start looks at the
  // file.
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_EQ(0, WEXITSTATUS(status));
  ASSERT_TRUE(QFile::exists(dir.Path(".koravel.lock")));

  TSingleInstance next(dir.Dir().Dir());
  EXPECT_TRUE(next.Acquire());
}

// Leaving the inner scope destroys first, which must release the lock so that a later copy in the
// same directory acquires it.
TEST(SingleInstance, TheLockGoesWithTheCopy) {
  TTempDataDir dir;
  {
    TSingleInstance first(dir.Dir().Dir());
    ASSERT_TRUE(first.Acquire());
  }
  TSingleInstance again(dir.Dir().Dir());
  EXPECT_TRUE(again.Acquire());
}

}  // namespace
