// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-written calendars and a few cut and mangled forms of them, through
// the import fuzzer's harness in every build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "ical_harness.h"

namespace {

QByteArray ReadInput(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

const char* Import(const QByteArray& input) {
  return ImportOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
}

TEST(IcalFuzzCorpus, EveryCalendarAndEveryCutOfItKeepsTheRules) {
  const QStringList files = QDir(QStringLiteral(KORAVEL_ICAL_CORPUS)).entryList({QStringLiteral("*.ics")}, QDir::Files);
  ASSERT_GE(files.size(), 2);
  int inputs = 0;
  for (const QString& name : files) {
    const QByteArray whole = ReadInput(QStringLiteral(KORAVEL_ICAL_CORPUS "/") + name);
    ASSERT_FALSE(whole.isEmpty()) << name.toStdString();
    // The file, cut at a few places, and with its lines' ends mangled.
    std::vector<QByteArray> inputsOf{whole, QByteArray(whole).replace("\r\n", "\n"),
                                     QByteArray(whole).replace('\n', '\r'), QByteArray(whole).replace(":", ";")};
    for (int parts = 2; parts <= 7; ++parts) inputsOf.push_back(whole.left(whole.size() * (parts - 1) / parts));
    for (const QByteArray& input : inputsOf) {
      SCOPED_TRACE(name.toStdString() + " " + std::to_string(input.size()));
      const char* broken = Import(input);
      EXPECT_EQ(nullptr, broken) << (broken ? broken : "");
      ++inputs;
    }
  }
  EXPECT_GE(inputs, 20);
}

}  // namespace
