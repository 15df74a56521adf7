// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/datadir.h"

#include <gtest/gtest.h>

#include "testutil.h"

TEST(DataDir, FilesLieInTheDirectory) {
  const TDataDir dir(QStringLiteral("/opt/koravel"));
  EXPECT_EQ(QStringLiteral("/opt/koravel/Vesk.Dat"), dir.DataFilePath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/备忘录.rtf"), dir.ArchivePath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/Koravel.ini"), dir.SettingsPath());
  EXPECT_EQ(QStringLiteral("/opt/koravel/Koravel-snoozes.json"), dir.SnoozesPath());
}
