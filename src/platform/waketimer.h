// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Stands in for the old runtime's one-second timer. The alarm tick only has
// work when a reminder falls due, so instead of firing every second this timer
// fires at a wall-clock moment: a Linux timerfd on CLOCK_REALTIME armed for an
// absolute time, which also counts time spent suspended and fires at once when
// the clock is set. Where there is no such timer it fires just after each turn
// of a second, as the old timer did. Either way it calls back on the thread's
// event loop, inside nested loops too.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/datetime.h"

class TWakeTimer {
 public:
  virtual ~TWakeTimer() = default;
  // Fires once at the local moment, or at once when it has passed; arming
  // again replaces the moment.
  virtual void ArmAt(TDateTime moment) = 0;
  virtual void Stop() = 0;
  virtual bool Armed() const = 0;
  // Called when the timer fires: at the moment, or early because the clock
  // was set (clockSet true).
  std::function<void(bool clockSet)> OnFire;
};

// How long after the turn of a second a tick for it runs. The wall-clock
// timer never fires early, so the tick reads that second; later would only
// make the alarm late.
constexpr int64_t kJustAfterTurnMs = 1;

// The real one, on the real clock.
class TWallClockTimer : public TWakeTimer {
 public:
  TWallClockTimer();
  ~TWallClockTimer() override;
  void ArmAt(TDateTime moment) override;
  void Stop() override;
  bool Armed() const override;
  // False where the timer falls back to firing every second.
  bool Precise() const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// When a timer armed at now (milliseconds since 1970, UTC) for the local
// moment fires: at its wall-clock time, just after the next turn of a second
// when that has passed, and for a moment in a gap of the local clock, three
// hours before it or else at the next turn, to look again.
int64_t FireTimeOf(TDateTime moment, int64_t nowMs);

// The wall-clock time (milliseconds since 1970, UTC) at which the local clock
// first shows the moment; nothing when the moment is not a local time the
// clock can show (it falls in a gap the clock jumps over).
std::optional<int64_t> WallClockOf(TDateTime moment);
