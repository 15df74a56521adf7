// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <utility>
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
  std::vector<uint> ClosedIds;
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
    // Ids from 100 on, so that a handle taken for an id shows.
    return replaces != 0 ? replaces : uint(99 + Calls.size());
  }
  void CloseNotification(uint id) { ClosedIds.push_back(id); }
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
  // The service says a person picked the action key of notification id.
  void PickAction(uint id, const QString& key) {
    QDBusMessage signal = QDBusMessage::createSignal(TDBusNotifier::kPath, TDBusNotifier::kInterface, "ActionInvoked");
    signal << id << key;
    ASSERT_TRUE(QDBusConnection(QStringLiteral("service")).send(signal));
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

  notifier.Notify("交电费", "去银行\n<带上卡> & 钱", false);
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

  notifier.Notify("<b>", "去银行\n<带上卡> & 钱", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Calls.empty(); }, 5000));
  EXPECT_EQ(QString("<b>"), service.Calls[0].Summary);
  EXPECT_EQ(QString("去银行\n&lt;带上卡&gt; &amp; 钱"), service.Calls[0].Body);
}

// A notification of an alarm dismissed in its popup stayed on the desktop.
TEST_F(NotifierTest, ANotificationIsTakenBackWhenItsIdHasComeOrAsSoonAsItComes) {
  TFakeNotifications service;
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  const int early = notifier.Notify("early", "taken back before the service answered", true);
  const int later = notifier.Notify("later", "taken back after", true);
  const int kept = notifier.Notify("kept", "stays", true);
  EXPECT_TRUE(service.Calls.empty());
  notifier.Close(early);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 3 && service.ClosedIds.size() == 1; }, 5000));
  EXPECT_EQ(std::vector<uint>{100}, service.ClosedIds);
  notifier.Close(later);
  notifier.Close(later);  // once only
  notifier.Close(12345);  // never ours
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.ClosedIds.size() == 2; }, 5000));
  // Sent after anything the closes above sent, so it arrives after them.
  notifier.Notify("sentinel", "", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 4; }, 5000));
  EXPECT_EQ((std::vector<uint>{100, 101}), service.ClosedIds);
  EXPECT_NE(early, later);
  EXPECT_NE(later, kept);
}

TEST_F(NotifierTest, TheAlarmsActionsAreOfferedWhereShownAndPickingOneIsTold) {
  TFakeNotifications service;
  service.Capabilities << "actions";
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  std::vector<std::pair<int, TNotifier::TAction>> picked;
  notifier.OnAction = [&](int handle, TNotifier::TAction action) { picked.emplace_back(handle, action); };
  // Once the service's answer is in, actions are offered.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !notifier.NotifyMessage("t", "t", true).arguments().value(5).toStringList().isEmpty(); }, 5000));
  const int first = notifier.Notify("交电费", "去银行", true);
  const int second = notifier.Notify("开会", "三楼", true);
  notifier.Notify("另有 2 个提醒", "", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 3; }, 5000));
  const QStringList offered{"snooze", "稍后提醒", "dismiss", "知道了"};
  EXPECT_EQ(offered, service.Calls[0].Actions);
  EXPECT_EQ(offered, service.Calls[1].Actions);
  EXPECT_EQ(QStringList(), service.Calls[2].Actions);

  // Sent first, so they are handled before the two that count.
  PickAction(100, "default");  // a click on the notification itself: nothing of ours
  PickAction(555, "dismiss");  // not ours
  PickAction(101, "dismiss");
  PickAction(100, "snooze");
  ASSERT_TRUE(QTest::qWaitFor([&] { return picked.size() >= 2; }, 5000));
  ASSERT_EQ(2u, picked.size());
  EXPECT_EQ(std::make_pair(second, TNotifier::naDismiss), picked[0]);
  EXPECT_EQ(std::make_pair(first, TNotifier::naSnooze), picked[1]);
}

TEST_F(NotifierTest, AChangeReplacesTheNotificationEvenBeforeItsIdHasCome) {
  TFakeNotifications service;
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  const int shared = notifier.Notify("另有 5 个提醒", "a", false);
  EXPECT_EQ(shared, notifier.Notify("另有 6 个提醒", "b", false, shared));
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 2; }, 5000));
  EXPECT_EQ(0u, service.Calls[0].Replaces);
  EXPECT_EQ(100u, service.Calls[1].Replaces) << "sent once the id was known";
  EXPECT_EQ(QString("另有 6 个提醒"), service.Calls[1].Summary);
  EXPECT_EQ(shared, notifier.Notify("另有 7 个提醒", "c", false, shared));
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 3; }, 5000));
  EXPECT_EQ(100u, service.Calls[2].Replaces);
  notifier.Close(shared);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.ClosedIds.empty(); }, 5000));
  EXPECT_EQ(std::vector<uint>{100}, service.ClosedIds);
}

// A change still on its way when the notification was taken back used to
// come back as a stranger and close the same notification a second time.
TEST_F(NotifierTest, TakenBackWhileAChangeIsOnItsWayItIsClosedOnce) {
  TFakeNotifications service;
  Serve(service);
  TDBusNotifier notifier(Connect("koravel"));
  const int shared = notifier.Notify("另有 5 个提醒", "a", false);
  notifier.Notify("另有 6 个提醒", "b", false, shared);
  // The change is sent only once the id has come.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.Calls.size() == 2; }, 5000));
  notifier.Notify("另有 7 个提醒", "c", false, shared);
  notifier.Close(shared);
  // Calls on one connection are answered in order: once this one's close is
  // seen, every answer for the shared one has been handled.
  const int later = notifier.Notify("开会", "d", false);
  notifier.Close(later);
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.ClosedIds.size() >= 2; }, 5000));
  EXPECT_EQ((std::vector<uint>{100, 103}), service.ClosedIds);
}

TEST_F(NotifierTest, WithoutAServiceNothingBreaksAndALaterServiceIsUsed) {
  QDBusConnection client = Connect("koravel");
  TDBusNotifier notifier(client);
  notifier.Notify("first", "nobody hears this", false);
  // A call on the same connection is answered after the one before it: by
  // then the bus has turned the notification away.
  ASSERT_FALSE(client.interface()->isServiceRegistered(TDBusNotifier::kService).value());

  TFakeNotifications service;
  Serve(service);
  notifier.Notify("second", "heard", false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Calls.empty(); }, 5000));
  ASSERT_EQ(1u, service.Calls.size());
  EXPECT_EQ(QString("second"), service.Calls[0].Summary);
}

TEST(Notifier, WithoutABusNothingIsSent) {
  const QDBusConnection none(QStringLiteral("koravel-no-bus"));
  ASSERT_FALSE(none.isConnected());
  TDBusNotifier notifier(none);
  notifier.Notify("title", "text", true);
  // No service has said it shows actions: none are offered.
  EXPECT_EQ(QStringList(), notifier.NotifyMessage("title", "text", true).arguments().value(5).toStringList());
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
  EXPECT_FALSE(settings.TrayHintShown());
  settings.SetTrayHintShown();
  EXPECT_TRUE(settings.TrayHintShown());
  EXPECT_TRUE(TSettingsStore(ini).Values().TrayHintShown) << "written at once";

  // A file that cannot be written costs only the message again.
  TSettingsStore lost(dir.filePath("no such folder/Koravel.ini"));
  TStoredDesktopSettings unwritable(lost);
  EXPECT_NO_THROW(unwritable.SetTrayHintShown());
}

}  // namespace

#include "notifier_test.moc"
