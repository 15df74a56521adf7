// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "calendar/calendar.h"
#include "exchange/actions.h"
#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/gbk.h"
#include "store/datafile.h"
#include "store/remove.h"
#include "store/rulebook.h"
#include "sync/davxml.h"
#include "sync/itemmap.h"
#include "sync/syncstate.h"

namespace {

// Hrefs a multiget asks for at once.
constexpr int kFetchBatch = 250;

// Holds the folder's sync lock (flock) for the life of the object.
class TSyncLock {
 public:
  explicit TSyncLock(const QString& path) {
    FFd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    FHeld = FFd >= 0 && ::flock(FFd, LOCK_EX | LOCK_NB) == 0;
  }
  ~TSyncLock() {
    if (FFd >= 0) ::close(FFd);
  }
  TSyncLock(const TSyncLock&) = delete;
  TSyncLock& operator=(const TSyncLock&) = delete;
  bool Held() const { return FHeld; }

 private:
  int FFd = -1;
  bool FHeld = false;
};

// What saves cut short by a crash left beside the data file and the UID
// file; only while holding the data file's lock, under which both are saved.
void RemoveCutSaves(const TDataDir& dir) {
  RemoveStaleTempFiles(dir.DataFilePath());
  RemoveStaleTempFiles(UidFilePath(dir));
  RemoveStaleTempFiles(RuleFilePath(dir.DataFilePath()));
}

// True when a save cut short left its temporary file (see RemoveCutSaves):
// the last save of a sync, the rule file's after the data file's, is redone
// by no later change, so the next sync must look.
bool CutSaveLeft(const TDataDir& dir) {
  QStringList prefixes;
  for (const QString& path : {dir.DataFilePath(), UidFilePath(dir), RuleFilePath(dir.DataFilePath())})
    prefixes << QLatin1Char('.') + QFileInfo(path).fileName() + QLatin1Char('.');
  // ".<name>.??????", compared by hand: name filters cost a regular
  // expression each, most of a sync that finds nothing changed.
  QDirIterator it(dir.Dir(), QDir::Files | QDir::Hidden | QDir::System);
  while (it.hasNext()) {
    it.next();
    const QString name = it.fileName();
    for (const QString& prefix : prefixes)
      if (name.size() == prefix.size() + 6 && name.startsWith(prefix)) return true;
  }
  return false;
}

std::optional<QByteArray> FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The fingerprint of the local files with the data file as read (null: none);
// none for one read in part (a long tail, a damaged end). The other two are
// read here, before the sync reads them itself: should one change in
// between, the fingerprint is of the older and matches nothing.
QByteArray FingerprintWith(const TDataDir& dir, const TDataImage* image) {
  if (image && image->HasLongTail()) return {};
  return LocalFingerprint(image ? std::optional(image->Bytes()) : std::nullopt,
                          FileBytes(RuleFilePath(dir.DataFilePath())), FileBytes(UidFilePath(dir)));
}

// The first moment at which a reminder of the image may hash otherwise.
TDateTime SteadyUntil(const TDataImage& image, TDateTime now) {
  TDateTime until = std::numeric_limits<TDateTime>::infinity();
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i)
    until = std::min(until, HashSteadyUntil(ReadNextTime(image, i), now));
  return until;
}

int32_t NoticeIn(const TRuleBook& rules, const TReminderRecord& record) {
  const TRuleEntry* entry = EntryOf(rules, record);
  return entry ? entry->NoticeMinutes : 0;
}

TRepeatRule RuleIn(const TRuleBook& rules, const TReminderRecord& record) {
  const TRepeatRule* rule = RuleOf(rules, record);
  return rule ? *rule : TRepeatRule();
}

QByteArray HashIn(const TRuleBook& rules, const TReminderRecord& record, TDateTime now) {
  return ReminderHash(record, now, NoticeIn(rules, record), RuleIn(rules, record));
}

// The record's entry after the sync wrote it with that notice and rule (both
// the server's, or both kept): an entry with neither goes. The entry holds
// for the record's id, Mode and SetTime only, so it never lands on another.
void PutOwnedEntry(TRuleBook& rules, const TReminderRecord& written, int32_t notice, const TRepeatRule& rule) {
  if (!rule.Text.isEmpty() || notice > 0)
    rules[RecordId(written)] = EntryFor(rule, written, notice);
  else
    rules.erase(RecordId(written));
}

QString PlainError(const TDavAnswer& answer, const QString& what) {
  if (!answer.Error.isEmpty()) return answer.Error;
  switch (answer.Status) {
    case 401:
      return QCoreApplication::translate("sync", "服务器不接受这个用户名和密码");
    case 403:
      return QCoreApplication::translate("sync", "服务器不允许%1").arg(what);
    case 404:
      return QCoreApplication::translate("sync", "服务器上没有这个日历");
    case 503:
      return QCoreApplication::translate("sync", "服务器暂时不可用");
    default:
      return QCoreApplication::translate("sync", "%1时服务器回答 %2").arg(what).arg(answer.Status);
  }
}

// Hrefs are compared as decoded paths.
QString PathOf(const QUrl& base, const QString& href) {
  return base.resolved(QUrl(href)).path(QUrl::FullyDecoded);
}

