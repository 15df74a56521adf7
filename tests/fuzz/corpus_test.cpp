// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzzer's corpus, replayed through the same harness in every build.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <string>
#include <vector>

#include "harness.h"
#include "platform/syscalls.h"

namespace {

std::vector<std::string> gBroken;

void Note(const char* what) {
  gBroken.emplace_back(what);
}

QByteArray ReadInput(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// What the harness found wrong with one input.
std::vector<std::string> Replay(const QByteArray& input) {
  gBroken.clear();
  SetInvariantHandler(Note);
  try {
    FuzzOneInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
  } catch (const std::exception& e) {
    gBroken.push_back(std::string("escaped: ") + e.what());
  }
  SetInvariantHandler(nullptr);
  return gBroken;
}

TEST(FuzzCorpus, EveryFileKeepsEveryInvariant) {
  const QDir corpus(QStringLiteral(KORAVEL_FUZZ_CORPUS));
  const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
  ASSERT_FALSE(names.isEmpty()) << "no corpus in " KORAVEL_FUZZ_CORPUS;
  for (const QString& name : names) {
    const std::vector<std::string> broken = Replay(ReadInput(corpus.filePath(name)));
    for (const std::string& what : broken) ADD_FAILURE() << name.toStdString() << ": " << what;
  }
  // The corpus takes every step somewhere: a start, its note, an alarm, both
  // kinds of deletion, a file read only as far as its Count.
  const THarnessCounts& counts = HarnessCounts();
  EXPECT_GT(counts.Started, 0);
  EXPECT_GT(counts.Notes, 0);
  EXPECT_GT(counts.Rung, 0);
  EXPECT_GT(counts.ArchivedDeletes, 0);
  EXPECT_GT(counts.PlainDeletes, 0);
  EXPECT_GT(counts.LongTails, 0);
}

// The checks bite: with every rename refused, the catch-up's save fails (the
// program runs on from memory) and the harness finds the file's moments not
// moved as the start-up reported.
TEST(FuzzCorpus, ABrokenSaveIsReported) {
  const QByteArray file = ReadInput(QStringLiteral(KORAVEL_FUZZ_CORPUS "/normal-three"));
  ASSERT_FALSE(file.isEmpty());
  const std::vector<std::string> first = Replay(file);
  ASSERT_TRUE(first.empty()) << (first.empty() ? std::string() : first[0]);
  const TSysCalls saved = SysCalls();
  SysCalls().Rename = [](const char*, const char*) {
    errno = EIO;
    return -1;
  };
  const std::vector<std::string> broken = Replay(file);
  SysCalls() = saved;
  ASSERT_FALSE(broken.empty());
  EXPECT_EQ("a missed reminder is reported with its old and new moment", broken.front());
}

}  // namespace
