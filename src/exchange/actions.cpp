// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/actions.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "calendar/calendar.h"
#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "store/recordtext.h"
#include "store/rulebook.h"
#include "store/save.h"

namespace {

QString BadSignature() {
  return QCoreApplication::translate("actions", "数据文件格式不对!");
}
constexpr std::chrono::milliseconds kLockWaitStep{50};
constexpr std::string_view kRepeatNames[] = {"once", "hourly", "daily", "weekly", "monthly", "yearly"};

// The image of the data file as it is, or of an empty one when there is none.
TDataImage CurrentImage(const QString& path) {
  if (!DataFileExists(path)) {
    TDataImage empty;
    WriteHeader(empty, TDataHeader{0, {'V', 'Q', 0, 0}});
    return empty;
  }
  return LoadDataImage(path);
}

void CheckFile(const TDataImage& image) {
  if (!CheckSignature(ReadHeader(image))) throw EPlatformError(BadSignature());
}

// Changes the data file, creating it first when there is none.
template <typename TChange>
void ChangeOrCreate(const QString& path, TChange&& change) {
  if (!DataFileExists(path)) CreateDataFile(path);
  ChangeDataFile(path, [&](TDataImage& image) {
    CheckFile(image);
    return change(image);
  });
}

// The uids of the ids the image holds, and no others.
TUidMap Kept(const TUidMap& uids, const TDataImage& image) {
  std::unordered_set<uint64_t> ids;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) ids.insert(RecordId(ReadRecord(image, i)));
  TUidMap kept;
  for (const auto& [id, uid] : uids)
    if (ids.count(id)) kept.emplace(id, uid);
  return kept;
}

// A data file held by the running program (during its save) is waited for
// as long as the context allows, then the whole action starts again: the
// hold is met only when a file is opened, before anything is written.
template <typename TBody>
TActionResult Guarded(const TExchangeContext& context, TBody&& body) {
  for (;;) {
    try {
      return body();
    } catch (const EFOpenError& e) {
      const bool held = e.SystemError() == EWOULDBLOCK || e.SystemError() == EAGAIN;
      if (held && context.WaitForLock && context.WaitForLock()) continue;
      return {1, {}, e.Message() + QLatin1Char('\n')};
    } catch (const EPlatformError& e) {
      return {1, {}, e.Message() + QLatin1Char('\n')};
    } catch (const std::exception& e) {
      return {1, {}, QString::fromLocal8Bit(e.what()) + QLatin1Char('\n')};
    }
  }
}

TActionResult Failed(const QString& message) {
  return {1, {}, message + QLatin1Char('\n')};
}

}  // namespace

std::function<bool()> LockWaitFor(std::chrono::milliseconds limit) {
  auto waited = std::make_shared<std::chrono::milliseconds>(0);
  return [waited, limit] {
    if (*waited >= limit) return false;
    QThread::msleep(static_cast<unsigned long>(kLockWaitStep.count()));
    *waited += kLockWaitStep;
    return true;
  };
}

QString UidFilePath(const TDataDir& dir) {
  return QDir(dir.Dir()).filePath(QStringLiteral("Koravel-uids.json"));
}

TUidMap LoadUids(const QString& path) {
  TUidMap uids;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return uids;
  const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
  for (auto it = object.begin(); it != object.end(); ++it)
    if (const uint64_t id = ParseIdText(it.key()); id != 0 && it.value().isString()) uids[id] = it.value().toString();
  return uids;
}