QUrl AtPath(const QUrl& base, const QString& path) {
  QUrl url = base;
  url.setPath(path, QUrl::DecodedMode);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

QString Directory(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

struct TFetched {
  QString Href;
  QByteArray Etag;
  QByteArray Text;
};

class TSyncRun {
 public:
  TSyncRun(const TSyncContext& context, const TSyncAccount& account, TSyncReport& report)
      : FContext(context),
        FAccount(account),
        FReport(report),
        FClient(account.Url, account.User, account.Password, account.Trusted, context.Limits),
        FNow(context.Clock.Now()) {
    FClient.OnPoint = context.OnPoint;
    FClient.Stop = context.Stop;
  }

  void Run();
  int Requests() const { return FClient.Requests(); }

 private:
  bool Fail(const TDavAnswer& answer, const QString& what) {
    FReport.Error = PlainError(answer, what);
    FReport.UntrustedFingerprint = answer.UntrustedFingerprint;
    if (answer.Status == 503) FReport.RetryAfterSeconds = answer.Header("Retry-After").trimmed().toInt();
    return false;
  }
  bool ChooseCalendar();
  bool NothingChanged();
  bool List();
  bool ListFull();
  bool Fetch(const QStringList& paths);
  void ReadLocal();
  void Decide();
  void ApplyLocal();
  bool SendRemote();
  // Only what differs from the file is written: a sync that changed nothing
  // writes nothing.
  void SaveState() {
    if (FState == FSaved) return;
    SaveSyncState(SyncStatePath(FContext.Dir), FState);
    FSaved = FState;
  }

  // The decisions.
  struct TLocalOp {
    enum Kind { Put, Remove } Op = Put;
    QString Uid;
    TReminderRecord Record{};
    int32_t Notice = 0;                  // the notice in advance it puts
    TRepeatRule Rule;                    // the rule it puts, an empty text for none
    std::optional<QByteArray> Expected;  // the hash the record had when decided; none: absent
    std::optional<TReminderRecord> Archive;
    TSyncEntry Entry;  // what the state holds once done
    bool HasEntry = true;
  };
  struct TRemoteOp {
    enum Kind { Put, Delete } Op = Put;
    QString Uid;
    QString Href;
    QByteArray IfMatch;  // empty: If-None-Match: *
    QByteArray Body;
    QByteArray Hash;
  };

  void Conflict(const QString& uid, const TReminderRecord& local, const TServerItem& server, const TSyncEntry& entry);

  const TSyncContext& FContext;
  const TSyncAccount& FAccount;
  TSyncReport& FReport;
  TDavClient FClient;
  TDateTime FNow;
  QUrl FCollection;
  TSyncState FState;
  TSyncState FSaved;                      // as Koravel-sync.json holds it
  std::map<QString, QByteArray> FServer;  // path -> ETag, the whole collection
  std::map<QString, TFetched> FFetched;   // by UID
  QString FNewToken;
  // The listing NothingChanged asked for, with the token it gave: List takes it.
  std::optional<TDavAnswer> FListed;
  std::optional<TMultiStatus> FListedStatus;
  QString FListedToken;
  // The local files as the state agreed here stands for them, and the first
  // moment at which one of their reminders may hash otherwise.
  QByteArray FFingerprint;
  TDateTime FSteadyUntil = std::numeric_limits<TDateTime>::infinity();
  TUidMap FUids;
  // A reminder here, with its LocalHash: worked out once, as both the choice
  // of what to fetch and Decide look at it.
  struct THeld {
    TReminderRecord Record;
    QByteArray Hash;
  };
  std::map<QString, THeld> FLocal;        // by UID
  std::map<QString, int32_t> FNotices;    // by UID, those with a notice in advance
  std::map<QString, TRepeatRule> FRules;  // by UID, those with a rule
  int32_t NoticeOf(const QString& uid) const {
    const auto found = FNotices.find(uid);
    return found != FNotices.end() ? found->second : 0;
  }
  TRepeatRule RuleOfUid(const QString& uid) const {
    const auto found = FRules.find(uid);
    return found != FRules.end() ? found->second : TRepeatRule();
  }
  QByteArray LocalHash(const QString& uid, const TReminderRecord& record) const {
    return ReminderHash(record, FNow, NoticeOf(uid), RuleOfUid(uid));
  }
  // The reminder here marked rung, as the server says it is: a once one
  // that rang elsewhere, or one whose rule has run out.
  TReminderRecord RungHere(const QString& uid, const TReminderRecord& record) const {
    return MarkedRung(record, FNow, RuleOfUid(uid));
  }
  std::set<QString> FUnsyncable;  // records of damaged moments: never deleted for it
  std::vector<TLocalOp> FLocalOps;
  std::vector<TRemoteOp> FRemoteOps;
};

bool TSyncRun::ChooseCalendar() {
  if (!FAccount.Calendar.isEmpty()) {
    FCollection = QUrl(FAccount.Calendar);
    return true;
  }
  const TDiscovery found = DiscoverCalendars(FClient, FAccount.Url);
  if (!found.Error.isEmpty()) {
    FReport.Error = found.Error;
    FReport.UntrustedFingerprint = found.UntrustedFingerprint;
    return false;
  }
  for (const TCalendarInfo& calendar : found.Calendars)
    if (calendar.Name == QLatin1String("Koravel")) {
      FCollection = QUrl(calendar.Url);
      return true;
    }
  QString error;
  const QString made = CreateCalendar(FClient, found.Home, QStringLiteral("Koravel"), error);
  if (made.isEmpty()) {
    FReport.Error = error;
    return false;
  }
  FCollection = QUrl(made);
  return true;
}

// The files here are those the last sync agreed on, their reminders hash as
// they did then, and the server lists nothing changed since its token: there
// is nothing to do, and nothing but the head of the state is read.
bool TSyncRun::NothingChanged() {
  const TSyncState head = LoadSyncHead(SyncStatePath(FContext.Dir));
  const int64_t now = SecondOf(FNow);
  if (head.Fingerprint.isEmpty() || head.Collection != FCollection.toString() || head.Token.isEmpty() ||
      !head.RulesRead || now < head.SteadyFrom || now >= head.SteadyUntil || CutSaveLeft(FContext.Dir))
    return false;
  // The data file's bytes as they are: an image read whole holds just those.
  const QString path = FContext.Dir.DataFilePath();
  const std::optional<QByteArray> data = DataFileExists(path) ? FileBytes(path) : std::nullopt;
  if (LocalFingerprint(data, FileBytes(RuleFilePath(path)), FileBytes(UidFilePath(FContext.Dir))) != head.Fingerprint)
    return false;
  FListed = FClient.Send("REPORT", FCollection, SyncCollectionBody(head.Token));
  FListedToken = head.Token;
  if (FListed->Status != 207) return false;
  FListedStatus = ParseMultiStatus(FListed->Body);
  if (!FListedStatus->Error.isEmpty() || FListedStatus->SyncToken != head.Token) return false;
  const QString self = Directory(FCollection.path(QUrl::FullyDecoded));
  return std::all_of(FListedStatus->Responses.begin(), FListedStatus->Responses.end(),
                     [&](const TDavResponse& response) {
                       return Directory(PathOf(FCollection, response.Href)) == self && response.Status != 507;
                     });
}

bool TSyncRun::List() {
  if (FState.Token.isEmpty()) return ListFull();
  // The listing NothingChanged got, when it asked with this token.
  const bool listed = FListed && FListedToken == FState.Token;
  const TDavAnswer answer = listed ? *std::exchange(FListed, std::nullopt)
                                   : FClient.Send("REPORT", FCollection, SyncCollectionBody(FState.Token));
  if (answer.Error.isEmpty() && (answer.Status == 403 || answer.Status == 409 || answer.Status == 400)) {
    // The token is no longer valid: list it all.
    FState.Token.clear();
    return ListFull();
  }
  if (answer.Status != 207) return Fail(answer, QCoreApplication::translate("sync", "列出日历"));
  const TMultiStatus status =
      listed && FListedStatus ? *std::exchange(FListedStatus, std::nullopt) : ParseMultiStatus(answer.Body);
  if (!status.Error.isEmpty()) {
    FReport.Error = status.Error;
    return false;
  }
  // Hrefs mostly come in the order of their UIDs: the hint makes most inserts cheap.
  for (const auto& [uid, entry] : FState.Items) FServer.insert_or_assign(FServer.end(), entry.Href, entry.Etag);
  const QString self = Directory(FCollection.path(QUrl::FullyDecoded));
  for (const TDavResponse& response : status.Responses) {
    const QString path = PathOf(FCollection, response.Href);
    if (Directory(path) == self) continue;
    if (response.Status == 404) {
      FServer.erase(path);
    } else if (const TDavProp* etag = response.Prop(DavKey(kDav, "getetag")); etag && etag->Status == 200) {
      FServer[path] = etag->Text.toUtf8();
    }
  }
  FNewToken = status.SyncToken;
  return true;
}

bool TSyncRun::ListFull() {
  TDavAnswer answer = FClient.Send("REPORT", FCollection, SyncCollectionBody(QString()));
  bool usedToken = answer.Status == 207;
  if (!usedToken) {
    if (!answer.Error.isEmpty() || answer.Status == 401 || answer.Status == 404 || answer.Status >= 500)
      return Fail(answer, QCoreApplication::translate("sync", "列出日历"));
    // No sync-collection here: the ETags of a PROPFIND.
    answer = FClient.Send("PROPFIND", FCollection, PropfindBody({DavKey(kDav, "getetag")}), {{"Depth", "1"}});
    if (answer.Status != 207) return Fail(answer, QCoreApplication::translate("sync", "列出日历"));
  }
  const TMultiStatus status = ParseMultiStatus(answer.Body);
  if (!status.Error.isEmpty()) {
    FReport.Error = status.Error;
    return false;
  }
  const QString self = Directory(FCollection.path(QUrl::FullyDecoded));
  for (const TDavResponse& response : status.Responses) {
    const QString path = PathOf(FCollection, response.Href);
    if (Directory(path) == self || response.Status == 404) continue;
    if (const TDavProp* etag = response.Prop(DavKey(kDav, "getetag")); etag && etag->Status == 200)
      FServer[path] = etag->Text.toUtf8();
  }
  FNewToken = usedToken ? status.SyncToken : QString();
  return true;
}

bool TSyncRun::Fetch(const QStringList& paths) {
  for (qsizetype from = 0; from < paths.size(); from += kFetchBatch) {
    QStringList hrefs;
    for (const QString& path : paths.mid(from, kFetchBatch))
      hrefs << AtPath(FCollection, path).path(QUrl::FullyEncoded);
    const TDavAnswer answer = FClient.Send("REPORT", FCollection, MultigetBody(hrefs), {{"Depth", "1"}});
    if (answer.Status != 207) return Fail(answer, QCoreApplication::translate("sync", "取提醒"));
    const TMultiStatus status = ParseMultiStatus(answer.Body);
    if (!status.Error.isEmpty()) {
      FReport.Error = status.Error;
      return false;
    }
    for (const TDavResponse& response : status.Responses) {
      const TDavProp* data = response.Prop(DavKey(kCalDav, "calendar-data"));
      const TDavProp* etag = response.Prop(DavKey(kDav, "getetag"));
      if (!data || data->Status != 200 || !etag) continue;
      TFetched fetched{PathOf(FCollection, response.Href), etag->Text.toUtf8(), data->Text.toUtf8()};
      const QString uid = UidOfText(fetched.Text);
      if (uid.isEmpty()) continue;
      FServer[fetched.Href] = fetched.Etag;
      // One UID at two places: the first stays ours, the other is left alone.
      FFetched.emplace(uid, std::move(fetched));
    }
  }
  return true;
}

void TSyncRun::ReadLocal() {
  const QString path = FContext.Dir.DataFilePath();
  if (!DataFileExists(path)) {
    FFingerprint = FingerprintWith(FContext.Dir, nullptr);
    return;
  }
  TDataImage image = LoadDataImage(path);
  if (!CheckSignature(ReadHeader(image)))
    throw EPlatformError(QCoreApplication::translate("sync", "数据文件格式不对!"));
  bool missing = false;
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) missing = missing || RecordId(ReadRecord(image, i)) == 0;
  // Every reminder needs its UID on the server: ids first, in one short save.
  if (missing || CutSaveLeft(FContext.Dir))
    ChangeDataFile(path, [&](TDataImage& held) {
      RemoveCutSaves(FContext.Dir);
      const bool given = GiveIds(held, FContext.Ids);
      image = held;
      return given;
    });
  FFingerprint = FingerprintWith(FContext.Dir, &image);
  FSteadyUntil = SteadyUntil(image, FNow);
  FUids = LoadUids(UidFilePath(FContext.Dir));
  const TRuleBook rules = LoadRules(RuleFilePath(path));
  for (uint32_t i = 0; i < image.RecordsPresent(); ++i) {
    const TReminderRecord record = ReadRecord(image, i);
    const QString uid = ReminderUid(RecordId(record), FUids);
    if (!IsKnownMode(record.Mode) || !IsValidDateTime(record.NextTime)) {
      FUnsyncable.insert(uid);
    } else {
      FLocal.emplace(uid, THeld{record, {}});
      if (const int32_t notice = NoticeIn(rules, record)) FNotices[uid] = notice;
      if (const TRepeatRule* rule = RuleOf(rules, record)) FRules[uid] = *rule;
    }
  }
  for (auto& [uid, held] : FLocal) held.Hash = LocalHash(uid, held.Record);
}

void TSyncRun::Conflict(const QString& uid, const TReminderRecord& local, const TServerItem& server,
                        const TSyncEntry& entry) {
  TLocalOp op;
  op.Uid = uid;
  op.Expected = LocalHash(uid, local);
  op.Archive = local;
  op.Entry = entry;
  if (server.Kind == TServerKind::Held) {
    op.Record = server.Record;
    op.Notice = server.NoticeMinutes;
    op.Rule = server.Rule;
  } else if (server.Kind == TServerKind::Rung) {
    op.Record = RungHere(uid, local);
    op.Notice = NoticeOf(uid);
  } else {
    op.Op = TLocalOp::Remove;
  }
  FLocalOps.push_back(op);
}

void TSyncRun::Decide() {
  // Every UID once, in order: the maps are in that order already, so merged.
  const auto keys = [](const auto& map) {
    std::vector<QString> out;
    out.reserve(map.size());
    for (const auto& pair : map) out.push_back(pair.first);
    return out;
  };
  const std::vector<QString> here = keys(FLocal), stated = keys(FState.Items), got = keys(FFetched);
  std::vector<QString> both, uids;
  both.reserve(here.size() + stated.size());
  std::set_union(here.begin(), here.end(), stated.begin(), stated.end(), std::back_inserter(both));
  uids.reserve(both.size() + got.size());
  std::set_union(both.begin(), both.end(), got.begin(), got.end(), std::back_inserter(uids));
  const QString collectionPath = Directory(FCollection.path(QUrl::FullyDecoded));

  for (const QString& uid : uids) {
    if (FUnsyncable.count(uid)) continue;
    const auto l = FLocal.find(uid);
    const TReminderRecord* local = l != FLocal.end() ? &l->second.Record : nullptr;
    const auto e = FState.Items.find(uid);
    const TSyncEntry* entry = e != FState.Items.end() ? &e->second : nullptr;
    const auto f = FFetched.find(uid);
    const TFetched* fetched = f != FFetched.end() ? &f->second : nullptr;
    const QString href = entry ? entry->Href : fetched ? fetched->Href : QString();
    const auto s = href.isEmpty() ? FServer.end() : FServer.find(href);
    const bool onServer = s != FServer.end();
    const bool serverChanged = onServer && (!entry || s->second != entry->Etag);
    const QByteArray localHash = local ? l->second.Hash : QByteArray();
    const bool localChanged = local && (!entry || entry->Hash != localHash);

    if (serverChanged && !fetched) {
      // Listed but gone by the time we asked: the next sync sees it.
      ++FReport.Deferred;
      continue;
    }
    const std::optional<TServerItem> server =
        serverChanged ? std::optional(ReadServerItem(fetched->Text, local, FNow, FContext.Zone)) : std::nullopt;
    const QByteArray serverHash =
        !server                                      ? QByteArray()
        : server->Kind == TServerKind::Held ? ReminderHash(server->Record, FNow, server->NoticeMinutes, server->Rule)
        : server->Kind == TServerKind::Rung && local ? LocalHash(uid, RungHere(uid, *local))
                                                     : QByteArray();
    const bool held = server && server->Kind == TServerKind::Held;
    const TSyncEntry serverEntry{href, onServer ? s->second : QByteArray(), serverHash,
                                 held ? server->NoticeMinutes : 0, held ? server->Rule : TRepeatRule()};

    // The server's reminder with its notice and rule, or ours marked rung
    // with our notice (a reminder that has rung keeps no rule).
    auto localPut = [&](const TReminderRecord& record, const TSyncEntry& newEntry) {
      TLocalOp op;
      op.Uid = uid;
      op.Record = record;
      op.Notice = held ? server->NoticeMinutes : NoticeOf(uid);
      if (held) op.Rule = server->Rule;
      if (local) op.Expected = localHash;
      op.Entry = newEntry;
      FLocalOps.push_back(op);
    };
    auto localRemove = [&]() {
      TLocalOp op;
      op.Op = TLocalOp::Remove;
      op.Uid = uid;
      op.Expected = localHash;
      op.HasEntry = false;
      FLocalOps.push_back(op);
    };
    auto remotePut = [&](const QByteArray& serverCopy, const QByteArray& ifMatch, const QString& at) {
      FRemoteOps.push_back({TRemoteOp::Put, uid, at, ifMatch,
                            ItemForServer(*local, NoticeOf(uid), RuleOfUid(uid), uid, serverCopy, FNow, FContext.Zone),
                            localHash});
    };
    auto newHref = [&]() -> QString {
      QString name = uid;
      for (QChar& c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-') && c != QLatin1Char('_') &&
            c != QLatin1Char('.') && c != QLatin1Char('@'))
          c = QLatin1Char('_');
      return collectionPath + name + QStringLiteral(".ics");
    };

    if (!serverChanged) {
      if (entry && !onServer) {
        // Deleted on the server.
        if (local && localChanged)
          remotePut({}, {}, entry->Href);  // the change wins
        else if (local)
          localRemove();
        else
          FState.Items.erase(uid);
        continue;
      }
      if (!entry) {
        if (local) remotePut({}, {}, newHref());
        continue;
      }
      if (entry->Foreign()) continue;
      if (local && localChanged) {
        // The server's copy is the start of what we send: fetched below.
        FRemoteOps.push_back({TRemoteOp::Put, uid, entry->Href, entry->Etag, QByteArray(), localHash});
      } else if (!local) {
        FRemoteOps.push_back({TRemoteOp::Delete, uid, entry->Href, entry->Etag, {}, {}});
      }
      continue;
    }

    // The server changed it, or it is new there.
    if (server->Kind == TServerKind::Foreign) {
      if (local && HasRungOnce(*local, FNow) && !entry) {
        // Ours, rung: it went out without an alarm.
        FState.Items[uid] = {href, serverEntry.Etag, localHash, 0, {}};
      } else if (local && (localChanged || !entry)) {
        Conflict(uid, *local, *server, serverEntry);
      } else if (local) {
        // No longer one Koravel can hold, and unchanged here: it leaves the list.
        TLocalOp op;
        op.Op = TLocalOp::Remove;
        op.Uid = uid;
        op.Expected = localHash;
        op.Entry = serverEntry;
        FLocalOps.push_back(op);
      } else {
        FState.Items[uid] = serverEntry;
      }
      continue;
    }
    if (!local) {
      if (server->Kind == TServerKind::Rung) {
        FState.Items[uid] = {href, serverEntry.Etag, QByteArray(), 0, {}};
      } else if (entry && serverHash == entry->Hash) {
        // Deleted here, and the server changed nothing of ours: the deletion stands.
        FRemoteOps.push_back({TRemoteOp::Delete, uid, href, serverEntry.Etag, {}, {}});
      } else {
        localPut(server->Record, serverEntry);  // new there, or the change wins over our deletion
      }
      continue;
    }
    if (serverHash == localHash) {
      if (server->Kind == TServerKind::Rung && !HasRung(rmOnce, local->NextTime, FNow))
        localPut(RungHere(uid, *local), serverEntry);  // rung elsewhere: not missed here
      else
        FState.Items[uid] = serverEntry;
    } else if (!localChanged) {
      localPut(held ? server->Record : RungHere(uid, *local), serverEntry);
    } else if (entry && serverHash == entry->Hash) {
      // The server changed only what Koravel does not hold.
      remotePut(fetched->Text, serverEntry.Etag, href);
    } else if (server->Kind == TServerKind::Rung && local->Mode == rmOnce) {
      // Rung elsewhere is no edit: ring it here no more.
      localPut(RungHere(uid, *local), serverEntry);
    } else if (entry && held && NoticeOf(uid) == server->NoticeMinutes && SameRule(RuleOfUid(uid), server->Rule) &&
               ReminderHash(*local, FNow, entry->Notice, entry->Rule) == entry->Hash) {
      // Changed here only in the notice or rule, to the server's (as a save
      // cut between the rule file and the data file leaves it): the
      // server's version loses nothing of ours.
      localPut(server->Record, serverEntry);
    } else {
      Conflict(uid, *local, *server, serverEntry);
    }
  }
}

QByteArray ConflictEntry(const TReminderRecord& record, TDateTime now) {
  QByteArray entry = ArchiveEntry(record, now);
  const QByteArray mark = ToGbk(QStringLiteral("同步冲突 : 服务器上的版本已保留，这是本机的版本")) + '\n';
  return entry.insert(37, mark);
}

void TSyncRun::ApplyLocal() {
  if (FLocalOps.empty()) return;
  const QString path = FContext.Dir.DataFilePath();
  if (!DataFileExists(path)) CreateDataFile(path);
  std::vector<bool> done(FLocalOps.size(), false);
  TUidMap uids = FUids;
  const QString rulePath = RuleFilePath(path);
  TRuleBook loaded, rules, gone;  // gone: the entries of reminders removed here
  // As ChangeDataAndRules, but the entries of the reminders removed go only
  // after the data file's save: a cut between the two saves leaves every
  // reminder of the old file its notice. The entries are keyed by id, Mode
  // and SetTime, so a cut never gives a notice to another reminder.
  TFileStream file(path, TFileMode::fmOpenReadWriteExclusive);
  TDataImage image = ReadDataImage(file);
  // The files as ReadLocal saw them: what is written here is then all they differ by.
  const bool asRead = !FFingerprint.isEmpty() && FingerprintWith(FContext.Dir, &image) == FFingerprint;
  const bool changed = [&] {
    if (!CheckSignature(ReadHeader(image)))
      throw EPlatformError(QCoreApplication::translate("sync", "数据文件格式不对!"));
    RemoveCutSaves(FContext.Dir);
    uids = LoadUids(UidFilePath(FContext.Dir));
    loaded = LoadRules(rulePath);
    rules = loaded;
    bool any = false;
    for (size_t k = 0; k < FLocalOps.size(); ++k) {
      const TLocalOp& op = FLocalOps[k];
      const uint64_t id = op.Op == TLocalOp::Put && !op.Expected ? RecordId(op.Record) : IdForUid(op.Uid);
      int64_t index = FindRecordById(image, id);
      // Changed here since we looked: left for the next sync.
      if (op.Expected ? index < 0 || HashIn(rules, ReadRecord(image, uint32_t(index)), FNow) != *op.Expected
                      : index >= 0)
        continue;
      if (op.Archive) {
        if (!AppendArchiveText(FContext.Dir.ArchivePath(), ConflictEntry(*op.Archive, FNow))) continue;
        FReport.Conflicts << FromGbk(SlotText(op.Archive->Title));
      }
      if (op.Op == TLocalOp::Remove) {
        if (const TRuleEntry* entry = EntryOf(rules, ReadRecord(image, uint32_t(index)))) gone[id] = *entry;
        const uint32_t n = image.RecordsPresent();
        for (uint32_t j = uint32_t(index); j + 1 < n; ++j) WriteRecord(image, j, ReadRecord(image, j + 1));
        TDataHeader header = ReadHeader(image);
        header.Count -= 1;
        WriteHeader(image, header);
        CutFile(image, kRecordSize);
        rules.erase(id);
        ++FReport.Deleted;
      } else if (index < 0) {
        const uint32_t at = image.RecordsPresent();
        TReminderRecord record = op.Record;
        SetRecordId(record, id);
        WriteRecord(image, at, record);
        rules.erase(id);
        PutOwnedEntry(rules, record, op.Notice, op.Rule);
        TDataHeader header = ReadHeader(image);
        header.Count = at + 1;
        WriteHeader(image, header);
        ++FReport.Added;
        if (!op.Uid.endsWith(QLatin1String("@koravel")) || IdForUid(op.Uid) != id) uids[id] = op.Uid;
      } else {
        TReminderRecord record = ReadRecord(image, uint32_t(index));
        SetSlotText(record.Title, SlotView(op.Record.Title).toByteArray());
        SetSlotText(record.Content, SlotView(op.Record.Content).toByteArray());
        SetSlotText(record.SetTime, SlotView(op.Record.SetTime).toByteArray());
        record.Mode = op.Record.Mode;
        record.NextTime = op.Record.NextTime;
        record.Active = 1;
        WriteRecord(image, uint32_t(index), record);
        PutOwnedEntry(rules, record, op.Notice, op.Rule);
        ++FReport.Changed;
      }
      done[k] = true;
      any = true;
    }
    return any;
  }();
  if (changed) {
    // The UIDs and notices first: should the data file's save fail, what they
    // add names nothing.
    if (uids != FUids) SaveUids(UidFilePath(FContext.Dir), uids);
    const TRuleBook kept = KeptRules(rules, image);
    TRuleBook first = kept;
    first.insert(gone.begin(), gone.end());
    if (first != loaded) SaveRules(rulePath, first);
    SaveDataImage(file, image);
    if (kept != first) SaveRules(rulePath, kept);
    // Still under the data file's lock: the files as this sync left them.
    if (asRead) {
      FFingerprint = FingerprintWith(FContext.Dir, &image);
      FSteadyUntil = SteadyUntil(image, FNow);
    } else {
      FFingerprint.clear();
    }
  }
  for (size_t k = 0; k < FLocalOps.size(); ++k) {
    if (!done[k]) {
      ++FReport.Deferred;
      continue;
    }
    if (FLocalOps[k].HasEntry)
      FState.Items[FLocalOps[k].Uid] = FLocalOps[k].Entry;
    else
      FState.Items.erase(FLocalOps[k].Uid);
  }
}

bool TSyncRun::SendRemote() {
  for (const TRemoteOp& op : FRemoteOps) {
    const QUrl url = AtPath(FCollection, op.Href);
    QByteArray body = op.Body;
    if (op.Op == TRemoteOp::Put && body.isEmpty()) {
      const auto found = FFetched.find(op.Uid);
      body = ItemForServer(FLocal.at(op.Uid).Record, NoticeOf(op.Uid), RuleOfUid(op.Uid), op.Uid,
                           found != FFetched.end() ? found->second.Text : QByteArray(), FNow, FContext.Zone);
    }
    QList<QPair<QByteArray, QByteArray>> headers;
    if (op.IfMatch.isEmpty())
      headers.append(qMakePair(QByteArray("If-None-Match"), QByteArray("*")));
    else
      headers.append(qMakePair(QByteArray("If-Match"), op.IfMatch));
    const TDavAnswer answer =
        FClient.Send(op.Op == TRemoteOp::Put ? QByteArray("PUT") : QByteArray("DELETE"), url, body, headers);
    if (answer.Error.isEmpty() && answer.Status == 412) {
      // Changed there in the meantime: the next sync decides again.
      ++FReport.Deferred;
      continue;
    }
    if (op.Op == TRemoteOp::Delete && answer.Error.isEmpty() && answer.Status == 404) {
      FState.Items.erase(op.Uid);
      continue;
    }
    if (!answer.Ok())
      return Fail(answer, op.Op == TRemoteOp::Put ? QCoreApplication::translate("sync", "保存提醒")
                                                  : QCoreApplication::translate("sync", "删除提醒"));
    if (op.Op == TRemoteOp::Put) {
      FState.Items[op.Uid] = {op.Href, answer.Header("ETag"), op.Hash, NoticeOf(op.Uid), RuleOfUid(op.Uid)};
      ++FReport.Sent;
    } else {
      FState.Items.erase(op.Uid);
      ++FReport.Removed;
    }
  }
  return true;
}

void TSyncRun::Run() {
  const QString refusal = CheckServerUrl(FAccount.Url);
  if (!refusal.isEmpty()) {
    FReport.Error = refusal;
    return;
  }
  if (!ChooseCalendar()) return;
  FReport.Calendar = FCollection.toString();
  if (!SameOrigin(FCollection, FAccount.Url)) {
    FReport.Error = QCoreApplication::translate("sync", "日历“%1”不在服务器 %2 上")
                        .arg(FCollection.toString(), FAccount.Url.host());
    return;
  }
  if (NothingChanged()) {
    FReport.Ok = FReport.Quick = true;
    return;
  }
  FState = LoadSyncState(SyncStatePath(FContext.Dir));
  FSaved = FState;
  if (FState.Collection != FCollection.toString()) {
    FState = TSyncState();
    FState.Collection = FCollection.toString();
  }
  if (!FState.RulesRead) {
    // Left to the server by a sync that took no rules in: read once more,
    // from a full listing (a token's changes would not name them).
    for (auto& [uid, entry] : FState.Items)
      if (entry.Foreign()) {
        entry.Etag.clear();
        FState.Token.clear();
      }
    FState.RulesRead = true;
  }
  if (!List()) return;
  ReadLocal();

  // What to fetch: all the server changed, and the last copy of all we change.
  QStringList wanted;
  std::unordered_map<QString, QByteArray> known;
  for (const auto& [uid, entry] : FState.Items) known.emplace(entry.Href, entry.Etag);
  for (const auto& [path, etag] : FServer) {
    const auto found = known.find(path);
    if (found == known.end() || found->second != etag) wanted << path;
  }
  const std::set<QString> asked(wanted.begin(), wanted.end());
  for (const auto& [uid, entry] : FState.Items) {
    const auto l = FLocal.find(uid);
    if (l != FLocal.end() && !entry.Foreign() && entry.Hash != l->second.Hash && FServer.count(entry.Href) &&
        !asked.count(entry.Href))
      wanted << entry.Href;
  }
  if (!wanted.isEmpty() && !Fetch(wanted)) return;
  Decide();
  ApplyLocal();
  // A state saved halfway stands for no files.
  if (!(FState == FSaved)) FState.Fingerprint.clear();
  SaveState();
  const bool sent = SendRemote();
  // A token is only good when all it stands for is in the state. After
  // writes of our own the next sync lists the whole collection: a server may
  // leave out of its changes since the old token an object we made after it
  // and someone else deleted since.
  FState.Token = sent && FReport.Deferred == 0 && FReport.Sent + FReport.Removed == 0 ? FNewToken : QString();
  // Agreed on the files as read or as written here, for the seconds in which
  // their reminders hash alike; an empty span keeps none (nor rewrites it).
  const int64_t from = SecondOf(FNow);
  const TDateTime lastMoment = EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 0);
  const int64_t until = SecondOf(std::min(FSteadyUntil, lastMoment)) - 1;
  const bool agreed = sent && FReport.Deferred == 0 && !FFingerprint.isEmpty() && until > from;
  FState.Fingerprint = agreed ? FFingerprint : QByteArray();
  FState.SteadyFrom = agreed ? from : 0;
  FState.SteadyUntil = agreed ? until : 0;
  SaveState();
  FReport.Ok = sent;
}

}  // namespace

