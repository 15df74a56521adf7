// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the store's tests.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <csignal>
#include <cstdint>
#include <functional>

#include "platform/datetime.h"
#include "platform/errors.h"
#include "store/datafile.h"

inline QByteArray Bytes(const TReminderRecord& record) {
  return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

// What a child of RunWithFileSizeLimit ended with, when not its body's own result.
constexpr int kChildWriteError = 100;
constexpr int kChildOtherError = 101;
constexpr int kChildCrashed = 102;

// Runs body in a child process that may not write at or beyond byte `limit`
// of any file, as on a full disk: such a write fails instead of raising a
// signal. Gives body's result (0 to 99) or one of the codes above; the parent
// then looks at what the child left on disk.
inline int RunWithFileSizeLimit(int64_t limit, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = kChildCrashed;
    try {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit lim{};
      if (getrlimit(RLIMIT_FSIZE, &lim) == 0) {
        lim.rlim_cur = rlim_t(limit);
        if (setrlimit(RLIMIT_FSIZE, &lim) == 0) code = body();
      }
    } catch (const EWriteError&) {
      code = kChildWriteError;
    } catch (...) {
      code = kChildOtherError;
    }
    // _exit: the child must not run the parent's destructors (the temporary directory).
    _exit(code);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return kChildCrashed;
  return WEXITSTATUS(status);
}
