// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One input of the import fuzzer: the bytes are a calendar file, imported
// into a data file of three reminders at a set moment. Whatever the bytes
// say, the import either refuses with a message and changes nothing, or
// leaves a data file whose Count matches its records, whose new records
// have ids of their own and texts that fit their slots; importing the same
// bytes again adds nothing.

#include <cstddef>
#include <cstdint>

// Returns a description of the first broken rule, or nullptr.
const char* ImportOneInput(const uint8_t* data, size_t size);
