// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reminder's id: a 64-bit number kept in eight bytes of its record that no
// build writes otherwise, the three reserved bytes 33..35 (its low bytes)
// and the five bytes 51..55 behind SetTime's zero (its high bytes). Zero
// means "none yet". Every writer of the file keeps the bytes it does not
// write, so the id travels with the record through edits, deletions of
// other records, the catch-up and alarms, and edits by older builds.
//
// Ids are given only when a reminder first needs one (added from the
// command line, imported, exported or listed for a script); a file nobody
// exchanged stays byte for byte as it was.

#include <QString>
#include <cstdint>
#include <functional>

#include "store/datafile.h"

uint64_t RecordId(const TReminderRecord& record);
void SetRecordId(TReminderRecord& record, uint64_t id);

// Where new ids come from: the system's random source in the program.
using TIdSource = std::function<uint64_t()>;
uint64_t RandomId();

// A new id: never zero, never one the image already holds.
uint64_t NewId(const TDataImage& image, const TIdSource& source);
// Gives an id to every record present that has none; true when any was given.
bool GiveIds(TDataImage& image, const TIdSource& source);
// The index of the record that holds the id, or -1.
int64_t FindRecordById(const TDataImage& image, uint64_t id);

// Sixteen lower-case hex digits, as scripts and exported files see it.
QString IdText(uint64_t id);
// The id of such a text; zero when it is not one.
uint64_t ParseIdText(const QString& text);
