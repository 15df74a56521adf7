// SPDX-License-Identifier: GPL-3.0-or-later
// Widget tests run on the offscreen platform with a set clock and a temporary
// data directory; they never open a real display.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "ui/application.h"
#include "uitest.h"

extern "C" const char* __lsan_default_suppressions() {
  // Allocations that Qt and its plugins keep for the life of the process.
  return "leak:libQt6Core\nleak:libQt6Gui\nleak:libQt6Widgets\nleak:libfontconfig\nleak:libglib\nleak:libdbus\n"
         "leak:libQt6Multimedia\nleak:libpulse\n";
}

TFakeBoxes& AppErrorBoxes() {
  static TFakeBoxes boxes;
  return boxes;
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Whatever Qt looks up in the user's home, it finds in a folder of the test's own.
  QTemporaryDir home;
  const QByteArray root = home.path().toLocal8Bit();
  qputenv("HOME", root);
  qputenv("XDG_CONFIG_HOME", root + "/config");
  qputenv("XDG_DATA_HOME", root + "/data");
  qputenv("XDG_CACHE_HOME", root + "/cache");
  qputenv("XDG_STATE_HOME", root + "/state");
  // The single-copy sockets; private to the user, as a session's own is.
  QTemporaryDir runtime;
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  ::testing::InitGoogleTest(&argc, argv);
  TKoravelApp app(argc, argv, AppErrorBoxes());
  return RUN_ALL_TESTS();
}
