// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "platform/appid.h"
#include "platform/gbk.h"
#include "store/settings.h"
#include "testutil.h"
#include "uitest.h"

namespace {

// A notification service of the test's own, on a bus of its own.
class TFakeNotifications : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  struct TCall {
    QString App;
    uint Replaces;
    QString Icon, Summary, Body;
    QStringList Actions;
    QVariantMap Hints;
    int Timeout;
  };
  std::vector<TCall> Calls;
  QStringList Capabilities{QStringLiteral("body")};
  int CapabilityQuestions = 0;

 public slots:
  QStringList GetCapabilities() {
    ++CapabilityQuestions;
    return Capabilities;
  }
  uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
              const QStringList& actions, const QVariantMap& hints, int timeout) {
    Calls.push_back({app, replaces, icon, summary, body, actions, hints, timeout});
    return uint(Calls.size());
  }
};

// A session bus of the test's own: a dbus-daemon that starts no services.
class NotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString config = FTemp.filePath("bus.conf");
    WriteAll(config, QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\">"
                                    "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                    "<allow own=\"*\"/></policy></busconfig>")
                         .arg(FTemp.path())
                         .toUtf8());
    FDaemon.start("dbus-daemon", {"--config-file=" + config, "--print-address", "--nofork"});
    ASSERT_TRUE(FDaemon.waitForStarted(5000)) << "dbus-daemon (package dbus-daemon) is needed";
    while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(5000)) {
    }
    FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    ASSERT_FALSE(FAddress.isEmpty());
  }
  void TearDown() override {
    for (const QString& name : FConnections) QDBusConnection::disconnectFromBus(name);
    FDaemon.kill();
    FDaemon.waitForFinished(5000);
  }

  QDBusConnection Connect(const QString& name) {
    FConnections << name;
    QDBusConnection bus = QDBusConnection::connectToBus(FAddress, name);
    EXPECT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    return bus;
  }
  // Puts the fake service on the bus under the service's name.
  void Serve(TFakeNotifications& service) {
    QDBusConnection bus = Connect("service");
    ASSERT_TRUE(bus.registerService(TDBusNotifier::kService));
    ASSERT_TRUE(bus.registerObject(TDBusNotifier::kPath, &service, QDBusConnection::ExportAllSlots));
  }

  QTemporaryDir FTemp;
  QProcess FDaemon;
  QString FAddress;
  QStringList FConnections;
};

TEST_F(NotifierTest, TheAlarmsTitleAndTextGoToTheServiceWithoutWaiting) {
  TFakeNotifications service;
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.CapabilityQuestions == 1; }, 5000));

  notifier.Notify("交电费", "去银行\n<带上卡> & 钱");
  // Sent, not waited for: the service, on this very thread, has not seen it yet.
  EXPECT_TRUE(service.Calls.empty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Calls.empty(); }, 5000));

  ASSERT_EQ(1u, service.Calls.size());
  const TFakeNotifications::TCall& call = service.Calls[0];
  EXPECT_EQ(QString("Koravel"), call.App);
  EXPECT_EQ(0u, call.Replaces);
  EXPECT_EQ(kApplicationId, call.Icon);
  EXPECT_EQ(QString("交电费"), call.Summary);
  EXPECT_EQ(QString("去银行\n<带上卡> & 钱"), call.Body);
  EXPECT_EQ(QStringList(), call.Actions);
  EXPECT_EQ(kApplicationId, call.Hints.value("desktop-entry").toString());
  EXPECT_EQ(2, call.Hints.value("urgency").toInt());
  EXPECT_EQ(-1, call.Timeout);
}

TEST_F(NotifierTest, AServiceThatReadsMarkupGetsTheTextEscaped) {
  TFakeNotifications service;
  service.Capabilities << "body-markup";
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  // Once the service's answer is in, the body is escaped.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return notifier.NotifyMessage("t", "<").arguments().value(4).toString() == QString("&lt;"); }, 5000));

  notifier.Notify("<b>", "去银行\n<带上卡> & 钱");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Calls.empty(); }, 5000));
  EXPECT_EQ(QString("<b>"), service.Calls[0].Summary);
  EXPECT_EQ(QString("去银行\n&lt;带上卡&gt; &amp; 钱"), service.Calls[0].Body);
}

