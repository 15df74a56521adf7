// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup.h"

// Start-up and the whole run happen in RunKoravel; its result becomes the exit status.
int main(int argc, char** argv) {
  return RunKoravel(argc, argv);
}
