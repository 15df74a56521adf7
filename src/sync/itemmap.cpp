// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/itemmap.h"

#include <libical/ical.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QVarLengthArray>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <memory>

#include "calendar/calendar.h"
#include "calendar/repeatrule.h"
#include "schedule/refresh.h"
#include "store/recordid.h"
#include "store/rulebook.h"

namespace {

struct TComponentFree {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using TComponentPtr = std::unique_ptr<icalcomponent, TComponentFree>;

// The texts of the exchange that say an item will not ring again.
QString OncePast() {
  return QCoreApplication::translate("itemmap", "一次性提醒的时间已过");
}
QString SeriesEnded() {
  return QCoreApplication::translate("itemmap", "重复已经结束");
}

TDataImage OneRecordImage(const TReminderRecord* record) {
  TDataImage image;
  WriteHeader(image, TDataHeader{record ? 1u : 0u, {'V', 'Q', 0, 0}});
  if (record) WriteRecord(image, 0, *record);
  return image;
}

// The event or to-do of the text that carries the item (not an overridden
// instance of it).
icalcomponent* MainItem(icalcomponent* root) {
  auto search = [](icalcomponent* calendar) -> icalcomponent* {
    for (const icalcomponent_kind kind : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT})
      for (icalcomponent* item = icalcomponent_get_first_component(calendar, kind); item;
           item = icalcomponent_get_next_component(calendar, kind))
        if (!icalcomponent_get_first_property(item, ICAL_RECURRENCEID_PROPERTY)) return item;
    return nullptr;
  };
  if (!root) return nullptr;
  if (icalcomponent_isa(root) == ICAL_VCALENDAR_COMPONENT) return search(root);
  for (icalcomponent* c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
       c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
    if (icalcomponent* found = search(c)) return found;
  return nullptr;
}

TComponentPtr Parse(const QByteArray& text) {
  icalerror_set_errors_are_fatal(0);
  return TComponentPtr(icalparser_parse_string(text.constData()));
}

void RemoveAll(icalcomponent* item, icalproperty_kind kind) {
  while (icalproperty* p = icalcomponent_get_first_property(item, kind)) {
    icalcomponent_remove_property(item, p);
    icalproperty_free(p);
  }
}

// Puts ours' properties of that kind in place of the item's.
void Replace(icalcomponent* item, icalcomponent* ours, icalproperty_kind kind) {
  RemoveAll(item, kind);
  for (icalproperty* p = icalcomponent_get_first_property(ours, kind); p;
       p = icalcomponent_get_next_property(ours, kind))
    icalcomponent_add_property(item, icalproperty_new_clone(p));
}

bool IsRingingAlarm(icalcomponent* alarm) {
  icalproperty* action = icalcomponent_get_first_property(alarm, ICAL_ACTION_PROPERTY);
  if (!action) return false;
  const icalproperty_action kind = icalproperty_get_action(action);
  return kind == ICAL_ACTION_DISPLAY || kind == ICAL_ACTION_AUDIO;
}

std::vector<icalcomponent*> RingingAlarms(icalcomponent* item) {
  std::vector<icalcomponent*> alarms;
  for (icalcomponent* a = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT))
    if (IsRingingAlarm(a)) alarms.push_back(a);
  return alarms;
}

icaltimetype UtcNow(TDateTime now, const TExchangeZone& zone) {
  int year, month, day, hour, minute, second, msec;
  DecodeDate(now, year, month, day);
  DecodeTime(now, hour, minute, second, msec);
  icaltimetype t = icaltime_null_time();
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  icaltimezone* local =
      zone.LocalZone.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(zone.LocalZone.constData());
  if (!local) local = icaltimezone_get_utc_timezone();
  t = icaltime_set_timezone(&t, local);
  return icaltime_convert_to_zone(t, icaltimezone_get_utc_timezone());
}

int EndMinusStart(icalcomponent* item) {
  icalproperty* start = icalcomponent_get_first_property(item, ICAL_DTSTART_PROPERTY);
  icalproperty* end = icalcomponent_get_first_property(item, ICAL_DTEND_PROPERTY);
  if (!end) end = icalcomponent_get_first_property(item, ICAL_DUE_PROPERTY);
  if (start && end) {
    const icaltimetype s = icalproperty_get_dtstart(start);
    const icaltimetype e =
        icalcomponent_isa(item) == ICAL_VTODO_COMPONENT ? icalproperty_get_due(end) : icalproperty_get_dtend(end);
    return icaldurationtype_as_int(icaltime_subtract(e, s));
  }
  if (icalproperty* d = icalcomponent_get_first_property(item, ICAL_DURATION_PROPERTY))
    return icaldurationtype_as_int(icalproperty_get_duration(d));
  return 0;
}

// A ringing alarm relative to the start (an end-related one counted from the
// start), as the import reads it; an alarm at a fixed moment has none.
struct TRelative {
  icalcomponent* Alarm;
  int Offset;
};

std::vector<TRelative> RelativeAlarms(icalcomponent* item) {
  const int endMinusStart = EndMinusStart(item);
  std::vector<TRelative> relative;
  for (icalcomponent* alarm : RingingAlarms(item)) {
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger) continue;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(value.time)) continue;
    int offset = icaldurationtype_as_int(value.duration);
    icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    if (related && icalparameter_get_related(related) == ICAL_RELATED_END) offset += endMinusStart;
    relative.push_back({alarm, offset});
  }
  return relative;
}

