// SPDX-License-Identifier: GPL-3.0-or-later
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "platform/syscalls.h"
#include "schedule/mainlogic.h"
#include "schedule/refresh.h"
#include "store/datafile.h"
#include "store/remove.h"
#include "testutil.h"

namespace {

TInvariantHandler gHandler = nullptr;
THarnessCounts gCounts;

void Check(bool holds, const char* what) {
  if (holds) return;
  if (gHandler) return gHandler(what);
  std::fprintf(stderr, "Broken invariant: %s\n", what);
  std::abort();
}

// Longer than the tail an image carries along (1 MiB), so the file is read
// only as far as its Count and written in place.
constexpr int64_t kLongTail = int64_t{1024} * 1024 + 4096;
constexpr qsizetype kNextTimeAt = offsetof(TReminderRecord, NextTime);

// The folder every input uses, emptied before each one.
struct TFolder {
  TFolder() {
    if (!Temp.isValid()) {
      std::fprintf(stderr, "No temporary folder for the data file\n");
      std::abort();
    }
  }
  QTemporaryDir Temp;
  TDataDir Dir{Temp.path()};
  QByteArray Native = QFile::encodeName(Temp.path());
  QByteArray Data = QFile::encodeName(Dir.DataFilePath());
  QByteArray Archive = QFile::encodeName(Dir.ArchivePath());
};

TFolder& Folder() {
  static TFolder folder;
  return folder;
}

// A file as it stands: its size and its first bytes.
struct TFileState {
  bool Exists = false;
  int64_t Size = 0;
  QByteArray Head;
  bool operator==(const TFileState&) const = default;
};

TFileState ReadState(const QByteArray& path, int64_t limit) {
  TFileState state;
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return state;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    state.Exists = true;
    state.Size = st.st_size;
    state.Head.resize(qsizetype(std::min<int64_t>(st.st_size, limit)));
    qsizetype done = 0;
    while (done < state.Head.size()) {
      const ssize_t n = ::pread(fd, state.Head.data() + done, size_t(state.Head.size() - done), off_t(done));
      if (n <= 0) break;
      done += n;
    }
    state.Head.truncate(done);
  }
  ::close(fd);
  return state;
}

bool HasHeader(const TFileState& state) {
  return state.Size >= qsizetype(kHeaderSize) && state.Head.size() >= qsizetype(kHeaderSize);
}

TDataHeader HeaderOf(const TFileState& state) {
  TDataHeader header{};
  if (HasHeader(state)) std::memcpy(&header, state.Head.constData(), sizeof header);
  return header;
}

bool SignatureOk(const TFileState& state) {
  return HasHeader(state) && CheckSignature(HeaderOf(state));
}

// The records Count names that the file holds whole.
uint32_t PresentIn(const TFileState& state) {
  if (!HasHeader(state)) return 0;
  return uint32_t(std::min<int64_t>(HeaderOf(state).Count, (state.Size - kHeaderSize) / kRecordSize));
}

qsizetype RecordAt(uint32_t index) {
  return qsizetype(kHeaderSize) + qsizetype(index) * kRecordSize;
}

TReminderRecord RecordIn(const TFileState& state, uint32_t index) {
  TReminderRecord record{};
  if (RecordAt(index) + qsizetype(kRecordSize) <= state.Head.size())
    std::memcpy(&record, state.Head.constData() + RecordAt(index), sizeof record);
  return record;
}

TDateTime MomentIn(const TFileState& state, uint32_t index) {
  return RecordIn(state, index).NextTime;
}

