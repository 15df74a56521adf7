// SPDX-License-Identifier: GPL-3.0-or-later
#include "schedule/seams.h"

QString ErrorBoxText(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowErrorBox(TMessageBoxes& boxes, const QString& message) {
  boxes.Show(ErrorBoxText(message), QStringLiteral("Koravel"), TMsgIcon::Error, TMsgButtons::Ok);
}
