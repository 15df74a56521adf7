// SPDX-License-Identifier: GPL-3.0-or-later
// Faults injected into every system call of every operation that writes the
// data file: the call fails, writes half and fails, or the process ends just
// before it. Whatever happens, no reminder is lost, none is duplicated, none
// is torn, and the file opens.
#include <errno.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

#include "platform/syscalls.h"
#include "schedule/mainlogic.h"
#include "store/recordid.h"
#include "store/remove.h"
#include "store/rulebook.h"
#include "store/save.h"
#include "testutil.h"

namespace {

// Interfere: another program acts just before the call, which then goes on.
enum class TFault { None, Fail, Half, Crash, Interfere };

// The injection in force: the Nth call from arming on meets the fault.
struct TInjection {
  TFault Fault = TFault::None;
  int At = 0;
  int Calls = 0;
  int Errno = EIO;              // what the failed call says
  std::function<void()> Other;  // what another program does, for Interfere
};
TInjection gInjection;

// True when this call is the one to fail; a crash happens here and now.
bool Hit() {
  ++gInjection.Calls;
  if (gInjection.Fault == TFault::None || gInjection.Calls != gInjection.At) return false;
  if (gInjection.Fault == TFault::Crash) ::_exit(99);
  if (gInjection.Fault == TFault::Interfere) {
    // The other program's calls are its own, not counted or faulted.
    const TSysCalls injected = SysCalls();
    SysCalls() = RealSysCalls();
    gInjection.Other();
    SysCalls() = injected;
    return false;
  }
  errno = gInjection.Errno;
  return true;
}

ssize_t HalfThenFail(ssize_t written) {
  (void)written;
  errno = ENOSPC;
  return -1;
}

const TSysCalls kInjected{
    [](const char* p, int f, mode_t m) { return Hit() ? -1 : RealSysCalls().Open(p, f, m); },
    [](int fd) {
      // A close that fails has closed the descriptor all the same.
      const bool hit = Hit();
      const int result = RealSysCalls().Close(fd);
      return hit ? -1 : result;
    },
    [](int fd, void* b, size_t n, off_t o) -> ssize_t { return Hit() ? -1 : RealSysCalls().PRead(fd, b, n, o); },
    [](int fd, const void* b, size_t n, off_t o) -> ssize_t {
      if (!Hit()) return RealSysCalls().PWrite(fd, b, n, o);
      if (gInjection.Fault != TFault::Half) return -1;
      return HalfThenFail(RealSysCalls().PWrite(fd, b, n / 2, o));
    },
    [](int fd, const void* b, size_t n) -> ssize_t {
      if (!Hit()) return RealSysCalls().Write(fd, b, n);
      if (gInjection.Fault != TFault::Half) return -1;
      return HalfThenFail(RealSysCalls().Write(fd, b, n / 2));
    },
    [](int fd) { return Hit() ? -1 : RealSysCalls().FSync(fd); },
    [](int fd, off_t s) { return Hit() ? -1 : RealSysCalls().FTruncate(fd, s); },
    [](const char* a, const char* b) { return Hit() ? -1 : RealSysCalls().Rename(a, b); },
    [](char* p, int f) { return Hit() ? -1 : RealSysCalls().MkOsTemp(p, f); },
    [](int fd, mode_t m) { return Hit() ? -1 : RealSysCalls().FChmod(fd, m); },
    [](int fd, uid_t u, gid_t g) { return Hit() ? -1 : RealSysCalls().FChown(fd, u, g); },
    [](const char* p) { return Hit() ? -1 : RealSysCalls().Unlink(p); },
    [](int fd, int op) { return Hit() ? -1 : RealSysCalls().Flock(fd, op); },
    [](int fd, off_t o, int w) -> off_t { return Hit() ? -1 : RealSysCalls().LSeek(fd, o, w); },
    // The wake timer's calls are not the store's: passed on untouched.
    [](int c, int f) { return RealSysCalls().TimerFdCreate(c, f); },
    [](int fd, int f, const itimerspec* v, itimerspec* o) { return RealSysCalls().TimerFdSetTime(fd, f, v, o); },
    [](int fd, void* b, size_t n) { return RealSysCalls().Read(fd, b, n); },
};

const char* kNow = "2026-06-15 12:00:00";

// Five reminders that no two share a title or a text; two are past due.
// Three have ids, which every operation must carry along with the record.
std::vector<TReminderRecord> Stored() {
  std::vector<TReminderRecord> records;
  const char* moments[] = {"2026-06-15 11:00:00", "2026-06-15 12:00:00", "2026-06-16 08:00:00", "2026-06-14 09:00:00",
                           "2026-06-20 07:30:00"};
  records.reserve(5);
  for (int i = 0; i < 5; ++i)
    records.push_back(MakeRecord("title " + QByteArray::number(i), rmDaily, "0615110000", moments[i],
                                 "text " + QByteArray::number(i)));
  SetRecordId(records[0], 0xa1a2a3a4a5a6a7a8u);
  SetRecordId(records[2], 0x0102030405060708u);
  SetRecordId(records[3], 0xffeeddccbbaa9988u);
  return records;
}

// The ids "give every reminder an id" hands out, in order.
constexpr uint64_t kGivenIds[] = {0x1111, 0x2222};

// A record with its moment left out: what a tear would change.
QByteArray Identity(const TReminderRecord& record) {
  TReminderRecord copy = record;
  copy.NextTime = 0;
  return QByteArray(reinterpret_cast<const char*>(&copy), sizeof copy);
}

struct TOperation {
  const char* Name;
  bool StartsWithoutFile;
  // Runs in the child; anything that reaches the file goes through the table.
  std::function<void(const TTempDataDir& dir, const TClock& clock)> Run;
  // The identities a record may have afterwards, beyond the stored ones.
  std::vector<TReminderRecord> Also;
  // Identities that may be gone afterwards.
  std::set<QByteArray> MayGo;
  // What else must hold afterwards; empty when it does.
  std::function<QString(const TTempDataDir& dir)> AlsoHolds = nullptr;
};

const QByteArray kWeekdays = "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";

// A reminder's rule is on it exactly when the record is the one saved with
// it, and on no other record.
QString RuleAgrees(const TTempDataDir& dir, const TReminderRecord& ruled) {
  const TDataImage image = LoadDataImage(dir.DataFile());
  const TRuleBook rules = LoadRules(RuleFilePath(dir.DataFile()));
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) {
    const TReminderRecord record = ReadRecord(image, i);
    const bool isRuled = Identity(record) == Identity(ruled);
    const TRepeatRule* rule = RuleOf(rules, record);
    if (isRuled && (!rule || rule->Text != kWeekdays)) return QStringLiteral("the reminder saved with a rule has none");
    if (!isRuled && rule) return QStringLiteral("record %1 has a rule it was never given").arg(i);
  }
  return QString();
}