bool SameBits(TDateTime a, TDateTime b) {
  return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// The bytes with the moments of the records present blanked: what no move of
// a reminder may change.
QByteArray WithoutMoments(const TFileState& state) {
  QByteArray bytes = state.Head;
  const uint32_t present = PresentIn(state);
  for (uint32_t i = 0; i < present; ++i)
    if (RecordAt(i) + kNextTimeAt + 8 <= bytes.size()) std::memset(bytes.data() + RecordAt(i) + kNextTimeAt, 0, 8);
  return bytes;
}

// A moment a clock may show: the program's clock never stands outside these.
bool ClockCanShow(TDateTime moment) {
  static const TDateTime kFirst = EncodeDate(1970, 1, 1), kLast = EncodeDate(9000, 1, 1);
  return IsValidDateTime(moment) && moment >= kFirst && moment <= kLast;
}

// The names in the folder, read directly: a listing per step must stay cheap.
std::vector<QByteArray> FolderNames() {
  std::vector<QByteArray> names;
  DIR* folder = ::opendir(Folder().Native.constData());
  if (!folder) return names;
  while (const dirent* entry = ::readdir(folder)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(folder);
  return names;
}

bool NoTemporaryFiles() {
  for (const QByteArray& name : FolderNames())
    if (name.startsWith(".Vesk.Dat.")) return false;
  return true;
}

void EmptyFolder() {
  for (const QByteArray& name : FolderNames()) ::unlink((Folder().Native + '/' + name).constData());
}

void WriteInput(const uint8_t* data, size_t size, int64_t tail) {
  const int fd = ::open(Folder().Data.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool written = fd >= 0;
  size_t done = 0;
  while (written && done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    written = n > 0;
    if (written) done += size_t(n);
  }
  if (written && tail > 0) written = ::ftruncate(fd, off_t(int64_t(size) + tail)) == 0;
  if (fd >= 0) ::close(fd);
  if (!written) {
    std::fprintf(stderr, "Cannot write the data file for the input\n");
    std::abort();
  }
}

// One input's run: the fakes, the clock, and what the file was at first.
class TRun {
 public:
  TRun(const uint8_t* data, size_t size) : FControl(size > 0 ? data[size - 1] : 0), FLimit(int64_t(size) + 1024) {}

  void Go(const uint8_t* data, size_t size);

 private:
  TFileState State() const { return ReadState(Folder().Data, FLimit); }
  // After every step: no temporary file left, the file there, never more
  // records nor more bytes than at first.
  void CheckSteady(const TFileState& now) const;
  // Returns whether the image loaded.
  bool CheckReading(const TFileState& file);
  int64_t ChooseStartSecond(const TFileState& file) const;
  void StartUp(int64_t second);
  // NextWake as the examined seconds and the file say.
  void CheckNextWake(const TFileState& file) const;
  void Touch();
  void ShowNotes();
  void ReadContents();
  void TickAt(int64_t second);
  void RefreshWithoutCatchUp();
  void DeleteRow(int row, bool toArchive);
  void StartAgain(int64_t second);

  const uint8_t FControl;
  const int64_t FLimit;
  TFileState FInitial;
  bool FOpened = false;
  TFixedClock FClock;
  TFakeRows FRows;
  TFakeAlarms FAlarms;
  TFakeBoxes FBoxes;
  std::optional<TMainLogic> FLogic;
  int64_t FLastExamined = 0;  // the last second the tick examined, as the program counts it
};

void TRun::CheckSteady(const TFileState& now) const {
  Check(NoTemporaryFiles(), "no temporary file is left beside the data file");
  Check(now.Exists, "the data file is still there");
  Check(now.Size <= FInitial.Size, "the file never grows without an add");
  if (HasHeader(FInitial) && HasHeader(now))
    Check(HeaderOf(now).Count <= HeaderOf(FInitial).Count, "the number of records never grows without an add");
}

bool TRun::CheckReading(const TFileState& file) {
  std::optional<TDataImage> image;
  try {
    image = LoadDataImage(QFile::decodeName(Folder().Data));
  } catch (const EPlatformError&) {
  }
  Check(image.has_value() == HasHeader(file), "the file loads exactly when it holds a header");
  if (!image) return false;
  const TDataImage& read = *image;
  const TDataHeader header = ReadHeader(read);
  Check(std::memcmp(&header, file.Head.constData(), sizeof header) == 0, "the image's header is the file's");
  Check(read.FileSize() == file.Size, "the image knows the file's size");
  const int64_t recordsEnd = int64_t(kHeaderSize) + int64_t(header.Count) * kRecordSize;
  const int64_t wanted = file.Size - std::min(file.Size, recordsEnd) > int64_t{1024} * 1024 ? recordsEnd : file.Size;
  Check(read.Bytes().size() == wanted, "the image holds the whole file, or only as far as Count beyond a long tail");
  Check(read.Bytes() == file.Head.left(read.Bytes().size()), "the image holds the file's bytes");
  const uint32_t present = read.RecordsPresent();
  Check(present == PresentIn(file), "the records present are those Count names and the file holds whole");

  try {
    TFileStream stream(QFile::decodeName(Folder().Data), TFileMode::fmOpenReadShareRead);
    const TDataHeader streamed = ReadHeader(stream);
    Check(std::memcmp(&streamed, &header, sizeof header) == 0, "the stream reads the image's header");
    for (uint32_t i = 0; i < present; ++i) {
      const TReminderRecord fromStream = ReadRecord(stream, i), fromImage = ReadRecord(read, i);
      Check(QByteArray(reinterpret_cast<const char*>(&fromStream), sizeof fromStream) ==
                QByteArray(reinterpret_cast<const char*>(&fromImage), sizeof fromImage), "the stream and the image read one record");
    }
  } catch (const EPlatformError&) {
    Check(false, "the stream reads every record the image holds");
  }
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord fromImage = ReadRecord(read, i);
    Check(SameBits(ReadNextTime(read, i), fromImage.NextTime), "the moment alone is the record's moment");
    Check(SlotView(fromImage.Title).size() <= 32 && SlotView(fromImage.Content).size() <= 256 &&
              SlotView(fromImage.SetTime).size() <= 16,
          "a text never runs past its slot");
    try {
      const QString second = SecondColumnText(fromImage.Mode, fromImage.NextTime);
      Check(IsValidDateTime(fromImage.NextTime) || second.endsWith(QStringLiteral("时间已损坏）")),
            "a damaged moment shows as damaged");
    } catch (const EPlatformError&) {
      Check(false, "every record's row can be drawn");
    }
  }
  if (present < header.Count) {
    bool refused = false;
    try {
      ReadRecord(read, present);
    } catch (const EReadError&) {
      refused = true;
    }
    Check(refused, "a record the file does not hold whole is not read");
  }
  const std::vector<uint32_t> damaged = DamagedRecords(read);
  uint32_t expectDamaged = 0;
  for (uint32_t i = 0; i < present; ++i) expectDamaged += IsValidDateTime(ReadNextTime(read, i)) ? 0 : 1;
  Check(damaged.size() == expectDamaged, "every damaged moment is found, and only those");
  return true;
}

int64_t TRun::ChooseStartSecond(const TFileState& file) const {
  std::optional<TDateTime> first, last, latest;
  if (SignatureOk(file)) {
    const uint32_t present = PresentIn(file);
    for (uint32_t i = 0; i < present; ++i) {
      const TDateTime moment = MomentIn(file, i);
      if (!ClockCanShow(moment)) continue;
      if (!first) first = moment;
      last = moment;
      latest = latest ? std::max(*latest, moment) : moment;
    }
  }
  static const TDateTime kFixed = EncodeDate(2026, 6, 15) + EncodeTime(12, 0, 0, 0);
  switch (FControl & 3) {
    case 0:
      if (first) return SecondOf(*first);
      break;
    case 1:
      if (last) return SecondOf(*last);
      break;
    case 3:
      if (latest && ClockCanShow(*latest + 1)) return SecondOf(*latest + 1);
      break;
    default:
      break;
  }
  return SecondOf(kFixed);
}

void TRun::StartUp(int64_t second) {
  const TFileState before = State();
  const TDateTime start = JustAfterTurnOf(second - 1);
  FClock.Set(start);
  FLastExamined = second - 2;
  FLogic.emplace(FRows, FAlarms, FBoxes, FClock, Folder().Dir);
  const bool started = FLogic->StartUp();
  const TFileState after = State();
  if (!before.Exists) {
    const TDataHeader fresh{0, {'V', 'Q', 0, 0}};
    Check(started && after.Exists && after.Head == QByteArray(reinterpret_cast<const char*>(&fresh), sizeof fresh),
          "a first start creates the file with the header alone");
    // From here on the new file is the one that must not grow.
    FInitial = after;
  }
  CheckSteady(after);
  CheckNextWake(after);
  Check(started == (HasHeader(before) || !before.Exists), "the program starts exactly when the file holds a header");
  if (!started) {
    Check(FBoxes.Shown.size() == 1 && FBoxes.Shown[0].Icon == TMsgIcon::Error, "a failed start shows one error box");
    Check(after == before, "a failed start leaves the file as it was");
    return;
  }
  ++gCounts.Started;
  Check(FBoxes.Shown.empty(), "the start-up shows no box before the tick can run");
  if (!before.Exists) return;
  Check(after.Size == before.Size, "the catch-up keeps the file's size");
  Check(WithoutMoments(after) == WithoutMoments(before), "the catch-up changes moments only");
  const std::vector<TCaughtUp>& missed = FLogic->MissedAtStartUp();
  if (!SignatureOk(before)) {
    Check(after == before && missed.empty() && FRows.Count() == 0, "a file of another format is shown empty and kept");
    return;
  }
  const uint32_t present = PresentIn(before);
  Check(FRows.Count() == int(present), "every record present has a row");
  size_t next = 0;
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord record = RecordIn(before, i);
    const TDateTime now = MomentIn(after, i);
    const bool due = IsValidDateTime(record.NextTime) && record.NextTime < start && IsKnownMode(record.Mode);
    const bool listed = next < missed.size() && missed[next].Index == i;
    Check(due == listed, "the catch-up moves exactly the past-due reminders, each once");
    if (!listed) {
      Check(SameBits(now, record.NextTime), "a reminder not due keeps its moment");
      continue;
    }
    Check(SameBits(missed[next].Due, record.NextTime) && SameBits(missed[next].Next, now),
          "a missed reminder is reported with its old and new moment");
    Check(IsValidDateTime(now) && now > start, "a caught-up reminder lands after the start");
    ++next;
  }
  Check(next == missed.size(), "the catch-up reports nothing else");
}

void TRun::CheckNextWake(const TFileState& file) const {
  const std::optional<TDateTime> wake = FLogic->NextWake();
  const int64_t nowSecond = SecondOf(FClock.Now());
  if (!HasHeader(file)) {
    // Nothing read yet, or the last tick failed: look again at the next second.
    Check(wake && SameBits(*wake, JustAfterTurnOf(nowSecond + 1)),
          "a tick that could not read the file tries each second");
    return;
  }
  if (!SignatureOk(file)) {
    Check(wake && SameBits(*wake, JustAfterTurnOf(nowSecond + 1)),
          "a file of another format is said at the next second");
    return;
  }
  std::optional<int64_t> earliest;
  {
    const uint32_t present = PresentIn(file);
    for (uint32_t i = 0; i < present; ++i) {
      const TDateTime moment = MomentIn(file, i);
      if (!IsValidDateTime(moment)) continue;
      const int64_t second = SecondOf(moment);
      if (second > FLastExamined && (!earliest || second < *earliest)) earliest = second;
    }
  }
  if (!earliest)
    Check(!wake, "with nothing left to fall due the tick sleeps");
  else
    Check(wake && SameBits(*wake, JustAfterTurnOf(std::max(*earliest, nowSecond))),
          "the tick wakes in the second the next reminder falls due");
}

// Another program wrote the file (the same bytes): its watcher says so, and
// the next tick reads the file again.
void TRun::Touch() {
  if (!State().Exists) return;
  ::utimensat(AT_FDCWD, Folder().Data.constData(), nullptr, 0);
  FLogic->FileMayHaveChanged();
  const std::optional<TDateTime> wake = FLogic->NextWake();
  Check(wake && SameBits(*wake, JustAfterTurnOf(SecondOf(FClock.Now()) + 1)),
        "after a change of the file the tick looks at the next second");
}

void TRun::ShowNotes() {
  const TFileState file = State();
  const size_t before = FBoxes.Shown.size();
  FLogic->ShowFileNotes();
  if (!SignatureOk(file)) {
    Check(FBoxes.Shown.size() == before, "a file of another format has no notes");
    return;
  }
  const uint32_t present = PresentIn(file);
  bool damaged = false;
  for (uint32_t i = 0; i < present; ++i) damaged = damaged || !IsValidDateTime(MomentIn(file, i));
  const bool shortFile = present < HeaderOf(file).Count;
  const bool shown = FBoxes.Shown.size() == before + 1;
  Check(shown == (damaged || shortFile) && FBoxes.Shown.size() <= before + 1,
        "one note tells of damaged moments and missing records, and only then");
  if (!shown) return;
  ++gCounts.Notes;
  const QString& text = FBoxes.Shown.back().Text;
  Check(text.contains(QStringLiteral("已损坏")) == damaged, "the note names damaged moments when there are any");
  Check(text.contains(QStringLiteral("不完整")) == shortFile, "the note names missing records when there are any");
}

void TRun::ReadContents() {
  const TFileState file = State();
  if (FRows.Count() == 0) return;
  // The first row and the last: each read opens the file anew.
  for (const int row : {0, FRows.Count() - 1}) {
    try {
      Check(FLogic->ReadContent(row) == SlotText(RecordIn(file, uint32_t(row)).Content),
            "the content pane shows the row's content");
    } catch (const EPlatformError&) {
      Check(false, "every row's content can be read");
    }
  }
}

void TRun::TickAt(int64_t second) {
  const TFileState before = State();
  const TDateTime now = JustAfterTurnOf(second);
  const bool signatureOk = SignatureOk(before);
  // The seconds the tick examines: after the last one, or only this one when
  // the clock was set back.
  const int64_t after = second < FLastExamined ? second - 1 : FLastExamined;
  std::vector<uint32_t> due;
  const uint32_t present = PresentIn(before);
  if (signatureOk) {
    FLastExamined = second;
    for (uint32_t i = 0; i < present; ++i) {
      const TDateTime moment = MomentIn(before, i);
      if (IsValidDateTime(moment) && SecondOf(moment) > after && SecondOf(moment) <= second) due.push_back(i);
    }
  }
  const size_t alarms = FAlarms.Opened.size(), boxes = FBoxes.Shown.size();
  FClock.Set(now);
  const bool goesOn = FLogic->Tick();
  const TFileState later = State();
  CheckSteady(later);
  CheckNextWake(later);
  if (!signatureOk) {
    Check(goesOn != HasHeader(before), "a file of another format stops the timer; an unreadable one does not");
    Check(FBoxes.Shown.size() == boxes + 1, "a tick that cannot read the file says so once");
    Check(FAlarms.Opened.size() == alarms && later == before, "a tick that cannot read the file changes nothing");
    return;
  }
  Check(goesOn, "the timer goes on");
  Check(FBoxes.Shown.size() == boxes, "a tick over a readable file shows no box");
  Check(FAlarms.Opened.size() == alarms + due.size(), "every reminder due in the seconds examined rings once");
  for (size_t j = 0; j < due.size() && alarms + j < FAlarms.Opened.size(); ++j) {
    const TReminderRecord record = RecordIn(before, due[j]);
    Check(FAlarms.Opened[alarms + j].Title == SlotText(record.Title) &&
              FAlarms.Opened[alarms + j].Content == SlotText(record.Content),
          "the alarms ring in the file's order with their own title and text");
  }
  gCounts.Rung += int(due.size());
  Check(later.Size == before.Size, "a tick keeps the file's size");
  Check(WithoutMoments(later) == WithoutMoments(before), "a tick changes moments only");
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord record = RecordIn(before, i);
    const TDateTime moved = MomentIn(later, i);
    if (std::find(due.begin(), due.end(), i) != due.end()) {
      Check(IsValidDateTime(moved), "a rung reminder has a sound moment");
      if (IsKnownMode(record.Mode)) Check(moved > now, "a rung reminder moves on past the tick");
      continue;
    }
    const bool caughtUp =
        !due.empty() && IsValidDateTime(record.NextTime) && record.NextTime < now && IsKnownMode(record.Mode);
    if (caughtUp)
      Check(IsValidDateTime(moved) && moved > now, "after an alarm, the past-due reminders move on past the tick");
    else
      Check(SameBits(moved, record.NextTime), "a reminder neither due nor past keeps its moment");
  }
}

