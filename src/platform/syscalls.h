// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system calls through which the file layer reads and writes and the wake
// timer waits, gathered in one table. The program uses the real ones; the
// fault tests put wrappers in that make the Nth call fail, write half, or end
// the process just before it, to show that no store operation can lose,
// duplicate or tear a reminder; the timer's tests take its timerfd away or
// have it report a clock that was set.

#include <sys/types.h>

#include <ctime>

struct TSysCalls {
  int (*Open)(const char* path, int flags, mode_t mode);
  int (*Close)(int fd);
  ssize_t (*PRead)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*PWrite)(int fd, const void* buffer, size_t count, off_t offset);
  ssize_t (*Write)(int fd, const void* buffer, size_t count);
  int (*FSync)(int fd);
  int (*FTruncate)(int fd, off_t size);
  int (*Rename)(const char* from, const char* to);
  int (*MkOsTemp)(char* pattern, int flags);
  int (*FChmod)(int fd, mode_t mode);
  int (*FChown)(int fd, uid_t owner, gid_t group);
  int (*Unlink)(const char* path);
  int (*Flock)(int fd, int operation);
  off_t (*LSeek)(int fd, off_t offset, int whence);
  int (*TimerFdCreate)(int clock, int flags);
  int (*TimerFdSetTime)(int fd, int flags, const itimerspec* value, itimerspec* old);
  ssize_t (*Read)(int fd, void* buffer, size_t count);
};

// The table in use.
TSysCalls& SysCalls();
// The real calls, for wrappers to call on.
const TSysCalls& RealSysCalls();