TReminderInput AddInput() {
  TReminderInput input;
  input.OpenMode = omAdd;
  input.Title = "added";
  input.Mode = rmWeekly;
  input.SetTime = {QStringLiteral("6"), QStringLiteral("20"), QStringLiteral("9"), QStringLiteral("0"),
                   QStringLiteral("0")};
  input.Content = "added text";
  return input;
}

std::vector<TOperation> Operations() {
  const std::vector<TReminderRecord> stored = Stored();
  TReminderRecord added{};
  SetSlotText(added.Title, "added");
  added.Active = 1;
  added.Mode = rmWeekly;
  SetSlotText(added.SetTime, "0620090000");
  SetSlotText(added.Content, "added text");
  TReminderRecord edited = stored[2];
  SetSlotText(edited.Title, "edited");
  SetSlotText(edited.Content, "edited text");
  SetSlotText(edited.SetTime, "0620090000");
  edited.Mode = rmWeekly;
  TReminderRecord ruled = stored[2];
  SetSlotText(ruled.Title, "ruled");
  SetSlotText(ruled.SetTime, "0620090000");
  ruled.Mode = rmDaily;
  TReminderRecord given1 = stored[1], given4 = stored[4];
  SetRecordId(given1, kGivenIds[0]);
  SetRecordId(given4, kGivenIds[1]);
  return {
      {"create the file", true, [](const TTempDataDir& dir, const TClock&) { CreateDataFile(dir.DataFile()); }, {}, {}},
      {"save, adding",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TReminderRecord record{};
         TDataHeader header{};
         SaveReminder(dir.DataFile(), AddInput(), record, header, clock);
       },
       {added},
       {}},
      {"save, editing",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TReminderInput input = AddInput();
         input.OpenMode = omEdit;
         input.EditIndex = 2;
         input.Title = "edited";
         input.Content = "edited text";
         TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive, 2);
         TDataHeader header{};
         SaveReminder(dir.DataFile(), input, record, header, clock);
       },
       {edited},
       {Identity(stored[2])}},
      // Both files: the rule file first, then the data file.
      {"save, giving a rule",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TReminderInput input = AddInput();
         input.OpenMode = omEdit;
         input.EditIndex = 2;
         input.Title = "ruled";
         input.Content = "text 2";
         input.Rule = kWeekdays;
         TReminderRecord record = ReadRecordFromFile(dir.DataFile(), TFileMode::fmOpenReadWriteExclusive, 2);
         TDataHeader header{};
         SaveReminder(dir.DataFile(), input, record, header, clock);
       },
       {ruled},
       {Identity(stored[2])},
       [ruled](const TTempDataDir& dir) { return RuleAgrees(dir, ruled); }},
      {"delete into the archive",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TDataHeader header{};
         TReminderRecord record{};
         const QString archive = dir.Archive();
         DeleteRecord(dir.DataFile(), &archive, 1, 5, header, record, clock);
       },
       {},
       {Identity(stored[1])}},
      {"delete directly",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TDataHeader header{};
         TReminderRecord record{};
         DeleteRecord(dir.DataFile(), nullptr, 3, 5, header, record, clock);
       },
       {},
       {Identity(stored[3])}},
      {"catch-up at start-up",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TFakeRows rows;
         TListBuffers buffers;
         RefreshList(rows, buffers, dir.DataFile(), clock, true);
       },
       {},
       {}},
      {"an alarm rings",
       false,
       [](const TTempDataDir& dir, const TClock& clock) {
         TFakeRows rows;
         TFakeAlarms alarms;
         TFakeBoxes boxes;
         TFixedClock ticking(Moment(QString::fromLatin1(kNow)) - 1.0 / 86400);
         TMainLogic logic(rows, alarms, boxes, ticking, dir.Dir());
         // The start-up catch-up is not under test here: it happens before arming.
         const TInjection armed = gInjection;
         gInjection.Fault = TFault::None;
         logic.StartUp();
         gInjection = armed;
         gInjection.Calls = 0;
         ticking.Set(clock.Now() + 0.01 / 86400);
         logic.Tick();
       },
       {},
       {}},
      {"give every reminder an id",
       false,
       [](const TTempDataDir& dir, const TClock&) {
         int next = 0;
         ChangeDataFile(dir.DataFile(),
                        [&](TDataImage& image) { return GiveIds(image, [&next] { return kGivenIds[next++]; }); });
       },
       {given1, given4},
       {Identity(stored[1]), Identity(stored[4])}},
  };
}

