// SPDX-License-Identifier: GPL-3.0-or-later
// The libFuzzer entry point (built with -DKORAVEL_FUZZ=ON and clang).
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzOneInput(data, size);
  return 0;
}
