// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The forms make their controls as the old forms were laid out: each with
// its object name (which tests and the glossary use) at a fixed place.

#include <QLatin1String>
#include <QRect>
#include <QWidget>

template <typename T>
T* NewControl(QWidget* parent, const char* name, const QRect& place) {
  auto* control = new T(parent);
  control->setObjectName(QLatin1String(name));
  control->setGeometry(place);
  return control;
}