// Runs the operation in a child process with the injection armed; the exit
// status says how it ended (0 done, 1 an error, 99 ended at the fault), and
// how many calls it made comes back through a pipe.
int RunInChild(const TOperation& op, const TTempDataDir& dir, TInjection injection, int* calls) {
  int pipe[2];
  if (::pipe(pipe) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    const TFixedClock clock(Moment(QString::fromLatin1(kNow)));
    gInjection = std::move(injection);
    SysCalls() = kInjected;
    int status = 0;
    try {
      op.Run(dir, clock);
    } catch (...) {
      status = 1;
    }
    SysCalls() = RealSysCalls();
    const int made = gInjection.Calls;
    if (::write(pipe[1], &made, sizeof made) != sizeof made) status = 2;
    ::_exit(status);
  }
  ::close(pipe[1]);
  int made = 0;
  if (::read(pipe[0], &made, sizeof made) == sizeof made && calls) *calls = made;
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a person would find wrong with the file; empty when nothing.
QString Check(const TOperation& op, const TTempDataDir& dir, const std::vector<TReminderRecord>& stored) {
  if (!QFile::exists(dir.DataFile())) return op.StartsWithoutFile ? QString() : QStringLiteral("the file is gone");
  const QByteArray bytes = ReadAll(dir.DataFile());
  if (op.StartsWithoutFile)
    return bytes == MakeDataFile({}) ? QString() : QStringLiteral("a new file that is not the empty one");
  try {
    const TDataImage image = LoadDataImage(dir.DataFile());
    const TDataHeader header = ReadHeader(image);
    if (!CheckSignature(header)) return QStringLiteral("the signature is gone");
    if (image.RecordsPresent() != header.Count || image.FileSize() != 8 + 320 * qint64(header.Count))
      return QStringLiteral("Count and the records disagree");
    std::set<QByteArray> known, seen;
    for (const auto& r : stored) known.insert(Identity(r));
    for (const auto& r : op.Also) known.insert(Identity(r));
    for (uint32_t i = 0; i < header.Count; ++i) {
      const QByteArray identity = Identity(ReadRecord(image, i));
      if (!known.count(identity)) return QStringLiteral("record %1 is torn").arg(i);
      if (!seen.insert(identity).second) return QStringLiteral("record %1 is there twice").arg(i);
    }
    for (const auto& r : stored)
      if (!seen.count(Identity(r)) && !op.MayGo.count(Identity(r)))
        return QStringLiteral("%1 is lost").arg(QString::fromLatin1(SlotText(r.Title)));
    // A reminder deleted into the archive is in the archive.
    if (QByteArray(op.Name).contains("archive") && !seen.count(Identity(stored[1])) &&
        !(QFile::exists(dir.Archive()) && ReadAll(dir.Archive()).contains("title 1")))
      return QStringLiteral("deleted without its archive entry");
  } catch (const std::exception& e) {
    return QStringLiteral("the file does not open: ") + QString::fromLocal8Bit(e.what());
  }
  return op.AlsoHolds ? op.AlsoHolds(dir) : QString();
}

TEST(FaultInjection, NoOperationLosesDuplicatesOrTearsAReminder) {
  const std::vector<TReminderRecord> stored = Stored();
  const QByteArray before = MakeDataFile(stored);
  int points = 0;
  for (const TOperation& op : Operations()) {
    SCOPED_TRACE(op.Name);
    // A clean run says how many calls there are to fault.
    int calls = 0;
    {
      TTempDataDir dir;
      if (!op.StartsWithoutFile) WriteAll(dir.DataFile(), before);
      ASSERT_EQ(0, RunInChild(op, dir, {}, &calls));
      EXPECT_EQ(QString(), Check(op, dir, stored));
      ASSERT_GT(calls, 3);
    }
    for (int at = 1; at <= calls; ++at) {
      for (const TFault fault : {TFault::Fail, TFault::Half, TFault::Crash}) {
        SCOPED_TRACE(QStringLiteral("call %1, %2").arg(at).arg(int(fault)).toStdString());
        TTempDataDir dir;
        if (!op.StartsWithoutFile) WriteAll(dir.DataFile(), before);
        const int status = RunInChild(op, dir, {fault, at, 0, EIO, {}}, nullptr);
        EXPECT_TRUE(status == 0 || status == 1 || (fault == TFault::Crash && status == 99)) << status;
        EXPECT_EQ(QString(), Check(op, dir, stored));
        // The next start clears what a crash left behind.
        RemoveStaleTempFiles(dir.DataFile());
        RemoveStaleTempFiles(RuleFilePath(dir.DataFile()));
        EXPECT_EQ(QStringList(),
                  QDir(dir.Dir().Dir())
                      .entryList({QStringLiteral(".Vesk.Dat.*"), QStringLiteral(".Koravel-rules.json.*")},
                                 QDir::Files | QDir::Hidden));
        ++points;
      }
    }
  }
  std::printf("[ fault points tried: %d ]\n", points);
}

// The injection in force, in this process, for as long as this lives.
class TInjectedHere {
 public:
  explicit TInjectedHere(TInjection injection) {
    gInjection = std::move(injection);
    SysCalls() = kInjected;
  }
  ~TInjectedHere() { SysCalls() = RealSysCalls(); }
  TInjectedHere(const TInjectedHere&) = delete;
  TInjectedHere& operator=(const TInjectedHere&) = delete;
};

// A failed save of the start-up catch-up (any call of it, a full disk) used
// to keep the alarm timer off: nothing rang until the program was started again.
TEST(FaultInjection, ACatchUpThatCannotBeSavedStillRingsAndTheNextChangeSavesIt) {
  const QByteArray before = MakeDataFile(Stored());
  const TDateTime start = Moment(QString::fromLatin1(kNow)) - 0.5 / 86400;
  int calls = 0;
  {
    TTempDataDir dir;
    WriteAll(dir.DataFile(), before);
    TFakeRows rows;
    TFakeAlarms alarms;
    TFakeBoxes boxes;
    const TFixedClock clock(start);
    TMainLogic logic(rows, alarms, boxes, clock, dir.Dir());
    const TInjectedHere counting({});
    ASSERT_TRUE(logic.StartUp());
    calls = gInjection.Calls;
  }
  ASSERT_GT(calls, 5);
  int failedSaves = 0;
  for (int at = 1; at <= calls; ++at) {
    SCOPED_TRACE(at);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), before);
    TFakeRows rows;
    TFakeAlarms alarms;
    TFakeBoxes boxes;
    TFixedClock clock(start);
    TMainLogic logic(rows, alarms, boxes, clock, dir.Dir());
    bool started = false;
    {
      const TInjectedHere failing({TFault::Fail, at, 0, ENOSPC, {}});
      started = logic.StartUp();
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(5, rows.Count());
    // The window shows what the start-up found once its timer runs.
    logic.ShowFileNotes();
    const bool saved = ReadAll(dir.DataFile()) != before;
    if (!saved) {
      ++failedSaves;
      ASSERT_EQ(1u, boxes.Shown.size());
      EXPECT_TRUE(boxes.Shown[0].Text.startsWith("无法保存 " + dir.DataFile() + "："))
          << boxes.Shown[0].Text.toStdString();
      EXPECT_EQ(2u, logic.MissedAtStartUp().size());
    }
    // The reminder due at the start's next second rings; its save takes the
    // catch-up along.
    clock.Set(Moment(QString::fromLatin1(kNow)) + 0.001 / 86400);
    EXPECT_TRUE(logic.Tick());
    ASSERT_EQ(1u, alarms.Opened.size());
    EXPECT_EQ(QByteArray("title 1"), alarms.Opened[0].Title);
    const QByteArray after = ReadAll(dir.DataFile());
    EXPECT_EQ(QString("2026-06-16 11:00:00"), Text(RecordAt(after, 0).NextTime));
    EXPECT_EQ(QString("2026-06-16 12:00:00"), Text(RecordAt(after, 1).NextTime));
    EXPECT_EQ(QString("2026-06-16 09:00:00"), Text(RecordAt(after, 3).NextTime));
  }
  // Every call of the save itself (the temporary file, its mode, write, sync,
  // close, rename) was among them.
  EXPECT_GE(failedSaves, 6);
}

