// SPDX-License-Identifier: GPL-3.0-or-later
// Alarms on every workspace: what can be known without a window manager.
#include "ui/workspaces.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "uitest.h"

TEST(Workspaces, TheStickyStateIsAddedOnceAndTheOthersAreKept) {
  constexpr uint32_t kSticky = 301, kAbove = 7, kSkipTaskbar = 9;
  // Each row: the window's states, and what they become.
  const struct {
    std::vector<uint32_t> States, Want;
  } kCases[] = {
      {{}, {kSticky}},
      {{kAbove}, {kAbove, kSticky}},
      {{kAbove, kSkipTaskbar}, {kAbove, kSkipTaskbar, kSticky}},
      {{kSticky}, {kSticky}},
      {{kAbove, kSticky, kSkipTaskbar}, {kAbove, kSticky, kSkipTaskbar}},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.Want, WithStickyState(c.States, kSticky));
}

TEST(Workspaces, WithoutX11NothingIsAskedAndTheWindowShowsAsEver) {
  QWidget window;
  EXPECT_FALSE(ShowOnEveryWorkspace(&window));
  EXPECT_FALSE(ShowOnEveryWorkspace(nullptr));
  window.show();
  EXPECT_TRUE(window.isVisible());
}
