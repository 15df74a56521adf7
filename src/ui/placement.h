// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where our framed windows appear: centred on the screen, frame and all.

class QWidget;

// Centres the window's whole frame, title bar included, in its screen's
// available area. The frame is known only once the window system has framed
// the window (under X11 some time after the first show); until then the
// client area is centred, and the first move, resize or activation that finds
// the frame centres the whole window, once. After the window's first
// activation it is left where the user puts it, framed or not.
void CentreOnScreen(QWidget* window);
