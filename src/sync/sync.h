// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Two-way sync of every reminder with one calendar collection on a CalDAV
// server (RFC 4791), run start to end on the calling thread: the program runs
// it on a thread of its own, `koravel --sync` on its main thread.
//
// One run: list the collection (sync-collection REPORT with the token of the
// last run, a full listing without one), fetch what changed (calendar-
// multiget), decide each reminder against what the last run agreed
// (Koravel-sync.json), change the data file in one short locked step that
// re-checks every reminder it touches, then PUT and DELETE with If-Match /
// If-None-Match. The data file is never held while waiting for the server.
// When the local files are those the last run agreed on and the server lists
// no change since its token, the run ends after that one listing, having read
// only the head of the state (TSyncState::Fingerprint).
//
// Both sides changed one reminder: the server's version stays, the one of
// this computer goes to 备忘录.rtf marked "同步冲突" (docs/DESIGN.md says why).
// Deleted on one side, changed on the other: the change wins.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>

#include "exchange/ical.h"
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "store/recordid.h"
#include "sync/davclient.h"

struct TSyncAccount {
  QUrl Url;  // the server, as the person gave it
  QString User;
  QString Password;
  QString Calendar;     // the collection's URL; empty: found, or made ("Koravel")
  QStringList Trusted;  // SHA-256 fingerprints of certificates trusted for this server
};

struct TSyncContext {
  TDataDir Dir;
  const TClock& Clock;
  TExchangeZone Zone;
  TIdSource Ids;
  TDavLimits Limits;
  // Before each request and after each answer: the fault tests stop here.
  std::function<void(int point)> OnPoint;
  // Set from another thread, the sync ends at once: the request on its way
  // is abandoned, what was done is kept in the state (none of it is lost).
  std::shared_ptr<const std::atomic_bool> Stop;
};

struct TSyncReport {
  bool Ok = false;
  bool Stopped = false;  // ended by Stop; Error says so
  QString Error;
  QString UntrustedFingerprint;  // the certificate to offer trusting
  int RetryAfterSeconds = 0;     // the server asked to wait (503)
  QString Calendar;              // the collection used
  int Requests = 0;
  // The head of the state and one listing told that nothing changed on
  // either side: nothing else was read or written.
  bool Quick = false;
  int Sent = 0;           // PUT
  int Removed = 0;        // DELETE on the server
  int Added = 0;          // here, from the server
  int Changed = 0;        // here, from the server
  int Deleted = 0;        // here, because the server deleted it
  int Deferred = 0;       // changed on the server while we sent; the next sync takes it
  QStringList Conflicts;  // titles kept in the archive as "同步冲突"
  // One line for the status and the command line.
  QString Summary() const;
};

QString SyncStatePath(const TDataDir& dir);
QString SyncLockPath(const TDataDir& dir);

// One sync; never raises.
TSyncReport RunSync(const TSyncContext& context, const TSyncAccount& account);

struct TCalendarInfo {
  QString Url;
  QString Name;
};
struct TDiscovery {
  QString Error;
  QString UntrustedFingerprint;
  QString Home;  // calendar-home-set
  std::vector<TCalendarInfo> Calendars;
};
// From a bare address: /.well-known/caldav, current-user-principal,
// calendar-home-set, the calendars there.
TDiscovery DiscoverCalendars(TDavClient& client, const QUrl& url);
// MKCALENDAR "Koravel" under the home; the new collection's URL, or empty
// with error set.
QString CreateCalendar(TDavClient& client, const QString& home, const QString& name, QString& error);