// An alarm's save that failed used to say only "Stream write error." and to
// forget the alarm's move: the reminder that rang never rang again until the
// file changed or the program started again.
TEST(FaultInjection, AnAlarmsFailedSaveNamesTheFileAndTheReminderRingsAgain) {
  const QByteArray before = MakeDataFile(Stored());
  const TDateTime start = Moment(QString::fromLatin1(kNow)) - 0.5 / 86400;
  const TDateTime ring = Moment(QString::fromLatin1(kNow)) + 0.001 / 86400;
  int calls = 0;
  int failedSaves = 0;
  for (int at = 0; at == 0 || at <= calls; ++at) {
    SCOPED_TRACE(at);
    TTempDataDir dir;
    WriteAll(dir.DataFile(), before);
    TFakeRows rows;
    TFakeAlarms alarms;
    TFakeBoxes boxes;
    TFixedClock clock(start);
    TMainLogic logic(rows, alarms, boxes, clock, dir.Dir());
    ASSERT_TRUE(logic.StartUp());
    const QByteArray started = ReadAll(dir.DataFile());
    clock.Set(ring);
    {
      // The first run counts the calls of the tick.
      const TInjectedHere failing({at == 0 ? TFault::None : TFault::Fail, at, 0, ENOSPC, {}});
      EXPECT_TRUE(logic.Tick());
      if (at == 0) calls = gInjection.Calls;
    }
    ASSERT_EQ(1u, alarms.Opened.size());
    if (ReadAll(dir.DataFile()) == started) {
      ++failedSaves;
      ASSERT_EQ(1u, boxes.Shown.size());
      EXPECT_TRUE(boxes.Shown[0].Text.startsWith("无法保存 " + dir.DataFile() + "："))
          << boxes.Shown[0].Text.toStdString();
      EXPECT_FALSE(boxes.Shown[0].Text.contains("Stream")) << boxes.Shown[0].Text.toStdString();
    } else {
      EXPECT_EQ(0u, boxes.Shown.size());
    }
    // A day later it rings again, and that save takes the first move along.
    clock.Set(ring + 1);
    EXPECT_TRUE(logic.Tick());
    QStringList titles;
    for (const auto& a : alarms.Opened) titles << QString::fromLatin1(a.Title);
    EXPECT_EQ(QStringList({"title 1", "title 0", "title 1", "title 2", "title 3"}), titles);
    EXPECT_EQ(QString("2026-06-17 12:00:00"), Text(RecordAt(ReadAll(dir.DataFile()), 1).NextTime));
  }
  ASSERT_GT(calls, 5);
  // Open, lock, read, the temporary file, write, sync, close, rename.
  EXPECT_GE(failedSaves, 7);
}

