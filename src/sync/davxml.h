// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The WebDAV/CalDAV XML we send and read: request bodies, and the
// multistatus answers of PROPFIND and REPORT read with QXmlStreamReader into
// plain values. A reader refuses documents nested deeper than a bound, so a
// hostile server cannot make it recurse or grow without end.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// One property of one response: its status, its text (the character data
// of all it holds: calendar-data, getetag, displayname), the hrefs inside it
// (current-user-principal, calendar-home-set) and the names of the elements
// and "comp" attributes inside it (resourcetype, supported components).
struct TDavProp {
  int Status = 0;
  QString Text;
  QStringList Hrefs;
  QStringList Names;
};

struct TDavResponse {
  QString Href;    // as the server wrote it
  int Status = 0;  // the response's own status (sync-collection: 404 for a member gone), 0 when it has none
  // Keyed "namespace|local name", e.g. "DAV:|getetag".
  std::map<QString, TDavProp> Props;
  const TDavProp* Prop(const QString& key) const;
};

struct TMultiStatus {
  std::vector<TDavResponse> Responses;
  QString SyncToken;
  QString Error;  // not a multistatus, too deep, or not XML
};

inline constexpr int kMaxXmlDepth = 32;

TMultiStatus ParseMultiStatus(const QByteArray& xml, int maxDepth = kMaxXmlDepth);

// "HTTP/1.1 404 Not Found" -> 404; 0 when not a status line.
int StatusOfLine(const QString& line);

// Request bodies.
QByteArray PropfindBody(const QStringList& props);  // each "namespace|local name"
QByteArray SyncCollectionBody(const QString& token);
QByteArray MultigetBody(const QStringList& hrefs);
QByteArray MkcalendarBody(const QString& displayName);

inline const QString kDav = QStringLiteral("DAV:");
inline const QString kCalDav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
inline const QString kCalendarServer = QStringLiteral("http://calendarserver.org/ns/");
QString DavKey(const QString& ns, const char* local);