QString SyncStatePath(const TDataDir& dir) {
  return QDir(dir.Dir()).filePath(QStringLiteral("Koravel-sync.json"));
}

QString SyncLockPath(const TDataDir& dir) {
  return QDir(dir.Dir()).filePath(QStringLiteral(".koravel-sync.lock"));
}

QString TSyncReport::Summary() const {
  if (Stopped) return Error;
  if (!Ok) return QCoreApplication::translate("sync", "同步失败：%1").arg(Error);
  QStringList parts;
  if (Sent) parts << QCoreApplication::translate("sync", "上传 %1").arg(Sent);
  if (Removed) parts << QCoreApplication::translate("sync", "在服务器上删除 %1").arg(Removed);
  if (Added) parts << QCoreApplication::translate("sync", "新增 %1").arg(Added);
  if (Changed) parts << QCoreApplication::translate("sync", "更新 %1").arg(Changed);
  if (Deleted) parts << QCoreApplication::translate("sync", "删除 %1").arg(Deleted);
  QString text = parts.isEmpty() ? QCoreApplication::translate("sync", "已同步，没有变化")
                                 : QCoreApplication::translate("sync", "已同步：") +
                                       parts.join(QCoreApplication::translate("sync", "，"));
  if (!Conflicts.isEmpty())
    text += QCoreApplication::translate("sync", "；%1 条冲突，本机的版本存入了备忘录.rtf").arg(Conflicts.size());
  return text;
}

