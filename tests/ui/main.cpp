// Widget tests run on the offscreen platform with a set clock and a temporary
// data directory; they never open a real display.
#include <gtest/gtest.h>

#include "ui/application.h"

extern "C" const char* __lsan_default_suppressions() {
  // Allocations that Qt and its plugins keep for the life of the process.
  return "leak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n";
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  TKoravelApp app(argc, argv);
  return RUN_ALL_TESTS();
}