bool HasAlarmAtStart(icalcomponent* item) {
  const std::vector<TRelative> relative = RelativeAlarms(item);
  return std::any_of(relative.begin(), relative.end(), [](const TRelative& r) { return r.Offset == 0; });
}

void SetOffset(icalcomponent* alarm, int offset) {
  RemoveAll(alarm, ICAL_TRIGGER_PROPERTY);
  RemoveAll(alarm, ICAL_ACKNOWLEDGED_PROPERTY);
  icaltriggertype trigger{};
  trigger.time = icaltime_null_time();
  trigger.duration = icaldurationtype_from_int(offset);
  icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
}

void RemoveAlarm(icalcomponent* item, icalcomponent* alarm) {
  icalcomponent_remove_component(item, alarm);
  icalcomponent_free(alarm);
}

// The times change: ours take the place of the item's, and its ringing alarms
// keep their distances to one another with the one that leads at the new
// moment: the one at the start when there is one (those before it are
// notices), else the first. An alarm at a fixed moment belongs to the old
// time and goes.
void PutTimes(icalcomponent* item, icalcomponent* ours) {
  const std::vector<TRelative> kept = RelativeAlarms(item);
  for (icalcomponent* alarm : RingingAlarms(item))
    if (std::none_of(kept.begin(), kept.end(), [alarm](const TRelative& k) { return k.Alarm == alarm; }))
      RemoveAlarm(item, alarm);
  for (const icalproperty_kind kind :
       {ICAL_DTSTART_PROPERTY, ICAL_DTEND_PROPERTY, ICAL_DUE_PROPERTY, ICAL_DURATION_PROPERTY, ICAL_RRULE_PROPERTY,
        ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY, ICAL_EXRULE_PROPERTY})
    RemoveAll(item, kind);
  for (const icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY})
    Replace(item, ours, kind);

  if (kept.empty()) {
    for (icalcomponent* a : RingingAlarms(ours)) icalcomponent_add_component(item, icalcomponent_new_clone(a));
    return;
  }
  const bool atStart = std::any_of(kept.begin(), kept.end(), [](const TRelative& k) { return k.Offset == 0; });
  int lead = 0;
  if (!atStart) {
    lead = kept.front().Offset;
    for (const TRelative& k : kept) lead = std::min(lead, k.Offset);
  }
  for (const TRelative& k : kept) SetOffset(k.Alarm, k.Offset - lead);
}

