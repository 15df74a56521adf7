// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/waketimer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "platform/logging.h"
#include "platform/syscalls.h"

namespace {

// The local date and time of a moment, to the millisecond.
QDateTime LocalDateTime(TDateTime moment) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(moment, year, month, day);
  DecodeTime(moment, hour, minute, second, msec);
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}

int64_t NowMs() {
  return QDateTime::currentMSecsSinceEpoch();
}

// Just after the next turn of a second, as the old timer fired.
int64_t NextTurnMs(int64_t now) {
  return now - now % 1000 + 1000 + kJustAfterTurnMs;
}

}  // namespace

std::optional<int64_t> WallClockOf(TDateTime moment) {
  if (!IsValidDateTime(moment)) return std::nullopt;
  const QDateTime local = LocalDateTime(moment);
  if (!local.isValid()) return std::nullopt;
  const int64_t ms = local.toMSecsSinceEpoch();
  // A local time the clock jumps over comes back as another one.
  if (QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime) != local) return std::nullopt;
  // In the hour the clock shows twice Qt may give either instant, depending
  // on what it converted before; the moment rings the first time it comes.
  for (const int64_t back : {int64_t{3600000}, int64_t{1800000}}) {
    const QDateTime earlier = QDateTime::fromMSecsSinceEpoch(ms - back, Qt::LocalTime);
    if (earlier.date() == local.date() && earlier.time() == local.time()) return ms - back;
  }
  return ms;
}

int64_t FireTimeOf(TDateTime moment, int64_t nowMs) {
  if (const std::optional<int64_t> wall = WallClockOf(moment)) return *wall;
  int64_t at = NextTurnMs(nowMs);
  // A moment in a gap of the local clock: wake before the gap and look again.
  if (const std::optional<int64_t> early = WallClockOf(moment - 3.0 / 24)) at = std::max(*early, at);
  return at;
}

struct TWallClockTimer::TImpl {
  int Fd = -1;
  std::unique_ptr<QSocketNotifier> Notifier;
  QTimer Fallback;
  bool Armed = false;
};

TWallClockTimer::TWallClockTimer() : FImpl(std::make_unique<TImpl>()) {
  FImpl->Fd = SysCalls().TimerFdCreate(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  const int createError = errno;
  FImpl->Fallback.setSingleShot(true);
  FImpl->Fallback.setTimerType(Qt::PreciseTimer);
  QObject::connect(&FImpl->Fallback, &QTimer::timeout, [this] {
    FImpl->Armed = false;
    if (OnFire) OnFire(false);
  });
  if (FImpl->Fd < 0) {
    qCDebug(lcAlarm) << "no timerfd, waking after each turn of a second:" << std::strerror(createError);
    return;
  }
  FImpl->Notifier = std::make_unique<QSocketNotifier>(FImpl->Fd, QSocketNotifier::Read);
  QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated, [this] {
    // Expired, or cancelled because the clock was set.
    uint64_t expirations;
    ssize_t n;
    do n = SysCalls().Read(FImpl->Fd, &expirations, sizeof expirations);
    while (n < 0 && errno == EINTR);
    const bool clockSet = n < 0 && errno == ECANCELED;
    if (n < 0 && !clockSet) return;  // nothing to read: not ours to act on
    FImpl->Armed = false;
    if (OnFire) OnFire(clockSet);
  });
}

TWallClockTimer::~TWallClockTimer() {
  FImpl->Notifier.reset();
  if (FImpl->Fd >= 0) SysCalls().Close(FImpl->Fd);
}

bool TWallClockTimer::Precise() const {
  return FImpl->Fd >= 0;
}

void TWallClockTimer::ArmAt(TDateTime moment) {
  FImpl->Armed = true;
  const int64_t now = NowMs();
  if (!Precise()) {
    FImpl->Fallback.start(int(NextTurnMs(now) - now));
    return;
  }
  // Zero would disarm the timer: a moment already past fires at once.
  const int64_t at = std::max<int64_t>(FireTimeOf(moment, now), 1);
  itimerspec when{};
  when.it_value.tv_sec = at / 1000;
  when.it_value.tv_nsec = long(at % 1000) * 1000000;
  if (SysCalls().TimerFdSetTime(FImpl->Fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0) {
    qCDebug(lcAlarm) << "timerfd refused the moment, waking after the next turn of a second:" << std::strerror(errno);
    FImpl->Fallback.start(int(NextTurnMs(now) - now));
  }
}

void TWallClockTimer::Stop() {
  FImpl->Armed = false;
  FImpl->Fallback.stop();
  if (Precise()) {
    const itimerspec none{};
    SysCalls().TimerFdSetTime(FImpl->Fd, TFD_TIMER_ABSTIME, &none, nullptr);
  }
}

bool TWallClockTimer::Armed() const {
  return FImpl->Armed;
}
