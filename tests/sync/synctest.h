// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A device of the sync tests: a data folder of its own, a set clock and the
// account of one test calendar on a real server.

#include <gtest/gtest.h>

#include <vector>

#include "davserver.h"
#include "store/datafile.h"
#include "store/rulebook.h"
#include "sync/davclient.h"
#include "sync/davxml.h"
#include "sync/sync.h"
#include "testutil.h"

inline const TExchangeZone kUtcZone{QByteArrayLiteral("UTC")};

class TDevice {
 public:
  TDevice(const TDavServer& server, const QString& calendar, TFixedClock& clock)
      : FContext{FDir.Dir(), clock, kUtcZone, [this] { return ++FNextId * 0x9E3779B97F4A7C15ull; },
                                {},         {},    {}} {
    FAccount.Url = server.Url();
    FAccount.User = server.User();
    FAccount.Password = server.Password();
    FAccount.Calendar = calendar;
    FNextId = uint64_t(reinterpret_cast<uintptr_t>(this)) & 0xffff;
  }
  TSyncReport Sync() { return RunSync(FContext, FAccount); }
  std::vector<TReminderRecord> Records() const;
  void Write(const std::vector<TReminderRecord>& records) const { WriteAll(FDir.DataFile(), MakeDataFile(records)); }
  // With the rule file, which holds the notices in advance.
  void Write(const std::vector<TReminderRecord>& records, const TRuleBook& rules) const {
    SaveRules(RuleFilePath(FDir.DataFile()), rules);
    Write(records);
  }
  // The rule file as it is, entries that hold for no record included.
  TRuleBook Rules() const { return LoadRules(RuleFilePath(FDir.DataFile())); }
  const TTempDataDir& Dir() const { return FDir; }
  TSyncContext& Context() { return FContext; }
  TSyncAccount& Account() { return FAccount; }

 private:
  TTempDataDir FDir;
  uint64_t FNextId = 0;
  TSyncContext FContext;
  TSyncAccount FAccount;
};

// The objects in the collection: href -> text, read with a raw multiget.
struct TRaw {
  explicit TRaw(const TDavServer& server) : Client(server.Url(), server.User(), server.Password(), {}) {}
  std::map<QString, QByteArray> Objects(const QString& calendar) const {
    std::map<QString, QByteArray> objects;
    const TDavAnswer list =
        Client.Send("PROPFIND", QUrl(calendar), PropfindBody({DavKey(kDav, "getetag")}), {{"Depth", "1"}});
    EXPECT_EQ(list.Status, 207) << list.Error.toStdString();
    for (const TDavResponse& r : ParseMultiStatus(list.Body).Responses) {
      const QUrl at = QUrl(calendar).resolved(QUrl(r.Href));
      if (at.path().endsWith(QLatin1Char('/'))) continue;
      objects[at.path()] = Client.Send("GET", at).Body;
    }
    return objects;
  }
  // How many objects the collection holds, from one listing.
  size_t Count(const QString& calendar) const {
    const TDavAnswer list =
        Client.Send("PROPFIND", QUrl(calendar), PropfindBody({DavKey(kDav, "getetag")}), {{"Depth", "1"}});
    size_t count = 0;
    for (const TDavResponse& r : ParseMultiStatus(list.Body).Responses)
      if (!QUrl(calendar).resolved(QUrl(r.Href)).path().endsWith(QLatin1Char('/'))) ++count;
    return count;
  }
  TDavAnswer Put(const QString& calendar, const QString& name, const QByteArray& text) {
    return Client.Send("PUT", QUrl(calendar).resolved(QUrl(name)), text);
  }
  mutable TDavClient Client;
};

// A new calendar of its own for one test, on the server.
QString NewCalendar(const TDavServer& server);