// The notice changes (the item has its alarm at the start). Ours is the
// earliest ringing alarm before the start, the one the import takes as the
// notice: it moves to the notice, or goes with it. Any other ringing alarm
// before the start that would ring before the notice goes too, since the
// import would take it as the notice; those between the notice and the
// start, and alarms of other kinds, stay.
void PutNotice(icalcomponent* item, icalcomponent* ours, int32_t notice) {
  std::vector<TRelative> before = RelativeAlarms(item);
  before.erase(std::remove_if(before.begin(), before.end(), [](const TRelative& r) { return r.Offset >= 0; }),
               before.end());
  std::stable_sort(before.begin(), before.end(),
                   [](const TRelative& a, const TRelative& b) { return a.Offset < b.Offset; });
  const int offset = -notice * 60;
  if (notice <= 0) {
    for (const TRelative& r : before) RemoveAlarm(item, r.Alarm);
    return;
  }
  if (before.empty()) {
    for (icalcomponent* a : RingingAlarms(ours)) {
      icalproperty* trigger = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
      if (trigger && icaldurationtype_as_int(icalproperty_get_trigger(trigger).duration) < 0)
        icalcomponent_add_component(item, icalcomponent_new_clone(a));
    }
    return;
  }
  SetOffset(before.front().Alarm, offset);
  for (size_t i = 1; i < before.size(); ++i)
    if (before[i].Offset < offset) RemoveAlarm(item, before[i].Alarm);
}

QByteArray Serialised(icalcomponent* root) {
  char* text = icalcomponent_as_ical_string_r(root);
  QByteArray result(text);
  icalmemory_free_buffer(text);
  return result;
}

}  // namespace

bool HasRungOnce(const TReminderRecord& record, TDateTime now) {
  return record.Mode == rmOnce && IsValidDateTime(record.NextTime) && HasRung(rmOnce, UpcomingMoment(record, now), now);
}

TDateTime HashSteadyUntil(TDateTime next, TDateTime now) {
  if (!IsValidDateTime(next)) return std::numeric_limits<TDateTime>::infinity();
  if (next < now) return now;
  // Marked rung: rung for as long as the mark lies that far ahead.
  if (HasRung(rmOnce, next, now)) return next - kRungAheadDays;
  return next;
}

bool SameRule(const TRepeatRule& a, const TRepeatRule& b) {
  return a.Text == b.Text && SecondOf(a.Start) == SecondOf(b.Start);
}

bool RuleRunOut(const TReminderRecord& record, const TRepeatRule& rule, TDateTime now) {
  return !rule.Text.isEmpty() && IsValidDateTime(record.NextTime) && record.NextTime < now &&
         !RuleMomentAfter(rule, now);
}

