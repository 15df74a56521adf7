// SPDX-License-Identifier: GPL-3.0-or-later
// The sync tests run on a QCoreApplication: the client waits for its answers
// in local event loops. The servers they start end with the program.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "davserver.h"

// A child of the fault tests: one sync that ends at a set point.
int RunCrashChild();

int main(int argc, char** argv) {
  // Wall-clock time of the tests: UTC, whatever the machine's zone is.
  qputenv("TZ", "UTC0");
  QCoreApplication app(argc, argv);
  if (qEnvironmentVariableIsSet("KORAVEL_CRASH_CHILD")) return RunCrashChild();
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  TDavServer::StopAll();
  return result;
}