TEST_F(NotifierTest, WithoutAServiceNothingBreaksAndALaterServiceIsUsed) {
  QDBusConnection client = Connect("koravel");
  TDBusNotifier notifier(client);
  notifier.Notify("first", "nobody hears this");
  // A call on the same connection is answered after the one before it: by
  // then the bus has turned the notification away.
  ASSERT_FALSE(client.interface()->isServiceRegistered(TDBusNotifier::kService).value());

  TFakeNotifications service;
  Serve(service);
  notifier.Notify("second", "heard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Calls.empty(); }, 5000));
  ASSERT_EQ(1u, service.Calls.size());
  EXPECT_EQ(QString("second"), service.Calls[0].Summary);
}

TEST(Notifier, WithoutABusNothingIsSent) {
  const QDBusConnection none(QStringLiteral("koravel-no-bus"));
  ASSERT_FALSE(none.isConnected());
  TDBusNotifier notifier(none);
  notifier.Notify("title", "text");
  // The call it would send.
  const QDBusMessage message = notifier.NotifyMessage("title", "text");
  EXPECT_EQ(QString("org.freedesktop.Notifications"), message.service());
  EXPECT_EQ(QString("/org/freedesktop/Notifications"), message.path());
  EXPECT_EQ(QString("org.freedesktop.Notifications"), message.interface());
  EXPECT_EQ(QString("Notify"), message.member());
  // Its arguments in the order and of the types the service's Notify takes.
  const QList<QVariant> arguments = message.arguments();
  ASSERT_EQ(8, arguments.size());
  const QMetaType kTypes[] = {QMetaType::fromType<QString>(),     QMetaType::fromType<uint>(),
                              QMetaType::fromType<QString>(),     QMetaType::fromType<QString>(),
                              QMetaType::fromType<QString>(),     QMetaType::fromType<QStringList>(),
                              QMetaType::fromType<QVariantMap>(), QMetaType::fromType<int>()};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(kTypes[i], arguments[i].metaType()) << i;
  EXPECT_EQ(QString("title"), arguments[3].toString());
  EXPECT_EQ(QString("text"), arguments[4].toString());
}

TEST(StoredDesktopSettings, ReadAndWriteTheSettingsFile) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("Koravel.ini");
  TSettingsStore store(ini);
  TStoredDesktopSettings settings(store);
  EXPECT_TRUE(settings.Notifications());
  EXPECT_FALSE(settings.TrayHintShown());
  settings.SetTrayHintShown();
  EXPECT_TRUE(settings.TrayHintShown());
  EXPECT_TRUE(TSettingsStore(ini).Values().TrayHintShown) << "written at once";

  TSettings values = store.Values();
  values.DesktopNotifications = false;
  store.Save(values);
  EXPECT_FALSE(settings.Notifications());

  // A file that cannot be written costs only the message again.
  TSettingsStore lost(dir.filePath("no such folder/Koravel.ini"));
  TStoredDesktopSettings unwritable(lost);
  EXPECT_NO_THROW(unwritable.SetTrayHintShown());
}

TEST(NotifyingAlarms, EachAlarmOpensItsPopupAndIsPostedWhileTheSettingIsOn) {
  TFakeAlarms alarms;
  TFakeNotifier notifier;
  bool on = true;
  TNotifyingAlarms opener(alarms, notifier, [&on] { return on; });
  // Each row: the setting at this alarm, title and content (GBK, CR LF), and
  // the text posted ("" for none).
  const struct {
    bool on;
    const char* title;
    const char* content;
    const char* posted;
  } kCases[] = {
      {true, "交电费", "去银行\r\n带上卡", "去银行\n带上卡"},
      {false, "开会", "三楼", ""},
      {true, "开会", "", ""},
  };
  size_t posts = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title);
    on = c.on;
    const TDateTime due = Moment("2003-06-01 10:00:00") + double(posts);
    opener.OpenAlarm(Gbk(c.title), Gbk(c.content), due);
    ASSERT_FALSE(alarms.Opened.empty());
    EXPECT_EQ(due, alarms.Opened.back().Due);
    EXPECT_EQ(Gbk(c.title), alarms.Opened.back().Title);
    EXPECT_EQ(Gbk(c.content), alarms.Opened.back().Content);
    if (c.on) ++posts;
    ASSERT_EQ(posts, notifier.Posted.size());
    if (c.on) {
      EXPECT_EQ(QString(c.title), notifier.Posted.back().Title);
      EXPECT_EQ(QString(c.posted), notifier.Posted.back().Text);
    }
  }
  EXPECT_EQ(3u, alarms.Opened.size());
}

}  // namespace

#include "notifier_test.moc"
