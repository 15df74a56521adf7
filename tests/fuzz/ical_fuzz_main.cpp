// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the import: a broken rule aborts, so the input is kept.
#include <cstdio>
#include <cstdlib>

#include "ical_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const char* broken = ImportOneInput(data, size)) {
    std::fprintf(stderr, "broken: %s\n", broken);
    std::abort();
  }
  return 0;
}