TSyncReport RunSync(const TSyncContext& context, const TSyncAccount& account) {
  TSyncReport report;
  const TSyncLock lock(SyncLockPath(context.Dir));
  if (!lock.Held()) {
    report.Error = QCoreApplication::translate("sync", "这个数据文件夹正在同步");
    return report;
  }
  // Only a sync, holding this lock, saves the state.
  RemoveStaleTempFiles(SyncStatePath(context.Dir));
  TSyncRun run(context, account, report);
  try {
    run.Run();
  } catch (const EPlatformError& e) {
    report.Ok = false;
    report.Error = e.Message();
  } catch (const std::exception& e) {
    report.Ok = false;
    report.Error = QString::fromLocal8Bit(e.what());
  }
  report.Requests = run.Requests();
  report.Stopped = !report.Ok && context.Stop && context.Stop->load();
  if (report.Stopped) report.Error = StoppedError();
  return report;
}

// ---------------------------------------------------------------- discovery

namespace {

QString FirstHref(const TMultiStatus& status, const QString& key) {
  for (const TDavResponse& response : status.Responses)
    if (const TDavProp* prop = response.Prop(key); prop && prop->Status == 200 && !prop->Hrefs.isEmpty())
      return prop->Hrefs.first();
  return {};
}

TMultiStatus Propfind(TDavClient& client, const QUrl& url, const QStringList& props, const char* depth,
                      TDiscovery& found) {
  const TDavAnswer answer = client.Send("PROPFIND", url, PropfindBody(props), {{"Depth", depth}});
  TMultiStatus status;
  if (answer.Status != 207) {
    found.Error = PlainError(answer, QCoreApplication::translate("sync", "查找日历"));
    found.UntrustedFingerprint = answer.UntrustedFingerprint;
    status.Error = found.Error;
    return status;
  }
  status = ParseMultiStatus(answer.Body);
  if (!status.Error.isEmpty()) found.Error = status.Error;
  return status;
}

}  // namespace

