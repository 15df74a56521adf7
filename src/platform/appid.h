// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The reverse-DNS name the desktop knows Koravel by. The installed menu
// entry, icon and AppStream data carry it; so do the entry that starts
// Koravel at login and the notifications it posts.

#include <QString>

inline const QString kApplicationId = QStringLiteral("io.github.koravel.Koravel");
