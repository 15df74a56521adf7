// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers shared by the exchange tests.

#include <libical/ical.h>

#include <QByteArray>
#include <QRegularExpression>

#include "exchange/ical.h"

// The tests' local zone: one with summer time, whatever the machine's is.
inline TExchangeZone BerlinZone() {
  return TExchangeZone{QByteArrayLiteral("Europe/Berlin")};
}

// A calendar text parsed by libical alone, freed at the end.
class TParsed {
 public:
  explicit TParsed(const QByteArray& text) : FRoot(icalparser_parse_string(text.constData())) {}
  ~TParsed() {
    if (FRoot) icalcomponent_free(FRoot);
  }
  TParsed(const TParsed&) = delete;
  TParsed& operator=(const TParsed&) = delete;
  icalcomponent* Calendar() const { return FRoot; }

 private:
  icalcomponent* FRoot;
};