void TRun::RefreshWithoutCatchUp() {
  const TFileState before = State();
  bool refreshed = false;
  try {
    FLogic->RefreshList(false);
    refreshed = true;
  } catch (const EPlatformError&) {
  }
  const TFileState after = State();
  CheckSteady(after);
  Check(refreshed == HasHeader(before), "the list is refreshed exactly when the file holds a header");
  Check(after == before, "a refresh without catch-up writes nothing");
  if (refreshed) CheckNextWake(after);
  Check(FRows.Count() == (SignatureOk(before) ? int(PresentIn(before)) : 0), "the refreshed list shows every record");
}

void TRun::DeleteRow(int row, bool toArchive) {
  if (FRows.Count() == 0) return;
  FRows.SelectedRow = row % FRows.Count();
  const uint32_t k = uint32_t(FRows.SelectedRow);
  const TFileState before = State();
  const TFileState archiveBefore = ReadState(Folder().Archive, int64_t{1} << 20);
  const uint32_t present = PresentIn(before);
  const size_t boxes = FBoxes.Shown.size();
  bool deleted = false;
  try {
    FLogic->DeleteSelected(toArchive);
    deleted = true;
  } catch (const EPlatformError&) {
  }
  const TFileState after = State();
  const TFileState archiveAfter = ReadState(Folder().Archive, int64_t{1} << 20);
  CheckSteady(after);
  Check(deleted, "a selected row is deleted without an error");
  Check(FBoxes.Shown.size() > boxes && FBoxes.Shown[boxes].Buttons == TMsgButtons::YesNo, "the deletion asks first");
  for (size_t j = boxes; j < FBoxes.Shown.size(); ++j)
    Check(!FBoxes.Shown[j].Text.startsWith(QStringLiteral("无法写入备忘录")),
          "the archive beside the file can be written");
  if (!deleted) return;
  ++(toArchive ? gCounts.ArchivedDeletes : gCounts.PlainDeletes);

  // The file as the deletion composes it: later records move down one place,
  // Count drops by one, and the file loses its last 320 bytes.
  QByteArray expected = before.Head;
  for (uint32_t j = k; j + 1 < present; ++j)
    std::memcpy(expected.data() + RecordAt(j), before.Head.constData() + RecordAt(j + 1), kRecordSize);
  TDataHeader header = HeaderOf(before);
  header.Count -= 1;
  header.Signature[0] = 'V';
  header.Signature[1] = 'Q';
  header.Signature[2] = 0;
  std::memcpy(expected.data(), &header, sizeof header);
  const int64_t size = std::max<int64_t>(before.Size - kRecordSize, 0);
  expected.truncate(qsizetype(std::min<int64_t>(expected.size(), size)));
  Check(after.Size == size, "a deletion removes exactly one record's bytes");
  Check(HeaderOf(after).Count + 1 == HeaderOf(before).Count, "a deletion removes exactly one record");
  Check(PresentIn(after) + 1 == present, "a deletion leaves one record fewer");
  Check(after.Head.left(expected.size()) == expected, "the other records keep their order and their bytes");
  Check(FRows.Count() == int(present) - 1, "the list loses the deleted row");
  CheckNextWake(after);
  if (toArchive) {
    const QByteArray entry = ArchiveEntry(RecordIn(before, k), FClock.Now());
    Check(archiveAfter.Exists && archiveAfter.Head == archiveBefore.Head + entry,
          "the deleted reminder is appended to the archive");
  } else {
    Check(archiveAfter == archiveBefore, "a direct deletion leaves the archive alone");
  }
}