void SaveUids(const QString& path, const TUidMap& uids) {
  QJsonObject object;
  for (const auto& [id, uid] : uids) object.insert(IdText(id), uid);
  SaveFileImage(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

int ExportFile(const TExchangeContext& context, const QString& icsPath) {
  const QString path = context.Dir.DataFilePath();
  TDataImage image = CurrentImage(path);
  CheckFile(image);
  if (DataFileExists(path))
    ChangeDataFile(path, [&](TDataImage& held) {
      CheckFile(held);
      const bool given = GiveIds(held, context.Ids);
      image = held;
      return given;
    });
  int exported = 0;
  const QByteArray text = ExportCalendar(image, LoadUids(UidFilePath(context.Dir)), context.Clock.Now(), context.Zone,
                                         &exported, LoadRules(RuleFilePath(path)));
  SaveFileImage(icsPath, text);
  return exported;
}

TImportReport ImportFile(const TExchangeContext& context, const QString& icsPath) {
  QFile file(icsPath);
  if (!file.open(QIODevice::ReadOnly)) throw EFOpenError(icsPath);
  const QByteArray text = file.readAll();
  TImportReport report;
  const QString uidPath = UidFilePath(context.Dir);
  // A file that is no calendar must not leave a data file behind either.
  if (!DataFileExists(context.Dir.DataFilePath())) {
    TDataImage scratch = CurrentImage(context.Dir.DataFilePath());
    TUidMap uids;
    report = ImportCalendar(text, scratch, uids, context.Clock.Now(), context.Zone);
    if (!report.Error.isEmpty()) return report;
  }
  const QString rulePath = RuleFilePath(context.Dir.DataFilePath());
  ChangeOrCreate(context.Dir.DataFilePath(), [&](TDataImage& image) {
    TUidMap uids = LoadUids(uidPath);
    const size_t known = uids.size();
    const TRuleBook loaded = LoadRules(rulePath);
    TRuleBook rules = loaded;
    report = ImportCalendar(text, image, uids, context.Clock.Now(), context.Zone, &rules);
    if (!report.Error.isEmpty()) return false;
    // The UIDs and rules first: should the data file's save fail, they name
    // nothing or what the old records are.
    if (uids.size() != known) SaveUids(uidPath, Kept(uids, image));
    if (const TRuleBook kept = KeptRules(rules, image); kept != loaded) SaveRules(rulePath, kept);
    return report.Added + report.Updated > 0;
  });
  return report;
}

QString RepeatName(int mode) {
  return IsKnownMode(mode) ? QString(QLatin1StringView(kRepeatNames[mode].data(), qsizetype(kRepeatNames[mode].size())))
                           : QString();
}

TActionResult AddAction(const TExchangeContext& context, const QString& title, const QString& at, const QString& repeat,
                        const QString& text, int noticeMinutes) {
  return Guarded(context, [&]() -> TActionResult {
    int mode = -1;
    for (int m = rmOnce; m <= rmYearly; ++m)
      if (repeat.isEmpty() ? m == rmOnce : repeat == RepeatName(m)) mode = m;
    // Anything else is an RRULE: "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR".
    TRepeatRule rule;
    if (mode < 0 && repeat.startsWith(QLatin1String("FREQ="), Qt::CaseInsensitive)) {
      rule.Text = repeat.toUpper().toLatin1();
      if (const QString problem = RuleProblem(rule.Text); !problem.isEmpty()) return Failed(problem);
      rule.Text = NormalRuleText(rule.Text);
      mode = NearestMode(rule.Text);
    }
    if (mode < 0) return Failed(QCoreApplication::translate("actions", "不认识的重复方式“%1”").arg(repeat));
    const QDateTime wall = QDateTime::fromString(at, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!wall.isValid())
      return Failed(QCoreApplication::translate("actions", "时间“%1”不对，要写成 yyyy-MM-dd hh:mm:ss").arg(at));
    // The characters named, so that a script's author knows what to take out.
    if (!GbkCanEncode(title))
      return Failed(
          QCoreApplication::translate("actions", "标题里有 GBK 无法保存的字符：%1").arg(LackingNamed(title)));
    if (GbkLength(title) > kMaxTitleBytes)
      return Failed(QCoreApplication::translate("actions", "标题太长：最多 %1 个字节（GBK 编码），现在有 %2 个")
                        .arg(kMaxTitleBytes)
                        .arg(GbkLength(title)));
    if (!GbkCanEncode(text))
      return Failed(
          QCoreApplication::translate("actions", "内容里有 GBK 无法保存的字符：%1").arg(LackingNamed(text)));
    const QByteArray content = ContentBytes(text);
    if (content.size() > kMaxContentBytes)
      return Failed(
          QCoreApplication::translate("actions", "内容太长：最多 %1 个字节（GBK 编码，换行算 2 个），现在有 %2 个")
              .arg(kMaxContentBytes)
              .arg(content.size()));
    const QDate date = wall.date();
    const QTime time = wall.time();
    TDateTime moment = ComposeDateTime(EncodeDate(date.year(), date.month(), date.day()),
                                       EncodeTime(time.hour(), time.minute(), time.second(), 0));
    const TDateTime now = context.Clock.Now();
    if (!rule.Text.isEmpty()) {
      // The series starts at its first moment from the one given, and rings next at its first from now.
      rule.Start = moment;
      if (const std::optional<TDateTime> first = RuleMomentFrom(rule, SecondOf(moment))) rule.Start = *first;
      const std::optional<TDateTime> next = RuleMomentFrom(rule, SecondOf(now));
      if (!next) return Failed(RuleEndedText());
      moment = *next;
    } else if (moment < now) {
      if (mode == rmOnce) return Failed(QCoreApplication::translate("actions", "时间 %1 已经过去了").arg(at));
      // A repeating one starts at its first moment from now, as the catch-up would move it.
      QString dateText, timeText;
      SplitMoment(moment, dateText, timeText);
      moment = NextOccurrence(mode, dateText, timeText, now);
    }
    TReminderRecord record{};
    SetSlotText(record.Title, ToGbk(title));
    record.Active = 1;
    record.Mode = mode;
    SetSlotText(record.SetTime,
                (rule.Text.isEmpty()
                     ? wall.toString(QStringLiteral("MMddhhmmss")).toLatin1()
                     : FormatDateTime(QStringLiteral("mmddhhnnss"), rule.Start, ProgramFormatSettings()).toLatin1()));
    record.NextTime = moment;
    SetSlotText(record.Content, content);
    uint64_t id = 0;
    auto add = [&](TDataImage& image) {
      id = NewId(image, context.Ids);
      SetRecordId(record, id);
      const uint32_t index = image.RecordsPresent();
      WriteRecord(image, index, record);
      TDataHeader header = ReadHeader(image);
      header.Count = index + 1;
      WriteHeader(image, header);
      return true;
    };
    if (noticeMinutes < 0 || noticeMinutes > kMaxNoticeMinutes)
      return Failed(
          QCoreApplication::translate("actions", "提前提醒的分钟数要在 0 到 %1 之间").arg(kMaxNoticeMinutes));
    if (rule.Text.isEmpty() && noticeMinutes == 0) {
      ChangeOrCreate(context.Dir.DataFilePath(), add);
    } else {
      if (!DataFileExists(context.Dir.DataFilePath())) CreateDataFile(context.Dir.DataFilePath());
      ChangeDataAndRules(context.Dir.DataFilePath(), [&](TDataImage& image, TRuleBook& rules) {
        CheckFile(image);
        add(image);
        rules[id] = EntryFor(rule, record, noticeMinutes);
        return true;
      });
    }
    return {0, (ReminderUid(id, {}) + QLatin1Char('\n')).toUtf8(), QString()};
  });
}

namespace {

// The lines of --list: next moment, repeat and title, tab-separated. Composed
// in place as the UTF-8 bytes that are printed, with titles through the GBK
// table and moments digit by digit, as the file is read, a few hundred
// records at a time: a hundred thousand reminders cost little more than
// reading the file once.
class TListLines {
 public:
  // Records read and composed at a time: few reads, and a buffer that stays
  // in the processor's cache.
  static constexpr uint32_t kChunk = 2048;

  TListLines(uint32_t records, TDateTime now, const TRuleFileReading& rules)
      : FNow(now),
        FDamaged(DamagedText()),
        FOut(qsizetype(records) *
                 (std::max(qsizetype(kMomentTextLength), FDamaged.size()) + kLineRoom + LongestRule(rules)),
             Qt::Uninitialized),
        FAt(FOut.data()) {
    size_t ruled = 0;
    for (const TRuleFileReading::TEntry& entry : rules.Entries()) ruled += entry.RuleText ? 1 : 0;
    if (ruled == 0) return;
    size_t tableSize = 16;
    while (tableSize < 2 * ruled) tableSize *= 2;
    FSlotMask = tableSize - 1;
    FSlots.assign(tableSize, TSlot{});
    for (const TRuleFileReading::TEntry& entry : rules.Entries()) {
      // An entry without a rule lists by the mode; one whose SetTime no record can hold never holds.
      if (!entry.RuleText || entry.Id == 0 || entry.SetTime.size() > qsizetype(sizeof TSlot::SetTime)) continue;
      FMaybe[IdBit(entry.Id) / 64] |= uint64_t(1) << (IdBit(entry.Id) % 64);
      size_t slot = Slot(entry.Id);
      while (FSlots[slot].Id != 0) slot = (slot + 1) & FSlotMask;
      TSlot& s = FSlots[slot];
      s.Id = entry.Id;
      s.Rule = {*entry.RuleText, entry.Start};
      s.Printed = Utf8OfLatin1(s.Rule.Text);
      s.Mode = entry.Mode;
      s.SetSize = uint8_t(entry.SetTime.size());
      std::copy(entry.SetTime.begin(), entry.SetTime.end(), s.SetTime);
    }
  }

  // A chunk of records, in two passes: each one's moment as text first, then
  // the lines. A moment's conversions wait on one another; in a loop of
  // their own those of many records overlap, where between titles they
  // would not.
  void Add(const char* records, uint32_t count) {
    // With rules, each record's id first, and the table's slot asked for
    // early, so that the slots of a chunk arrive together rather than one
    // after another.
    if (!FSlots.empty())
      for (uint32_t i = 0; i < count; ++i) {
        const char* record = records + size_t(i) * kRecordSize;
        TReminderRecord idBytes;
        std::memcpy(idBytes.SetTime, record + offsetof(TReminderRecord, SetTime), sizeof idBytes.SetTime);
        std::memcpy(idBytes.Reserved, record + offsetof(TReminderRecord, Reserved), sizeof idBytes.Reserved);
        FIds[i] = RecordId(idBytes);
        if (MayHave(FIds[i])) __builtin_prefetch(&FSlots[Slot(FIds[i])]);
      }
    for (uint32_t i = 0; i < count; ++i) {
      const char* record = records + size_t(i) * kRecordSize;
      int32_t mode;
      TDateTime next;
      std::memcpy(&mode, record + offsetof(TReminderRecord, Mode), sizeof mode);
      std::memcpy(&next, record + offsetof(TReminderRecord, NextTime), sizeof next);
      // A reminder with a rule goes by its rule (its entry holding as EntryOf
      // says: the id, Mode and SetTime it was saved with); the others never
      // look further than the id.
      const TSlot* ruled = nullptr;
      if (!FSlots.empty())
        if (const TSlot* slot = Find(FIds[i]);
            slot && slot->Mode == mode &&
            SlotView(record + offsetof(TReminderRecord, SetTime), sizeof(TReminderRecord::SetTime)) ==
                QByteArrayView(slot->SetTime, slot->SetSize))
          ruled = slot;
      // Only a reminder past due needs its moment worked out: the record's
      // moment of one with a rule is the rule's next, as the catch-up left it.
      const bool pastDue = next < FNow && IsKnownMode(mode);
      const TDateTime moment = !pastDue ? next
                               : ruled  ? UpcomingMoment(ruled->Rule, next, FNow)
                                        : UpcomingMoment(mode, next, FNow);
      FPending[i] = {ruled, mode};
      FMomentOf[i] = moment;
    }
    FMoments.PutAll(FMomentOf.data(), count, FMomentTexts.data(), FWritten.get());
    for (uint32_t i = 0; i < count; ++i) {
      const TPending& pending = FPending[i];
      if (FWritten[i]) {
        std::memcpy(FAt, FMomentTexts.data() + size_t(i) * kMomentTextLength, kMomentTextLength);
        FAt += kMomentTextLength;
      } else {
        FAt = std::copy(FDamaged.cbegin(), FDamaged.cend(), FAt);
      }
      *FAt++ = '\t';
      if (pending.Ruled)
        FAt = std::copy(pending.Ruled->Printed.cbegin(), pending.Ruled->Printed.cend(), FAt);
      else if (IsKnownMode(pending.Mode))
        FAt = PutModeName(pending.Mode, FAt);
      *FAt++ = '\t';
      const QByteArrayView title = TitleView(records + size_t(i) * kRecordSize);
      const qsizetype quick = GbkDecodeQuickUtf8(title, FAt);
      if (quick >= 0) {
        FAt += quick;
      } else {
        // As many characters as the title has bytes at most, as ever.
        const QString text = FromGbk(title.toByteArray());
        const QByteArray bytes = QStringView(text).left(title.size()).toUtf8();
        FAt = std::copy(bytes.cbegin(), bytes.cend(), FAt);
      }
      *FAt++ = '\n';
    }
  }

  QByteArray Take() {
    FOut.truncate(FAt - FOut.data());
    return std::move(FOut);
  }

 private:
  // Beyond the moment: a tab, a mode's name, a tab, the title (a byte the
  // converter cannot read becomes U+FFFD, three bytes) and the line's end.
  static constexpr qsizetype kLineRoom = 1 + 7 + 1 + 3 * qsizetype(sizeof(TReminderRecord::Title)) + 1;
  // Room beyond a mode's name for the longest rule text.
  static qsizetype LongestRule(const TRuleFileReading& rules) {
    qsizetype longest = 0;
    for (const TRuleFileReading::TEntry& entry : rules.Entries())
      if (entry.RuleText) longest = std::max(longest, 2 * entry.RuleText->size());
    return longest;
  }
  // The title's slot as SlotView reads it, eight bytes at a time: its text
  // ends at the first zero. The lowest byte the test marks is the first
  // zero (a borrow marks only bytes above one).
  static QByteArrayView TitleView(const char* record) {
    const char* const slot = record + offsetof(TReminderRecord, Title);
    constexpr size_t kSize = sizeof(TReminderRecord::Title);
    static_assert(kSize % 8 == 0 && std::endian::native == std::endian::little);
    for (size_t at = 0; at < kSize; at += 8) {
      uint64_t eight;
      std::memcpy(&eight, slot + at, sizeof eight);
      if (const uint64_t zero = (eight - 0x0101010101010101ULL) & ~eight & 0x8080808080808080ULL)
        return QByteArrayView(slot, qsizetype(at + size_t(std::countr_zero(zero)) / 8));
    }
    return QByteArrayView(slot, qsizetype(kSize));
  }
  // A mode's name in one store of eight bytes, those after it written over next.
  static char* PutModeName(int32_t mode, char* out) {
    static constexpr char kPadded[std::size(kRepeatNames)][8] = {"once",   "hourly",  "daily",
                                                                  "weekly", "monthly", "yearly"};
    std::memcpy(out, kPadded[mode], sizeof kPadded[mode]);
    return out + kRepeatNames[mode].size();
  }
  // Cut to the moment's room, whatever the language makes of it.
  static QByteArray DamagedText() {
    const QString text = QCoreApplication::translate("actions", "（时间已损坏）");
    return QStringView(text).left(kMomentTextLength).toUtf8();
  }
  // A rule's text is Latin-1; printed as UTF-8, which is the same bytes
  // unless some byte is not ASCII.
  static QByteArray Utf8OfLatin1(const QByteArray& text) {
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return uchar(c) < 0x80; })
               ? text
               : QString::fromLatin1(text).toUtf8();
  }

  TDateTime FNow;
  const QByteArray FDamaged;
  QByteArray FOut;
  char* FAt;
  TMomentTextWriter FMoments;
  // What a record needs of its entry, in one place: a book's tree takes a
  // dozen steps through memory to find it, and a reading's entry is far
  // from its id. Most records have no entry, which a bit per hashed id says
  // in one probe; the others find theirs in a table at most half full.
  struct TSlot {
    uint64_t Id = 0;
    TRepeatRule Rule;
    QByteArray Printed;
    int32_t Mode = 0;
    uint8_t SetSize = 0;
    char SetTime[sizeof(TReminderRecord::SetTime)] = {};
  };
  static size_t IdBit(uint64_t id) { return size_t((id * 0x9E3779B97F4A7C15ULL) >> 46); }
  bool MayHave(uint64_t id) const { return id != 0 && (FMaybe[IdBit(id) / 64] >> (IdBit(id) % 64) & 1) != 0; }
  size_t Slot(uint64_t id) const { return size_t((id * 0xC2B2AE3D27D4EB4FULL) >> 32) & FSlotMask; }
  const TSlot* Find(uint64_t id) const {
    if (!MayHave(id)) return nullptr;
    for (size_t slot = Slot(id); FSlots[slot].Id != 0; slot = (slot + 1) & FSlotMask)
      if (FSlots[slot].Id == id) return &FSlots[slot];
    return nullptr;
  }
  // 2^18 bits: one record in thirty without an entry looks further for ten thousand entries.
  std::vector<uint64_t> FMaybe = std::vector<uint64_t>(4096);
  size_t FSlotMask = 0;
  std::vector<TSlot> FSlots;

  // What the first pass leaves for the second, for each record of a chunk.
  struct TPending {
    const TSlot* Ruled;
    int32_t Mode;
  };
  std::vector<TPending> FPending = std::vector<TPending>(kChunk);
  std::vector<uint64_t> FIds = std::vector<uint64_t>(kChunk);
  std::vector<TDateTime> FMomentOf = std::vector<TDateTime>(kChunk);
  std::vector<char> FMomentTexts = std::vector<char>(size_t(kChunk) * kMomentTextLength);
  const std::unique_ptr<bool[]> FWritten = std::make_unique<bool[]>(kChunk);
};

QByteArray ListLines(const QString& path, TDateTime now, const TRuleFileReading& rules) {
  if (!DataFileExists(path)) return {};
  TFileStream file(path, TFileMode::fmOpenReadShareRead);
  const int64_t size = file.Size();
  TDataHeader header;
  file.Seek(0);
  file.ReadBuffer(&header, sizeof header);
  if (!CheckSignature(header)) throw EPlatformError(BadSignature());
  // As far as the file holds them, as the image would.
  const auto present = uint32_t(std::min<int64_t>(header.Count, (size - kHeaderSize) / kRecordSize));
  TListLines lines(present, now, rules);
  // Read past the stream's own read-ahead, straight into a buffer not
  // cleared first: every byte used is read from the file.
  constexpr uint32_t kChunk = TListLines::kChunk;
  const std::unique_ptr<char[]> buffer(new char[size_t(kChunk) * kRecordSize]);
  for (uint32_t first = 0; first < present; first += kChunk) {
    const uint32_t n = std::min(kChunk, present - first);
    file.Seek(RecordStart(first));
    file.ReadBuffer(buffer.get(), int64_t(n) * kRecordSize);
    lines.Add(buffer.get(), n);
  }
  return lines.Take();
}

}  // namespace