TDiscovery DiscoverCalendars(TDavClient& client, const QUrl& url) {
  TDiscovery found;
  const QString principalKey = DavKey(kDav, "current-user-principal");
  const QString homeKey = DavKey(kCalDav, "calendar-home-set");
  QUrl at = url;
  TMultiStatus status = Propfind(client, at, {principalKey, homeKey}, "0", found);
  QString principal = status.Error.isEmpty() ? FirstHref(status, principalKey) : QString();
  QString home = status.Error.isEmpty() ? FirstHref(status, homeKey) : QString();
  if (principal.isEmpty() && home.isEmpty()) {
    if (!found.UntrustedFingerprint.isEmpty()) return found;
    at = url.resolved(QUrl(QStringLiteral("/.well-known/caldav")));
    found.Error.clear();
    status = Propfind(client, at, {principalKey, homeKey}, "0", found);
    if (!status.Error.isEmpty()) return found;
    principal = FirstHref(status, principalKey);
    home = FirstHref(status, homeKey);
  }
  if (home.isEmpty() && !principal.isEmpty()) {
    at = at.resolved(QUrl(principal));
    status = Propfind(client, at, {homeKey}, "0", found);
    if (!status.Error.isEmpty()) return found;
    home = FirstHref(status, homeKey);
  }
  if (home.isEmpty()) {
    found.Error =
        QCoreApplication::translate("sync", "在 %1 上找不到日历（服务器没有说日历在哪里）").arg(url.toString());
    return found;
  }
  const QUrl homeUrl = at.resolved(QUrl(home));
  if (!SameOrigin(homeUrl, url)) {
    found.Error =
        QCoreApplication::translate("sync", "日历在另一个服务器上（%1），为保护密码没有去").arg(homeUrl.toString());
    return found;
  }
  found.Home = homeUrl.toString();
  status = Propfind(
      client, homeUrl,
      {DavKey(kDav, "resourcetype"), DavKey(kDav, "displayname"), DavKey(kCalDav, "supported-calendar-component-set")},
      "1", found);
  if (!status.Error.isEmpty()) return found;
  for (const TDavResponse& response : status.Responses) {
    const TDavProp* type = response.Prop(DavKey(kDav, "resourcetype"));
    if (!type || !type->Names.contains(DavKey(kCalDav, "calendar"))) continue;
    const TDavProp* components = response.Prop(DavKey(kCalDav, "supported-calendar-component-set"));
    if (components && components->Status == 200 && !components->Names.isEmpty() &&
        !components->Names.contains(QLatin1String("VEVENT")))
      continue;
    const TDavProp* name = response.Prop(DavKey(kDav, "displayname"));
    const QUrl calendar = homeUrl.resolved(QUrl(response.Href));
    found.Calendars.push_back({calendar.toString(), name && name->Status == 200 && !name->Text.isEmpty()
                                                        ? name->Text
                                                        : calendar.path().section(QLatin1Char('/'), -2, -2)});
  }
  return found;
}

QString CreateCalendar(TDavClient& client, const QString& home, const QString& name, QString& error) {
  const QUrl homeUrl(home);
  QString path = Directory(homeUrl.path(QUrl::FullyDecoded)) + name.toLower() + QLatin1Char('/');
  const QUrl url = AtPath(homeUrl, path);
  const TDavAnswer answer = client.Send("MKCALENDAR", url, MkcalendarBody(name));
  if (answer.Status != 201) {
    error = PlainError(answer, QCoreApplication::translate("sync", "新建日历"));
    return {};
  }
  return url.toString();
}