// The tick's save used to write back the image it had read before, so a
// change another program made between that read and the save was lost.
TEST(FaultInjection, AChangeByAnotherProgramDuringAnAlarmsSaveIsKept) {
  const std::vector<TReminderRecord> stored = Stored();
  const TReminderRecord added = MakeRecord("added", rmWeekly, "0620090000", "2026-06-20 09:00:00");
  // What the other program does, as the command line would: through the
  // file's lock, refused while the program holds it.
  const struct {
    const char* name;
    std::function<bool(TDataImage&)> change;
    std::vector<TReminderRecord> want;  // in file order, with the moments after the tick
  } kCases[] = {
      {"adds a reminder",
       [&](TDataImage& image) {
         const uint32_t count = image.RecordsPresent();
         WriteRecord(image, count, added);
         TDataHeader header = ReadHeader(image);
         header.Count = count + 1;
         WriteHeader(image, header);
         return true;
       },
       {stored[0], stored[1], stored[2], stored[3], stored[4], added}},
      {"deletes the first reminder",
       [](TDataImage& image) {
         QByteArray bytes = image.Bytes();
         bytes.remove(8, 320);
         const uint32_t count = ReadHeader(image).Count - 1;
         std::memcpy(bytes.data(), &count, sizeof count);
         image = TDataImage(bytes);
         return true;
       },
       {stored[1], stored[2], stored[3], stored[4]}},
  };
  const TDateTime start = Moment(QString::fromLatin1(kNow)) - 0.5 / 86400;
  // The ring of "title 1" at kNow moves it a day on; the start-up caught up
  // the two before it.
  const std::map<QByteArray, QString> kMoments{
      {"title 0", "2026-06-16 11:00:00"}, {"title 1", "2026-06-16 12:00:00"}, {"title 3", "2026-06-16 09:00:00"}};
  for (const auto& c : kCases) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(QStringLiteral("%1, at call %2").arg(QString::fromLatin1(c.name)).arg(at).toStdString());
      TTempDataDir dir;
      WriteAll(dir.DataFile(), MakeDataFile(stored));
      TFakeRows rows;
      TFakeAlarms alarms;
      TFakeBoxes boxes;
      TFixedClock clock(start);
      TMainLogic logic(rows, alarms, boxes, clock, dir.Dir());
      ASSERT_TRUE(logic.StartUp());
      bool changed = false;
      auto other = [&] {
        try {
          ChangeDataFile(dir.DataFile(), c.change);
          changed = true;
        } catch (const EFOpenError&) {
          // Held by the program: the other one tries again afterwards.
        }
      };
      clock.Set(Moment(QString::fromLatin1(kNow)) + 0.001 / 86400);
      int calls = 0;
      {
        TInjection injection;
        injection.Fault = TFault::Interfere;
        injection.At = at;
        injection.Other = other;
        const TInjectedHere interfering(injection);
        EXPECT_TRUE(logic.Tick());
        calls = gInjection.Calls;
      }
      EXPECT_EQ(QStringList(), [&] {
        QStringList texts;
        for (const auto& box : boxes.Shown) texts << box.Text;
        return texts;
      }());
      ASSERT_EQ(1u, alarms.Opened.size());
      if (!changed) other();
      ASSERT_TRUE(changed);
      const QByteArray after = ReadAll(dir.DataFile());
      ASSERT_EQ(8 + 320 * qsizetype(c.want.size()), after.size());
      for (uint32_t i = 0; i < c.want.size(); ++i) {
        const TReminderRecord record = RecordAt(after, i);
        EXPECT_EQ(Identity(c.want[i]), Identity(record)) << i;
        const QByteArray title = SlotText(record.Title);
        const auto moved = kMoments.find(title);
        EXPECT_EQ(moved != kMoments.end() ? moved->second : Text(c.want[i].NextTime), Text(record.NextTime))
            << title.constData();
      }
      // The list shows the file as it is once the tick is done, or the tick
      // after the change shows it.
      clock.Set(clock.Now() + 1.0 / 86400);
      logic.Tick();
      EXPECT_EQ(int(c.want.size()), rows.Count());
      if (at > calls) break;
    }
  }
}

}  // namespace
