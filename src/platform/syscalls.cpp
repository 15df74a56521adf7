// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/syscalls.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>

namespace {

int RealOpen(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}

const TSysCalls kReal{RealOpen,    ::close,  ::pread,          ::pwrite,          ::write,  ::fsync,
                      ::ftruncate, ::rename, ::mkostemp,       ::fchmod,          ::fchown, ::unlink,
                      ::flock,     ::lseek,  ::timerfd_create, ::timerfd_settime, ::read};

}  // namespace

TSysCalls& SysCalls() {
  static TSysCalls calls = kReal;
  return calls;
}

const TSysCalls& RealSysCalls() {
  return kReal;
}
