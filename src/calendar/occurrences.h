// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How often a reminder came due in a span of time: the start-up report of
// missed reminders says "missed 26 times" for an hourly one that waited a day.
//
// A reminder's series is its moment and every moment NextOccurrence gives
// from the one before: an hour, a day or a week later; the same day of the
// next month that has it; the same day a year later (29 February becoming
// 28 February in a common year, as the tick moves it). A once reminder has a
// single moment.

#include <cstdint>

#include "platform/datetime.h"

// The number of moments of the series that starts at due which lie in
// [due, end): 0 when end is not after due or either moment is no real one. A
// mode outside 0 to 5 counts as once.
int64_t OccurrencesBefore(int32_t mode, TDateTime due, TDateTime end);
// The moment after a moment of the series, as NextOccurrence gives it with
// the moment's own texts as the base, worked out in numbers: the import
// compares thousands of series with it.
TDateTime NextOccurrenceFrom(int mode, TDateTime moment);
