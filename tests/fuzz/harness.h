// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One input of the fuzzer, and of the corpus replay test: the bytes are a data
// file. It is written into a temporary data folder (made once per process) and
// the program goes over it as it would: the file is read, the program starts
// at a set moment, the alarm tick runs at a few moments, the list is refreshed
// and rows are deleted, with and without the archive. Our own errors
// (EPlatformError) are outcomes like any other; what must hold whatever the
// file says is checked after each step.
//
// The input's last byte also picks what happens (the file keeps it):
//   bits 0-1  the start moment: 0 the second before the first reminder whose
//             moment a clock can show (so it rings at the first tick), 1 the
//             same for the last such reminder, 2 a fixed moment, 3 a day after
//             the latest such reminder (everything is caught up at start)
//   bits 2-4  the row deleted first
//   bit 5     the first deletion archives, the second does not (or the other way)
//   bit 6     the clock is set back an hour between the ticks
//   bit 7     the file is lengthened by a long tail of zeros after the input
// An input of one byte only chooses: the program then starts without a file.

#include <cstddef>
#include <cstdint>

void FuzzOneInput(const uint8_t* data, size_t size);

// How far the inputs so far went: the replay test asks that its corpus
// reaches every step.
struct THarnessCounts {
  int Inputs = 0;
  int Started = 0;          // the program started over the file
  int Notes = 0;            // the start told of damaged moments or missing records
  int Rung = 0;             // alarms that rang
  int ArchivedDeletes = 0;  // rows deleted into the archive
  int PlainDeletes = 0;     // rows deleted directly
  int LongTails = 0;        // files read only as far as their Count
};
const THarnessCounts& HarnessCounts();

// Called with a description of each broken invariant. Without a handler the
// harness prints it and aborts, so that the fuzzer keeps the input.
using TInvariantHandler = void (*)(const char* what);
void SetInvariantHandler(TInvariantHandler handler);
