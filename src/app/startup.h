// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's start: an action without a window, or the application with
// its data folder, the one copy per folder and the real desktop wired in.

// The arguments and the exit status of main.
int RunKoravel(int argc, char** argv);