void TRun::StartAgain(int64_t second) {
  const TFileState before = State();
  TFixedClock clock(JustAfterTurnOf(second));
  TFakeRows rows;
  TFakeAlarms alarms;
  TFakeBoxes boxes;
  TMainLogic logic(rows, alarms, boxes, clock, Folder().Dir);
  const bool started = logic.StartUp();
  CheckSteady(State());
  Check(started == HasHeader(before), "the next start succeeds exactly when the file holds a header");
  if (FOpened) {
    bool opens = true;
    try {
      LoadDataImage(QFile::decodeName(Folder().Data));
    } catch (const EPlatformError&) {
      opens = false;
    }
    Check(opens, "a file that opened still opens");
  }
}

void TRun::Go(const uint8_t* data, size_t size) {
  EmptyFolder();
  // The long tail follows a file that holds every record its Count names, as
  // a file grown by something else would.
  TDataHeader header{};
  if (size >= sizeof header) std::memcpy(&header, data, sizeof header);
  const bool longTail =
      (FControl & 0x80) != 0 && size >= sizeof header && header.Count <= (size - sizeof header) / kRecordSize;
  // A single byte only chooses: the program starts without a data file.
  if (size != 1) WriteInput(data, size, longTail ? kLongTail : 0);
  gCounts.LongTails += longTail ? 1 : 0;
  FInitial = State();

  FOpened = FInitial.Exists && CheckReading(FInitial);
  const int64_t second = ChooseStartSecond(FInitial);
  StartUp(second);
  ShowNotes();
  ReadContents();
  TickAt(second);
  Touch();
  TickAt(second + 1);
  TickAt((FControl & 0x40) != 0 ? second - 3600 : second + 3600);
  TickAt(second + 86400);
  RefreshWithoutCatchUp();
  const int row = (FControl >> 2) & 7;
  const bool archiveFirst = (FControl & 0x20) != 0;
  DeleteRow(row, archiveFirst);
  DeleteRow(row + 1, !archiveFirst);
  TickAt(second + 86401);
  FLogic.reset();
  StartAgain(second + 86402);
}

// Puts the system calls back however the input ends.
struct TRestoreCalls {
  TSysCalls Calls;
  ~TRestoreCalls() { SysCalls() = Calls; }
};

}  // namespace

void SetInvariantHandler(TInvariantHandler handler) {
  gHandler = handler;
}

const THarnessCounts& HarnessCounts() {
  return gCounts;
}

void FuzzOneInput(const uint8_t* data, size_t size) {
  // The settings the main window sets, and a 24-hour clock.
  FormatSettings() = TFormatSettings();
  SetProgramDateFormats();
  // A sync only makes a save durable sooner; on a disk each one takes
  // milliseconds, and an input saves a dozen times.
  const TSysCalls calls = SysCalls();
  SysCalls().FSync = [](int) { return 0; };
  const TRestoreCalls restore{calls};
  ++gCounts.Inputs;
  TRun run(data, size);
  try {
    run.Go(data, size);
  } catch (const EPlatformError&) {
    // Our own errors are outcomes; the steps catch those they expect.
  }
}