QByteArray ReminderHash(const TReminderRecord& record, TDateTime now, int32_t notice, const TRepeatRule& rule) {
  // A series that ran out is the once reminder that has rung the catch-up
  // makes of it: the two hash alike, so the catch-up sends nothing.
  if (RuleRunOut(record, rule, now)) return ReminderHash(MarkedRung(record, now, rule), now);
  // The key is built in one buffer on the stack: a sync hashes every
  // reminder, and the strings the key was first built of were most of it.
  // Its bytes are those of the first version, whose hashes users' state
  // files hold.
  QVarLengthArray<char, sizeof record.Title + sizeof record.Content + 96> key;
  const auto put = [&](QByteArrayView part) { key.append(part.data(), part.size()); };
  const auto number = [&](int64_t value) {
    char digits[24];
    put(QByteArrayView(digits, std::to_chars(std::begin(digits), std::end(digits), value).ptr - digits));
  };
  put(SlotView(record.Title));
  key.append('\0');
  put(SlotView(record.Content));
  key.append('\0');
  number(record.Mode);
  key.append('\0');
  // HasRungOnce, with the upcoming moment worked out once.
  const bool valid = IsValidDateTime(record.NextTime);
  const TDateTime next = valid ? UpcomingMoment(record, now) : 0;
  const bool rung = valid && HasRung(record.Mode, next, now);
  if (rung) {
    put("rung");
  } else if (!rule.Text.isEmpty()) {
    // The series, not where it stands: the alarm and the catch-up move the
    // moment on within it.
    put("rule ");
    put(rule.Text);
    key.append(' ');
    number(SecondOf(rule.Start));
  } else if (valid) {
    int year, month, day, hour, minute, second, msec;
    DecodeDate(next, year, month, day);
    DecodeTime(next, hour, minute, second, msec);
    const int time = (hour * 60 + minute) * 60 + second;
    switch (record.Mode) {
      case rmHourly:
        number(minute * 60 + second);
        break;
      case rmDaily:
        number(time);
        break;
      case rmWeekly:
        number(DayOfWeek(next));
        key.append(' ');
        number(time);
        break;
      case rmMonthly:
        number(day);
        key.append(' ');
        number(time);
        break;
      case rmYearly:
        number(month * 100 + day);
        key.append(' ');
        number(time);
        break;
      default:
        number(SecondOf(next));
    }
  } else {
    put("damaged");
  }
  // A rung once reminder has no moment left to give notice of.
  if (notice > 0 && !rung) {
    key.append('\0');
    put("notice ");
    number(notice);
  }
  QCryptographicHash sha(QCryptographicHash::Sha256);
  sha.addData(QByteArrayView(key.data(), key.size()));
  const QByteArrayView digest = sha.resultView();
  // The first 16 bytes in lower-case hex.
  QByteArray hex(32, Qt::Uninitialized);
  char* out = hex.data();
  for (qsizetype i = 0; i < 16; ++i) {
    const auto byte = uchar(digest[i]);
    *out++ = "0123456789abcdef"[byte >> 4];
    *out++ = "0123456789abcdef"[byte & 15];
  }
  return hex;
}

TReminderRecord MarkedRung(const TReminderRecord& record, TDateTime now, const TRepeatRule& rule) {
  TReminderRecord rung = record;
  // As MoveRecordOn leaves a reminder whose rule has no moment left.
  if (!rule.Text.isEmpty() && IsValidDateTime(record.NextTime)) rung.Mode = rmOnce;
  if (rung.Mode == rmOnce && IsValidDateTime(record.NextTime) && !HasRung(rmOnce, record.NextTime, now))
    rung.NextTime = MoveOn(rmOnce, record.NextTime, std::max(now, record.NextTime));
  return rung;
}

QString UidOfText(const QByteArray& text) {
  const TComponentPtr root = Parse(text);
  icalcomponent* item = MainItem(root.get());
  const char* uid = item ? icalcomponent_get_uid(item) : nullptr;
  return uid ? QString::fromUtf8(uid) : QString();
}

TServerItem ReadServerItem(const QByteArray& text, const TReminderRecord* local, TDateTime now,
                           const TExchangeZone& zone) {
  TServerItem item;
  item.Uid = UidOfText(text);
  if (item.Uid.isEmpty()) {
    item.Reason = QCoreApplication::translate("itemmap", "没有 UID");
    return item;
  }
  TDataImage scratch = OneRecordImage(local);
  TUidMap uids;
  TRuleBook owned;
  const TImportReport report = ImportCalendar(text, scratch, uids, now, zone, &owned);
  if (!report.Error.isEmpty()) {
    item.Reason = report.Error;
    return item;
  }
  const int64_t index = FindRecordById(scratch, IdForUid(item.Uid));
  if (report.Imported() > 0 && index >= 0) {
    item.Kind = TServerKind::Held;
    item.Record = ReadRecord(scratch, uint32_t(index));
    if (const TRuleEntry* entry = EntryOf(owned, item.Record)) {
      item.NoticeMinutes = entry->NoticeMinutes;
      item.Rule = entry->Rule;
    }
    return item;
  }
  for (const TImportSkip& skip : report.Skipped) {
    if (skip.Reason == OncePast() || skip.Reason == SeriesEnded()) {
      item.Kind = TServerKind::Rung;
      return item;
    }
    item.Reason = skip.Reason;
  }
  return item;
}