TActionResult ListAction(const TExchangeContext& context, bool json) {
  return Guarded(context, [&]() -> TActionResult {
    const QString path = context.Dir.DataFilePath();
    const TDateTime now = context.Clock.Now();
    // The lines are composed as the file is read, each entry of the rule file
    // looked up once and kept in no book.
    if (!json) return {0, ListLines(path, now, TRuleFileReading(RuleFilePath(path))), QString()};
    const TRuleBook rules = LoadRules(RuleFilePath(path));
    TDataImage image = CurrentImage(path);
    CheckFile(image);
    // Scripts name reminders by their UIDs: every one gets an id now.
    if (DataFileExists(path))
      ChangeDataFile(path, [&](TDataImage& held) {
        CheckFile(held);
        const bool given = GiveIds(held, context.Ids);
        image = held;
        return given;
      });
    const TUidMap uids = LoadUids(UidFilePath(context.Dir));
    QJsonArray array;
    const uint32_t present = image.RecordsPresent();
    for (uint32_t i = 0; i < present; ++i) {
      const TReminderRecord record = ReadRecord(image, i);
      const QString next =
          IsValidDateTime(record.NextTime) ? MomentText(UpcomingMoment(record, now, rules)) : QString();
      const TRepeatRule* rule = RuleOf(rules, record);
      QJsonObject item;
      item.insert(QStringLiteral("uid"), ReminderUid(RecordId(record), uids));
      item.insert(QStringLiteral("title"), FromGbk(SlotText(record.Title)));
      item.insert(QStringLiteral("text"), ContentText(SlotView(record.Content)));
      item.insert(QStringLiteral("repeat"), rule ? QString::fromLatin1(rule->Text) : RepeatName(record.Mode));
      item.insert(QStringLiteral("next"), next.isEmpty() ? QJsonValue() : QJsonValue(next));
      // Minutes before each moment; left out when there is no notice.
      if (const TRuleEntry* entry = EntryOf(rules, record); entry && entry->NoticeMinutes > 0)
        item.insert(QStringLiteral("notice"), entry->NoticeMinutes);
      array.append(item);
    }
    return {0, QJsonDocument(array).toJson(QJsonDocument::Indented), QString()};
  });
}

