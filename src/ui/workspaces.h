// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An alarm must be seen whichever workspace the person is on: its windows ask
// to be on every one. Under X11 that is _NET_WM_DESKTOP 0xFFFFFFFF and the
// sticky state, set on the window before it is mapped (the window manager
// reads them then) and asked of the window manager for one already mapped.
// Wayland's shells offer a client no such request, so there the compositor
// decides.

#include <cstdint>
#include <vector>

class QWidget;

// Asks for window (a top-level widget) to show on every workspace. Call
// before it is mapped, e.g. from its show event. True when the request was
// made (an X11 display), false where the platform has none.
bool ShowOnEveryWorkspace(QWidget* window);

// The window's _NET_WM_STATE atoms with sticky among them, once, the others
// kept as they were.
std::vector<uint32_t> WithStickyState(std::vector<uint32_t> states, uint32_t sticky);