QByteArray ItemForServer(const TReminderRecord& given, int32_t notice, const TRepeatRule& givenRule, const QString& uid,
                         const QByteArray& server, TDateTime now, const TExchangeZone& zone) {
  // A series that ran out goes as the once reminder that has rung it is.
  const bool runOut = RuleRunOut(given, givenRule, now);
  const TReminderRecord record = runOut ? MarkedRung(given, now, givenRule) : given;
  const TRepeatRule rule = runOut ? TRepeatRule() : givenRule;
  const TDataImage one = OneRecordImage(&record);
  TUidMap uids;
  if (ReminderUid(RecordId(record), {}) != uid) uids[RecordId(record)] = uid;
  // The notice and the rule go out as the export writes them.
  TRuleBook owned;
  if (notice > 0 || !rule.Text.isEmpty()) owned[RecordId(record)] = EntryFor(rule, record, notice);
  QByteArray oursText = ExportCalendar(one, uids, now, zone, nullptr, owned);
  if (server.isEmpty()) return oursText;
  const TComponentPtr root = Parse(server);
  icalcomponent* item = MainItem(root.get());
  const char* serverUid = item ? icalcomponent_get_uid(item) : nullptr;
  if (!serverUid || QString::fromUtf8(serverUid) != uid) return oursText;
  const TComponentPtr oursRoot = Parse(oursText);
  icalcomponent* ours = MainItem(oursRoot.get());
  if (!ours) return oursText;

  const TServerItem was = ReadServerItem(server, &record, now, zone);
  const bool held = was.Kind == TServerKind::Held;
  const bool rung = HasRungOnce(record, now);
  if (!held || SlotView(was.Record.Title) != SlotView(record.Title)) Replace(item, ours, ICAL_SUMMARY_PROPERTY);
  if (!held || SlotView(was.Record.Content) != SlotView(record.Content)) Replace(item, ours, ICAL_DESCRIPTION_PROPERTY);
  // The times are ours to change only when they differ in what Koravel holds.
  TReminderRecord sameTexts = held ? was.Record : record;
  std::copy(std::begin(record.Title), std::end(record.Title), std::begin(sameTexts.Title));
  std::copy(std::begin(record.Content), std::end(record.Content), std::begin(sameTexts.Content));
  const bool timesDiffer = held ? ReminderHash(sameTexts, now, 0, was.Rule) != ReminderHash(record, now, 0, rule)
                                : !(was.Kind == TServerKind::Rung && rung);
  if (rung) {
    // Rung here: no device rings it again, and the alarms stay as they were.
    for (icalcomponent* alarm : RingingAlarms(item))
      if (!icalcomponent_get_first_property(alarm, ICAL_ACKNOWLEDGED_PROPERTY))
        icalcomponent_add_property(alarm, icalproperty_new_acknowledged(UtcNow(now, zone)));
  } else {
    const bool noticeDiffers = !held || was.NoticeMinutes != notice;
    // A notice needs the alarm at the start to stand before: an item led by
    // an earlier alarm gets its start there, as a change of time would.
    if (timesDiffer || (noticeDiffers && !HasAlarmAtStart(item))) PutTimes(item, ours);
    if (noticeDiffers) PutNotice(item, ours, notice);
  }
  Replace(item, ours, ICAL_DTSTAMP_PROPERTY);
  if (icalproperty* sequence = icalcomponent_get_first_property(item, ICAL_SEQUENCE_PROPERTY))
    icalproperty_set_sequence(sequence, icalproperty_get_sequence(sequence) + 1);
  return Serialised(root.get());
}