TActionResult DeleteAction(const TExchangeContext& context, const QString& uid) {
  return Guarded(context, [&]() -> TActionResult {
    const QString path = context.Dir.DataFilePath();
    const uint64_t bare = ParseIdText(uid);
    bool found = false;
    if (DataFileExists(path))
      ChangeDataFile(path, [&](TDataImage& image) {
        CheckFile(image);
        int64_t k = bare != 0 ? FindRecordById(image, bare) : -1;
        if (k < 0) k = FindRecordById(image, IdForUid(uid));
        if (k < 0) return false;
        found = true;
        // As 直接删除 does: later records move down one place, Count drops by
        // one and the file loses its last record's bytes.
        const uint32_t n = image.RecordsPresent();
        for (uint32_t j = uint32_t(k); j + 1 < n; ++j) WriteRecord(image, j, ReadRecord(image, j + 1));
        TDataHeader header = ReadHeader(image);
        header.Count -= 1;
        WriteHeader(image, header);
        CutFile(image, kRecordSize);
        return true;
      });
    if (!found) return Failed(QCoreApplication::translate("actions", "没有 UID 为“%1”的提醒").arg(uid));
    return {};
  });
}

TActionResult ExportAction(const TExchangeContext& context, const QString& icsPath) {
  return Guarded(context, [&]() -> TActionResult {
    const int exported = ExportFile(context, icsPath);
    return {0, {}, QCoreApplication::translate("actions", "已导出 %1 条提醒\n").arg(exported)};
  });
}

TActionResult ImportAction(const TExchangeContext& context, const QString& icsPath) {
  return Guarded(context, [&]() -> TActionResult {
    const TImportReport report = ImportFile(context, icsPath);
    return {report.Error.isEmpty() ? 0 : 1, {}, ImportSummary(report) + QLatin1Char('\n')};
  });
}
