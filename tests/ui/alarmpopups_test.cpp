// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarmpopups.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <functional>
#include <set>

#include "platform/gbk.h"
#include "ui/ArlamUnt.h"
#include "ui/MoreUnt.h"
#include "ui/NoticeUnt.h"
#include "ui/alarmsound.h"
#include "uitest.h"

namespace {

// The offscreen platform cannot shape windows and says so at every step of
// a popup's animation.
QtMessageHandler gPreviousHandler = nullptr;
void QuietAboutMasks(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support setting window masks"))) return;
  gPreviousHandler(type, context, message);
}

class AlarmPopupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gPreviousHandler = qInstallMessageHandler(QuietAboutMasks);
    FSaved = FormatSettings();
    SetProgramDateFormats();
  }
  void TearDown() override {
    CloseWindows();
    FormatSettings() = FSaved;
    qInstallMessageHandler(gPreviousHandler);
  }

  static void CloseWindows() {
    // Gathered first: a popup takes its menu, another top-level widget, along.
    std::vector<QWidget*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TAralmFrm*>(w) || qobject_cast<TMoreFrm*>(w) || qobject_cast<TNoticeFrm*>(w))
        windows.push_back(w);
    for (QWidget* w : windows) delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // An alarm due at moment, as the tick opens it.
  void Ring(const QString& title, const char* due = "2003-06-01 10:00:00", const QString& content = QString()) {
    Popups.OpenAlarm(ToGbk(title), ToGbk(content), Moment(due));
  }
  QStringList OpenTitles() const {
    QStringList titles;
    for (TAralmFrm* popup : Popups.Popups()) titles << popup->findChild<QLabel*>(QStringLiteral("Label1"))->text();
    return titles;
  }
  // Closes a popup as "知道了" does, to its end.
  static void Dismiss(TAralmFrm* popup) {
    popup->lnkDismissClick();
    popup->FinishAnimation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static void Snooze(TAralmFrm* popup) {
    popup->lnkSnoozeClick();
    popup->FinishAnimation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void SetSettings(const std::function<void(TSettings&)>& change) {
    TSettings values = Settings.Values();
    change(values);
    Settings.Save(values);
  }
  QStringList SnoozeTitles() const {
    QStringList titles;
    for (const TSnooze& s : Snoozes.Entries()) titles << FromGbk(s.Title);
    return titles;
  }

  TTempDataDir Dir;
  TFixedClock Clock{Moment("2003-06-01 10:00:00.005")};
  TSettingsStore Settings{Dir.Dir().SettingsPath()};
  TSnoozeList Snoozes{Dir.Dir().SnoozesPath()};
  TFakeSound Sound;
  TFakeMenus Menus;
  TFakeNotifier Notifier;
  TAlarmPopups Popups{Clock, Settings, Snoozes, Sound, Menus, Notifier};

 private:
  TFormatSettings FSaved;
};

TEST_F(AlarmPopupsTest, APopupShowsItsReminderAndWhenItWasDue) {
  Ring("交电费", "2003-06-01 10:00:00", "月底前");
  Ring("昨天的", "2003-05-31 23:59:59");
  const std::vector<TAralmFrm*> open = Popups.Popups();
  ASSERT_EQ(2u, open.size());
  EXPECT_EQ(QString("交电费"), open[0]->findChild<QLabel*>("Label1")->text());
  EXPECT_EQ(QString("月底前"), open[0]->findChild<QPlainTextEdit*>("Memo1")->toPlainText());
  EXPECT_EQ(QString("到期：10:00:00"), open[0]->findChild<QLabel*>("lblDue")->text());
  EXPECT_EQ(QString("到期：2003-05-31 23:59:59"), open[1]->findChild<QLabel*>("lblDue")->text());
  EXPECT_TRUE(open[0]->isVisible());
}

TEST_F(AlarmPopupsTest, ASpareMadeAheadIsTheNextPopupAndAnotherIsMadeLater) {
  EXPECT_EQ(nullptr, Popups.findChild<QTimer*>("SpareTimer")) << "none unless asked for";
  Popups.KeepSpare();
  auto* timer = Popups.findChild<QTimer*>("SpareTimer");
  ASSERT_NE(nullptr, timer);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(TAlarmPopups::kSpareDelayMs, timer->interval());
  EXPECT_EQ(nullptr, Popups.Spare()) << "not during the start-up";
  // The delay runs out at once here.
  const auto runOut = [&] {
    timer->setInterval(0);
    timer->start();
    return QTest::qWaitFor([&] { return Popups.Spare() != nullptr; }, 2000);
  };
  ASSERT_TRUE(runOut());
  TAralmFrm* spare = Popups.Spare();
  EXPECT_FALSE(spare->isVisible());
  EXPECT_TRUE(spare->testAttribute(Qt::WA_WState_Created)) << "its window is made";

  Ring("交电费", "2003-06-01 10:00:00", "月底前");
  ASSERT_EQ(1u, Popups.Popups().size());
  EXPECT_EQ(spare, Popups.Popups()[0]);
  EXPECT_TRUE(spare->isVisible());
  EXPECT_EQ(QString("交电费"), spare->findChild<QLabel*>("Label1")->text());
  EXPECT_EQ(QString("到期：10:00:00"), spare->findChild<QLabel*>("lblDue")->text());
  EXPECT_EQ(nullptr, Popups.Spare());
  EXPECT_TRUE(timer->isActive()) << "the next one is made later";

  // Before then, an alarm makes its own popup.
  Ring("开会");
  ASSERT_EQ(2u, Popups.Popups().size());
  EXPECT_NE(spare, Popups.Popups()[1]);
  ASSERT_TRUE(runOut());
  EXPECT_NE(spare, Popups.Spare());
  EXPECT_EQ(QStringList({"交电费", "开会"}), OpenTitles());
}

// Counts, at each request for the sound, the alarm windows already on the screen.
class TOrderSound : public TFakeSound {
 public:
  void Start(const QUrl& source, TSoundRepeat repeat) override {
    TFakeSound::Start(source, repeat);
    ShownAtStart.push_back(ShownWindows());
  }
  static int ShownWindows() {
    int shown = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (qobject_cast<TAralmFrm*>(w) || qobject_cast<TMoreFrm*>(w) || qobject_cast<TNoticeFrm*>(w)))
        ++shown;
    return shown;
  }
  std::vector<int> ShownAtStart;
};

// The sound used to be asked for only once the popup had been filled in and
// shown, which made every alarm's sound that much later.
TEST_F(AlarmPopupsTest, TheSoundIsAskedForBeforeItsWindowShows) {
  const auto alarm = [](TAlarmPopups& popups) {
    popups.OpenAlarm(ToGbk(QStringLiteral("交电费")), {}, Moment("2003-06-01 10:00:00"));
  };
  const struct {
    const char* Name;
    std::function<void(TAlarmPopups&)> Before;  // what is open already, silent
    std::function<void(TAlarmPopups&)> Open;
    int ShownBefore;
  } kCases[] = {
      {"a popup of its own", {}, alarm, 0},
      {"the popup made ahead",
       [](TAlarmPopups& popups) {
         popups.KeepSpare();
         auto* timer = popups.findChild<QTimer*>(QStringLiteral("SpareTimer"));
         timer->setInterval(0);
         timer->start();
         ASSERT_TRUE(QTest::qWaitFor([&] { return popups.Spare() != nullptr; }, 2000));
       },
       alarm, 0},
      {"the list beyond the popups",
       [&](TAlarmPopups& popups) {
         for (int i = 0; i < TAlarmPopups::kMaxPopups; ++i) alarm(popups);
       },
       alarm, TAlarmPopups::kMaxPopups},
      {"a notice",
       {},
       [](TAlarmPopups& popups) {
         popups.OpenNotice(ToGbk(QStringLiteral("交房租")), {}, Moment("2003-06-01 10:10:00"), 10);
       },
       0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOrderSound sound;
    {
      TAlarmPopups popups(Clock, Settings, Snoozes, sound, Menus, Notifier);
      if (c.Before) c.Before(popups);
      sound.ShownAtStart.clear();
      sound.Stop();  // what the windows before rang is over; the next one rings anew
      c.Open(popups);
      ASSERT_EQ(1u, sound.ShownAtStart.size());
      EXPECT_EQ(c.ShownBefore, sound.ShownAtStart[0]) << "asked for before its window showed";
      EXPECT_EQ(c.ShownBefore + 1, TOrderSound::ShownWindows()) << "and the window shows";
      CloseWindows();
    }
  }
}

// Notes the paints of alarm popups' pictures, and whether their opening was over.
class TPopupPaints : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->objectName() == QLatin1String("Image1"))
      if (const auto* popup = qobject_cast<TAralmFrm*>(watched->parent())) (popup->Animating() ? Opening : Open)++;
    return false;
  }
  int Opening = 0, Open = 0;
};

// What waits for the popups (the tick's save of a large file) used to run
// before their first paint, which it held up by as long as it took.
TEST_F(AlarmPopupsTest, WhatWaitsForThePopupsRunsOnceTheyAreOpenAndDrawn) {
  TPopupPaints paints;
  qApp->installEventFilter(&paints);
  const auto turns = [](const std::function<bool()>& done) {
    for (int i = 0; i < 20 && !done(); ++i) QCoreApplication::processEvents();
  };
  Ring("交电费");
  Ring("开会");
  int ran = 0, paintsBefore = 0;
  Popups.WhenShown([&] {
    ++ran;
    paintsBefore = paints.Open;
  });
  EXPECT_EQ(0, ran) << "not at once";
  turns([&] { return paints.Opening >= 2; });
  EXPECT_GE(paints.Opening, 2) << "both painted while opening";
  EXPECT_EQ(0, ran) << "they are still opening";
  EXPECT_TRUE(Popups.findChild<QTimer*>("ShownTimer")->isActive());
  Popups.Popups()[0]->FinishAnimation();
  turns([&] { return paints.Open >= 1; });
  EXPECT_EQ(0, ran) << "one is still opening";
  // The other one goes before it is drawn in full.
  Dismiss(Popups.Popups()[1]);
  turns([&] { return ran > 0; });
  EXPECT_EQ(1, ran);
  EXPECT_GE(paintsBefore, 1);
  EXPECT_FALSE(Popups.findChild<QTimer*>("ShownTimer")->isActive());

  // With nothing opening: at the next turn of the event loop.
  Popups.WhenShown([&] { ++ran; });
  EXPECT_EQ(1, ran);
  turns([&] { return ran > 1; });
  EXPECT_EQ(2, ran);

  // A popup never drawn holds it up no longer than the bound.
  Ring("睡觉");
  Popups.WhenShown([&] { ++ran; });
  auto* bound = Popups.findChild<QTimer*>("ShownTimer");
  ASSERT_TRUE(bound->isActive());
  EXPECT_EQ(TAlarmPopups::kShownWaitMs, bound->interval());
  // Run out at once here.
  bound->setInterval(0);
  bound->start();
  turns([&] { return ran > 2; });
  EXPECT_EQ(3, ran);
  qApp->removeEventFilter(&paints);
}

// The player used to be loaded at the first alarm, whose sound came up to
// 1.3 s after its popup.
TEST_F(AlarmPopupsTest, TheSoundIsGotReadyOnceAfterTheStartAndTheAlarmPlaysIt) {
  EXPECT_EQ(nullptr, Popups.findChild<QTimer*>("SoundTimer")) << "none unless asked for";
  const QString file = Dir.Path("铃声.wav");
  WriteAll(file, PlayableWav());
  SetSettings([&](TSettings& v) { v.SoundFile = file; });
  Popups.KeepSpare();
  auto* timer = Popups.findChild<QTimer*>("SoundTimer");
  ASSERT_NE(nullptr, timer);
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot()) << "no polling";
  EXPECT_EQ(TAlarmPopups::kPrepareSoundDelayMs, timer->interval());
  EXPECT_GT(TAlarmPopups::kPrepareSoundDelayMs, TAlarmPopups::kSpareDelayMs) << "out of the spare's way";
  EXPECT_TRUE(Sound.Prepared.empty()) << "not during the start-up";

  timer->setInterval(0);
  timer->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Sound.Prepared.empty(); }, 2000));
  EXPECT_EQ(std::vector<QUrl>{QUrl::fromLocalFile(file)}, Sound.Prepared) << "the sound the alarm will play";
  EXPECT_FALSE(timer->isActive()) << "once";
  EXPECT_TRUE(Sound.Started.empty()) << "without a sound";

  Ring("一");
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(Sound.Prepared[0], Sound.Started[0].Source) << "what was made ready plays";
  Dismiss(Popups.Popups().at(0));
  EXPECT_FALSE(timer->isActive()) << "an alarm does not arm it again";
  EXPECT_EQ(1u, Sound.Prepared.size());
}

// An alarm in the first seconds after the start rang before the sound was
// got ready, and its sound was late by the loading of the player.
TEST_F(AlarmPopupsTest, AnAlarmDueBeforeTheSoundIsGotReadyHasItGotReadyAtOnce) {
  Popups.AlarmDueAt(Clock.Now() + 1.0 / 86400);
  EXPECT_TRUE(Sound.Prepared.empty()) << "nothing to hurry before KeepSpare";
  Popups.KeepSpare();
  auto* timer = Popups.findChild<QTimer*>("SoundTimer");
  ASSERT_NE(nullptr, timer);
  // Each row: seconds from now to the alarm, whether that gets the sound ready now.
  const struct {
    double Seconds;
    bool Now;
  } kCases[] = {{60, false}, {TAlarmPopups::kPrepareSoundDelayMs / 1000.0 + 1, false}, {3, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Seconds);
    Popups.AlarmDueAt(Clock.Now() + c.Seconds / 86400);
    EXPECT_EQ(c.Now, !Sound.Prepared.empty());
    EXPECT_EQ(!c.Now, timer->isActive());
  }
  EXPECT_EQ(std::vector<QUrl>{TAlarmPopups::Chime()}, Sound.Prepared);
  Popups.AlarmDueAt(Clock.Now());
  EXPECT_EQ(1u, Sound.Prepared.size()) << "once";
  EXPECT_TRUE(Sound.Started.empty()) << "without a sound";
}

TEST_F(AlarmPopupsTest, NothingIsGotReadyForASoundThatIsOffOrRinging) {
  SetSettings([](TSettings& v) { v.SoundOn = false; });
  Popups.PrepareSound();
  EXPECT_TRUE(Sound.Prepared.empty());
  SetSettings([](TSettings& v) { v.SoundOn = true; });
  Ring("一");
  Popups.PrepareSound();
  EXPECT_TRUE(Sound.Prepared.empty()) << "it plays already";
  Dismiss(Popups.Popups().at(0));
  Popups.PrepareSound();
  EXPECT_EQ(std::vector<QUrl>{TAlarmPopups::Chime()}, Sound.Prepared);
}

TEST_F(AlarmPopupsTest, OneSoundStartsWithTheFirstPopupAndStopsWithTheLast) {
  Ring("一");
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(TAlarmPopups::Chime(), Sound.Started[0].Source);
  EXPECT_EQ(QUrl("qrc:/sound/chime.wav"), Sound.Started[0].Source);
  EXPECT_EQ(srUntilClosed, Sound.Started[0].Repeat);
  Ring("二");
  Ring("三");
  EXPECT_EQ(1u, Sound.Started.size()) << "one sound for several popups";

  std::vector<TAralmFrm*> open = Popups.Popups();
  Dismiss(open[1]);
  Snooze(open[0]);
  EXPECT_EQ(0, Sound.Stops);
  EXPECT_TRUE(Sound.Playing);
  // The last one: the sound stops when it begins to close, not after its animation.
  open[2]->lnkDismissClick();
  EXPECT_EQ(1, Sound.Stops);
  EXPECT_FALSE(Sound.Playing);
  open[2]->FinishAnimation();
  EXPECT_EQ(1, Sound.Stops);
}

TEST_F(AlarmPopupsTest, TheLastPopupSnoozedOrClosedAnyWayStopsTheSound) {
  // Each row: how the last popup goes.
  const struct {
    const char* name;
    std::function<void(TAralmFrm*)> close;
  } kCases[] = {
      {"snooze", [](TAralmFrm* p) { p->lnkSnoozeClick(); }},
      {"snooze menu",
       [this](TAralmFrm* p) {
         Menus.Choice = p->findChild<QAction*>("mnuSnooze60");
         p->lnkSnoozeMenuClick();
       }},
      {"dismiss", [](TAralmFrm* p) { p->lnkDismissClick(); }},
      {"double click",
       [](TAralmFrm* p) {
         QTest::mouseDClick(p->findChild<TAlarmImage*>("Image1"), Qt::LeftButton, {}, QPoint(100, 100));
       }},
      {"closed from elsewhere", [](TAralmFrm* p) { p->close(); }},
      {"deleted", [](TAralmFrm* p) { delete p; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Sound = TFakeSound();
    Ring("甲");
    ASSERT_EQ(1u, Sound.Started.size());
    c.close(Popups.Popups().at(0));
    EXPECT_EQ(1, Sound.Stops);
    EXPECT_TRUE(Popups.Popups().empty());
    for (TAralmFrm* p : Popups.Popups()) p->FinishAnimation();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// It used to stop after 60 s whatever the person chose, the popup still open.
TEST_F(AlarmPopupsTest, UntilClosedRingsUntilClosedWithNoTimerToStopIt) {
  ASSERT_EQ(srUntilClosed, Settings.Values().Repeat);
  ASSERT_EQ(TSettings::kRingUntilClosed, Settings.Values().RingMinutes);
  Ring("一");
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(srUntilClosed, Sound.Started[0].Repeat);
  for (const QTimer* timer : Popups.findChildren<QTimer*>())
    EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
  EXPECT_EQ(std::nullopt, Popups.NextStep());
  Dismiss(Popups.Popups().at(0));
  EXPECT_EQ(1, Sound.Stops);
}

TEST_F(AlarmPopupsTest, TheRingsStepsFollowTheChosenLengthAndRingingAgain) {
  constexpr qint64 kMin = qint64{60} * 1000;
  // Each row: ring length, ringing again (minutes), time since the start,
  // the step expected after it.
  const struct {
    const char* name;
    TSoundRepeat repeat;
    int ring, again;
    qint64 elapsed;
    std::optional<TRingStep> want;
  } kCases[] = {
      {"until closed", srUntilClosed, TSettings::kRingUntilClosed, 5, 0, std::nullopt},
      {"once", srOnce, 5, 5, 0, std::nullopt},
      {"one minute: its end", srUntilClosed, 1, 5, 0, TRingStep{kMin, true}},
      {"a moment before the end", srUntilClosed, 1, 5, kMin - 1, TRingStep{kMin, true}},
      {"at the end: five minutes on", srUntilClosed, 1, 5, kMin, TRingStep{6 * kMin, false}},
      {"between two", srUntilClosed, 1, 5, 7 * kMin, TRingStep{11 * kMin, false}},
      {"at one: the next", srUntilClosed, 1, 5, 11 * kMin, TRingStep{16 * kMin, false}},
      {"ten and ten", srUntilClosed, 10, 10, 10 * kMin, TRingStep{20 * kMin, false}},
      {"half an hour", srUntilClosed, 30, 5, 0, TRingStep{30 * kMin, true}},
      {"never again", srUntilClosed, 5, TSettings::kNoReRing, 0, TRingStep{5 * kMin, true}},
      {"never again, after the end", srUntilClosed, 5, TSettings::kNoReRing, 5 * kMin, std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TSettings settings;
    settings.Repeat = c.repeat;
    settings.RingMinutes = c.ring;
    settings.ReRingMinutes = c.again;
    EXPECT_EQ(c.want, NextRingStep(settings, c.elapsed));
    settings.SoundOn = false;
    EXPECT_EQ(std::nullopt, NextRingStep(settings, c.elapsed));
  }
}

TEST_F(AlarmPopupsTest, ARingOfAChosenLengthStopsThenRingsAgainBrieflyUntilClosed) {
  SetSettings([](TSettings& v) {
    v.RingMinutes = 1;
    v.ReRingMinutes = 5;
  });
  auto* timer = Popups.findChild<QTimer*>("RingTimer");
  ASSERT_TRUE(timer);
  EXPECT_FALSE(timer->isActive());
  Ring("一");
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(srUntilClosed, Sound.Started[0].Repeat);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(60 * 1000, timer->interval());

  Clock.Advance(60);
  Popups.RingTimerFired();
  EXPECT_EQ(1, Sound.Stops);
  EXPECT_FALSE(Sound.Playing);
  EXPECT_EQ(1u, Popups.Popups().size()) << "the popup stays";
  EXPECT_EQ(5 * 60 * 1000, timer->interval()) << "one timer, armed for the next ring only";
  EXPECT_TRUE(timer->isActive());

  Clock.Advance(5 * 60);
  Popups.RingTimerFired();
  ASSERT_EQ(2u, Sound.Started.size());
  EXPECT_EQ(TAlarmPopups::Chime(), Sound.Started[1].Source);
  EXPECT_EQ(srOnce, Sound.Started[1].Repeat) << "briefly";
  EXPECT_EQ(5 * 60 * 1000, timer->interval());
  Sound.Playing = false;

  // The timer fired late (the machine slept): no burst of the rings missed.
  Clock.Advance(11 * 60 + 1);
  Popups.RingTimerFired();
  EXPECT_EQ(3u, Sound.Started.size());
  EXPECT_EQ((TRingStep{qint64{21} * 60 * 1000, false}), Popups.NextStep());
  EXPECT_EQ((21 * 60 - (17 * 60 + 1)) * 1000, timer->interval());

  // A new alarm while it rings again briefly: the whole ring anew.
  Ring("二");
  ASSERT_EQ(4u, Sound.Started.size());
  EXPECT_EQ(srUntilClosed, Sound.Started[3].Repeat);
  EXPECT_EQ((TRingStep{qint64{60} * 1000, true}), Popups.NextStep());

  Dismiss(Popups.Popups().at(0));
  EXPECT_TRUE(timer->isActive()) << "one popup is left";
  Dismiss(Popups.Popups().at(0));
  EXPECT_EQ(2, Sound.Stops);
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(std::nullopt, Popups.NextStep());
}

TEST_F(AlarmPopupsTest, SnoozingTheLastPopupEndsTheRingingAgain) {
  SetSettings([](TSettings& v) {
    v.RingMinutes = 5;
    v.ReRingMinutes = 10;
  });
  Ring("一");
  Clock.Advance(5 * 60);
  Popups.RingTimerFired();
  EXPECT_EQ(1, Sound.Stops);
  Snooze(Popups.Popups().at(0));
  EXPECT_FALSE(Popups.findChild<QTimer*>("RingTimer")->isActive());
  EXPECT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(1, Sound.Stops) << "nothing of ours was playing";
}

TEST_F(AlarmPopupsTest, OnceThePlayIsOverAnotherAlarmPlaysItOnceMore) {
  SetSettings([](TSettings& v) { v.Repeat = srOnce; });
  Ring("一");
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(srOnce, Sound.Started[0].Repeat);
  EXPECT_FALSE(Popups.findChild<QTimer*>("RingTimer")->isActive());
  Ring("二");
  EXPECT_EQ(1u, Sound.Started.size()) << "still playing";
  Sound.Playing = false;  // the chime came to its end
  Ring("三");
  EXPECT_EQ(2u, Sound.Started.size());
}

TEST_F(AlarmPopupsTest, NoSoundWhenItIsOff) {
  SetSettings([](TSettings& v) { v.SoundOn = false; });
  Ring("静");
  EXPECT_TRUE(Sound.Started.empty());
  Dismiss(Popups.Popups().at(0));
  EXPECT_EQ(0, Sound.Stops) << "nothing of ours to stop";
}

TEST_F(AlarmPopupsTest, TheChosenFilePlaysWhileItExists) {
  const QString file = Dir.Path("铃声.wav");
  WriteAll(file, PlayableWav());
  SetSettings([&](TSettings& v) { v.SoundFile = file; });
  EXPECT_EQ(QUrl::fromLocalFile(file), Popups.SoundSource());
  Ring("一");
  EXPECT_EQ(QUrl::fromLocalFile(file), Sound.Started.at(0).Source);
  QFile::remove(file);
  EXPECT_EQ(TAlarmPopups::Chime(), Popups.SoundSource()) << "a file gone: the chime rather than silence";
}

// A 24-bit file used to be handed to the player, which stayed silent.
TEST_F(AlarmPopupsTest, AChosenSoundThatCannotPlayGivesWayToTheChime) {
  const QByteArray deep = MakeWav(1, 24, 1, 8000, QByteArray(3000, '\x10'));
  // Each row: what lies at the chosen path.
  const struct {
    const char* name;
    std::function<void(const QString&)> make;
  } kCases[] = {
      {"24-bit samples", [&](const QString& f) { WriteAll(f, deep); }},
      {"floating point", [](const QString& f) { WriteAll(f, MakeWav(3, 32, 1, 8000, QByteArray(4000, '\0'))); }},
      {"not a sound", [](const QString& f) { WriteAll(f, "RIFF"); }},
      {"empty", [](const QString& f) { WriteAll(f, ""); }},
      {"a folder", [](const QString& f) { QDir().mkpath(f); }},
      {"beyond the size limit",
       [](const QString& f) {
         WriteAll(f, PlayableWav());
         QFile::resize(f, 600LL << 20);
       }},
      {"moved away", [](const QString&) {}},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString file = Dir.Path(QStringLiteral("选的%1.wav").arg(++n));
    c.make(file);
    SetSettings([&](TSettings& v) { v.SoundFile = file; });
    Sound = TFakeSound();
    Ring("响");
    ASSERT_EQ(1u, Sound.Started.size());
    EXPECT_EQ(TAlarmPopups::Chime(), Sound.Started[0].Source);
    Dismiss(Popups.Popups().at(0));
  }
}

TEST_F(AlarmPopupsTest, TheChimeIsInTheResources) {
  QFile chime(":/sound/chime.wav");
  ASSERT_TRUE(chime.open(QIODevice::ReadOnly));
  const QByteArray head = chime.read(44);
  EXPECT_TRUE(head.startsWith("RIFF"));
  EXPECT_EQ(QByteArray("WAVE"), head.mid(8, 4));
}

TEST_F(AlarmPopupsTest, PopupsOpenInACascadeAndTheNextAfterTheLastIsCentredAgain) {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  ASSERT_EQ(QRect(0, 0, 800, 800), area) << "the offscreen platform's screen";
  for (const char* title : {"一", "二", "三"}) Ring(title);
  std::vector<QPoint> places;
  for (TAralmFrm* p : Popups.Popups()) places.push_back(p->pos());
  EXPECT_EQ((std::vector<QPoint>{{298, 299}, {326, 327}, {354, 355}}), places);

  for (TAralmFrm* p : Popups.Popups()) Dismiss(p);
  Ring("四");
  EXPECT_EQ(QPoint(298, 299), Popups.Popups().at(0)->pos());
  // One still open: the next goes on from the last place.
  Ring("五");
  EXPECT_EQ(QPoint(326, 327), Popups.Popups().at(1)->pos());
}

TEST_F(AlarmPopupsTest, ASnoozeIsFiledWithItsOwnTextsAndRingsAgainAtItsTime) {
  Ring("交电费", "2003-06-01 10:00:00", "月底前");
  Clock.Set(Moment("2003-06-01 10:00:07.300"));
  Snooze(Popups.Popups().at(0));
  ASSERT_EQ(1u, Snoozes.Entries().size());
  const TSnooze& s = Snoozes.Entries()[0];
  EXPECT_EQ(Gbk("交电费"), s.Title);
  EXPECT_EQ(Gbk("月底前"), s.Content);
  EXPECT_EQ(QString("2003-06-01 10:00:00"), Text(s.Due));
  EXPECT_EQ(QString("2003-06-01 10:05:07"), Text(s.At));
  EXPECT_EQ(1u, TSnoozeList(Snoozes.Path()).Entries().size()) << "saved at once";

  // It rings through the same popups when its time has come.
  RingDueSnoozes(Snoozes, Popups, Moment("2003-06-01 10:05:06.900"));
  EXPECT_TRUE(Popups.Popups().empty());
  Clock.Set(Moment("2003-06-01 10:05:07.005"));
  RingDueSnoozes(Snoozes, Popups, Clock.Now());
  ASSERT_EQ(1u, Popups.Popups().size());
  EXPECT_EQ(QStringList({"交电费"}), OpenTitles());
  EXPECT_EQ(QString("到期：10:00:00"), Popups.Popups().at(0)->findChild<QLabel*>("lblDue")->text());
  EXPECT_EQ(2u, Sound.Started.size()) << "with its sound";
  EXPECT_TRUE(Snoozes.Entries().empty());
}

TEST_F(AlarmPopupsTest, TheSnoozeTimeIsTheSettingOrTheMenusChoice) {
  SetSettings([](TSettings& v) { v.SnoozeMinutes = 10; });
  Ring("默认");
  Ring("菜单");
  std::vector<TAralmFrm*> open = Popups.Popups();
  EXPECT_EQ(QString("10 分钟后再提醒（右击可选时间）"), open[0]->findChild<QLabel*>("lnkSnooze")->toolTip());
  Snooze(open[0]);
  Menus.Choice = open[1]->findChild<QAction*>("mnuSnooze60");
  open[1]->lnkSnoozeMenuClick();
  ASSERT_EQ(2u, Snoozes.Entries().size());
  EXPECT_EQ(QString("2003-06-01 10:10:00"), Text(Snoozes.Entries()[0].At));
  EXPECT_EQ(QString("2003-06-01 11:00:00"), Text(Snoozes.Entries()[1].At));
}

TEST_F(AlarmPopupsTest, AThousandAlarmsOfOneSecondOpenAScreenfulAndOneList) {
  for (int i = 0; i < 1000; ++i) Ring(QStringLiteral("提醒 %1").arg(i), "2003-06-01 10:00:00", "内容");
  const std::vector<TAralmFrm*> open = Popups.Popups();
  EXPECT_EQ(size_t(TAlarmPopups::kMaxPopups), open.size());
  EXPECT_EQ(20, TAlarmPopups::kMaxPopups);
  EXPECT_EQ(QString("提醒 0"), open.front()->findChild<QLabel*>("Label1")->text());
  EXPECT_EQ(QString("提醒 19"), open.back()->findChild<QLabel*>("Label1")->text());
  for (TAralmFrm* p : open) EXPECT_TRUE(QRect(0, 0, 800, 800).contains(p->geometry()));

  TMoreFrm* more = Popups.More();
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->isVisible());
  EXPECT_EQ(980, more->Count());
  EXPECT_EQ(QString("另有 980 个提醒同时到期"), more->windowTitle());
  EXPECT_EQ(QString("另有 980 个提醒同时到期"), more->findChild<QLabel*>("lblHeading")->text());
  auto* list = more->findChild<QListWidget*>("lbAlarms");
  EXPECT_EQ(QString("10:00:00  提醒 20"), list->item(0)->text());
  EXPECT_EQ(QString("内容"), list->item(0)->toolTip());
  EXPECT_EQ(QString("10:00:00  提醒 999"), list->item(979)->text());
  // In the lower left corner, away from the cascade, which starts in the middle.
  EXPECT_TRUE(QRect(0, 0, 800, 800).contains(more->frameGeometry()));
  EXPECT_EQ(0, more->frameGeometry().left());
  EXPECT_GE(more->frameGeometry().bottom(), 800 - 1 - TMoreFrm::kFrameRoom);
  EXPECT_EQ(1u, Sound.Started.size());
  // Windows that exist, not only those that show: no storm of hidden ones.
  int popupWindows = 0, lists = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    popupWindows += qobject_cast<TAralmFrm*>(w) != nullptr;
    lists += qobject_cast<TMoreFrm*>(w) != nullptr;
  }
  EXPECT_EQ(20, popupWindows);
  EXPECT_EQ(1, lists);

  // More of them later: the same window counts on.
  Ring("再一个");
  EXPECT_EQ(more, Popups.More());
  EXPECT_EQ(981, more->Count());
  EXPECT_EQ(QString("另有 981 个提醒同时到期"), more->windowTitle());
  EXPECT_EQ(size_t(TAlarmPopups::kMaxPopups), Popups.Popups().size());
}

TEST_F(AlarmPopupsTest, TheListIsPutOffOrClosedAsAWholeAndHoldsTheSoundMeanwhile) {
  for (int i = 0; i < 23; ++i) Ring(QStringLiteral("提醒 %1").arg(i));
  QPointer<TMoreFrm> more = Popups.More();
  ASSERT_TRUE(more);
  EXPECT_EQ(3, more->Count());
  EXPECT_EQ(Qt::NoFocus, more->findChild<QPushButton*>("btnSnoozeAll")->focusPolicy());
  EXPECT_EQ(Qt::NoFocus, more->findChild<QPushButton*>("btnDismiss")->focusPolicy());
  EXPECT_TRUE(more->testAttribute(Qt::WA_ShowWithoutActivating));

  // A popup closed while the list is open: the next alarm gets a popup again.
  Dismiss(Popups.Popups().at(0));
  Ring("新的");
  EXPECT_EQ(size_t(TAlarmPopups::kMaxPopups), Popups.Popups().size());
  EXPECT_EQ(QString("新的"), OpenTitles().back());
  EXPECT_EQ(3, more->Count());

  for (TAralmFrm* p : Popups.Popups()) Dismiss(p);
  EXPECT_EQ(0, Sound.Stops) << "the list still stands for three alarms";

  Clock.Set(Moment("2003-06-01 10:01:00.000"));
  QTest::mouseClick(more->findChild<QPushButton*>("btnSnoozeAll"), Qt::LeftButton);
  EXPECT_EQ(QStringList({"提醒 20", "提醒 21", "提醒 22"}), SnoozeTitles());
  for (const TSnooze& s : Snoozes.Entries()) EXPECT_EQ(QString("2003-06-01 10:06:00"), Text(s.At));
  EXPECT_EQ(1, Sound.Stops);
  EXPECT_EQ(nullptr, Popups.More());

  // The next burst opens a new list of its own, which the old one's end
  // leaves alone.
  for (int i = 0; i < 21; ++i) Ring(QStringLiteral("又 %1").arg(i));
  ASSERT_TRUE(Popups.More());
  EXPECT_NE(more.data(), Popups.More());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(more.isNull());
  ASSERT_TRUE(Popups.More());
  EXPECT_EQ(1, Popups.More()->Count());
  QTest::mouseClick(Popups.More()->findChild<QPushButton*>("btnDismiss"), Qt::LeftButton);
  EXPECT_EQ(nullptr, Popups.More());
  EXPECT_EQ(3u, Snoozes.Entries().size()) << "dismissed, not put off";
}

TEST_F(AlarmPopupsTest, EachAlarmIsPostedAsANotificationWhileTheSettingIsOn) {
  // Each row: the setting at this alarm, title and content, and the text
  // posted (nullptr for nothing posted).
  const struct {
    bool On;
    const char* Title;
    const char* Content;
    const char* Posted;
  } kCases[] = {
      {true, "交电费", "去银行\r\n带上卡", "去银行\n带上卡"},
      {false, "开会", "三楼", nullptr},
      {true, "开会", "", ""},
  };
  size_t posts = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Title);
    SetSettings([&](TSettings& s) { s.DesktopNotifications = c.On; });
    Ring(QString::fromUtf8(c.Title), "2003-06-01 10:00:00", QString::fromUtf8(c.Content));
    EXPECT_EQ(QString::fromUtf8(c.Title), OpenTitles().back()) << "the popup opens either way";
    if (c.Posted) ++posts;
    ASSERT_EQ(posts, Notifier.Posted.size());
    if (!c.Posted) continue;
    EXPECT_EQ(QString::fromUtf8(c.Title), Notifier.Posted.back().Title);
    EXPECT_EQ(QString::fromUtf8(c.Posted), Notifier.Posted.back().Text);
    EXPECT_TRUE(Notifier.Posted.back().WithActions);
    EXPECT_EQ(0, Notifier.Posted.back().Replaces);
  }
}

// The notification stayed after its popup was dismissed or snoozed, so every alarm had to be dismissed twice.
TEST_F(AlarmPopupsTest, ANotificationIsTakenBackWhenItsPopupGoesWhicheverWay) {
  Ring("知道了的");
  Ring("稍后的");
  Ring("删掉的");
  ASSERT_EQ((std::set<int>{1, 2, 3}), Notifier.Up);
  const std::vector<TAralmFrm*> open = Popups.Popups();
  Dismiss(open[0]);
  EXPECT_EQ((std::set<int>{2, 3}), Notifier.Up);
  Snooze(open[1]);
  EXPECT_EQ((std::set<int>{3}), Notifier.Up);
  delete open[2];
  EXPECT_TRUE(Notifier.Up.empty());
  EXPECT_EQ((std::vector<int>{1, 2, 3}), Notifier.Closed) << "each closed once";
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(3u, Notifier.Posted.size()) << "nothing else posted";
}

TEST_F(AlarmPopupsTest, TheNotificationsActionsDoWhatThePopupsLinksDo) {
  SetSettings([](TSettings& s) { s.SnoozeMinutes = 10; });
  Ring("稍后的");
  Ring("知道了的");
  Ring("留着的");
  const std::vector<TAralmFrm*> open = Popups.Popups();
  const QPointer<TAralmFrm> snoozed = open[0], dismissed = open[1];
  Notifier.Pick(1, TNotifier::naSnooze);
  Notifier.Pick(2, TNotifier::naDismiss);
  Notifier.Pick(99, TNotifier::naDismiss);  // not ours, or gone: nothing happens
  for (TAralmFrm* p : {open[0], open[1]}) p->FinishAnimation();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(snoozed);
  EXPECT_FALSE(dismissed);
  EXPECT_EQ(QStringList{"留着的"}, OpenTitles());
  EXPECT_EQ(QStringList{"稍后的"}, SnoozeTitles());
  ASSERT_EQ(1u, Snoozes.Entries().size());
  EXPECT_EQ(QString("2003-06-01 10:10:00"), Text(Snoozes.Entries()[0].At));
  EXPECT_EQ((std::set<int>{3}), Notifier.Up);
}

TEST_F(AlarmPopupsTest, TheSharedNotificationsActionsActOnEveryAlarmItCounts) {
  // Each row, in turn: the action picked on the shared notification, the snoozes there are after it.
  const struct {
    TNotifier::TAction Action;
    size_t Snoozed;
  } kCases[] = {{TNotifier::naSnooze, 27}, {TNotifier::naDismiss, 27}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(int(c.Action));
    for (int i = 0; i < 30; ++i) Ring(QStringLiteral("提醒 %1").arg(i));
    QCoreApplication::sendPostedEvents();
    const int shared = *Notifier.Up.rbegin();
    Notifier.Pick(shared, c.Action);
    for (TAralmFrm* p : Popups.Popups()) p->FinishAnimation();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The three with notifications of their own stay; the list is gone.
    EXPECT_EQ(QStringList({"提醒 0", "提醒 1", "提醒 2"}), OpenTitles());
    EXPECT_EQ(nullptr, Popups.More());
    EXPECT_EQ(c.Snoozed, Snoozes.Entries().size());
    EXPECT_EQ(0u, Notifier.Up.count(shared)) << "taken back with the last alarm it counted";
    while (!Popups.Popups().empty()) Dismiss(Popups.Popups().front());
  }
}

// 23 alarms at once left 23 notifications that stay until dismissed.
TEST_F(AlarmPopupsTest, ABurstPostsAFewNotificationsAndOneForTheRest) {
  for (int i = 0; i < 23; ++i) Ring(QStringLiteral("提醒 %1").arg(i));
  QCoreApplication::sendPostedEvents();
  const int alone = TAlarmPopups::kNotifiedAlone;
  EXPECT_EQ(3, alone);
  ASSERT_EQ(size_t(alone + 1), Notifier.Posted.size()) << "the shared one changed once for the whole burst";
  for (int i = 0; i < alone; ++i) EXPECT_EQ(QStringLiteral("提醒 %1").arg(i), Notifier.Posted[size_t(i)].Title);
  const TFakeNotifier::TPosted summary = Notifier.Posted.back();
  EXPECT_EQ(QString("另有 20 个提醒"), summary.Title);
  EXPECT_EQ(QString("提醒 3\n提醒 4\n提醒 5\n提醒 6\n提醒 7\n提醒 8\n提醒 9\n提醒 10\n提醒 11\n提醒 12\n…"),
            summary.Text);
  // It used to offer nothing: every alarm of the burst had to be closed one by one.
  EXPECT_TRUE(summary.WithActions);
  EXPECT_EQ(size_t(alone + 1), Notifier.Up.size());
  const int shared = *Notifier.Up.rbegin();

  // One of the shared ones goes, then the list: the shared notification counts down.
  Dismiss(Popups.Popups().at(5));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(QString("另有 19 个提醒"), Notifier.Posted.back().Title);
  EXPECT_EQ(shared, Notifier.Posted.back().Replaces);
  QTest::mouseClick(Popups.More()->findChild<QPushButton*>("btnDismiss"), Qt::LeftButton);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(QString("另有 16 个提醒"), Notifier.Posted.back().Title);
  EXPECT_EQ(QString("提醒 3\n提醒 4\n提醒 6\n提醒 7\n提醒 8\n提醒 9\n提醒 10\n提醒 11\n提醒 12\n提醒 13\n…"),
            Notifier.Posted.back().Text);

  // A popup with a notification of its own goes: the others are not moved up to one.
  Dismiss(Popups.Popups().at(0));
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(size_t(alone), Notifier.Up.size());
  // A later alarm takes the free place.
  Ring("后来的");
  EXPECT_EQ(QString("后来的"), Notifier.Posted.back().Title);
  EXPECT_TRUE(Notifier.Posted.back().WithActions);

  // The last one goes: nothing is left on the desktop.
  while (!Popups.Popups().empty()) Dismiss(Popups.Popups().front());
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(Notifier.Up.empty());
}

TEST_F(AlarmPopupsTest, ASnoozeThatCannotBeWrittenIsRaisedAndThePopupGoesAllTheSame) {
  WriteAll(Dir.Path("data"), "");  // a file where the folder should be
  TSnoozeList unwritable(Dir.Path("data/Koravel-snoozes.json"));
  TAlarmPopups popups(Clock, Settings, unwritable, Sound, Menus, Notifier);
  for (int i = 0; i < 21; ++i)
    popups.OpenAlarm(ToGbk(QStringLiteral("提醒 %1").arg(i)), {}, Moment("2003-06-01 10:00:00"));
  TAralmFrm* first = popups.Popups().at(0);
  EXPECT_EQ(QString("Cannot open file %1").arg(unwritable.Path()), ErrorText([&] { first->lnkSnoozeClick(); }));
  EXPECT_EQ(size_t(TAlarmPopups::kMaxPopups - 1), popups.Popups().size()) << "closing, not waiting for a second click";
  EXPECT_EQ(1u, unwritable.Entries().size()) << "it still rings again in this run";

  ASSERT_TRUE(popups.More());
  EXPECT_NE(kNoError, ErrorText([&] { popups.More()->btnSnoozeAllClick(); }));
  EXPECT_EQ(nullptr, popups.More());
  EXPECT_EQ(2u, unwritable.Entries().size());
  for (TAralmFrm* p : popups.Popups()) p->close();
  EXPECT_EQ(1, Sound.Stops);
}

TEST_F(AlarmPopupsTest, TheRealPlayerLoadsItsPluginWhenAskedToGetReady) {
  TFakeBoxes& boxes = AppErrorBoxes();
  boxes = TFakeBoxes();
  TQtAlarmSound sound({Dir.Path("koravel-sound.so")});
  sound.Prepare(TAlarmPopups::Chime());
  EXPECT_FALSE(sound.IsPlaying()) << "getting ready makes no sound";
  sound.FinishLoading();
  EXPECT_TRUE(sound.Tried()) << "looked for before any alarm";
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(boxes.Shown.empty());
}

TEST_F(AlarmPopupsTest, TheRealPlayerWithoutItsPluginIsSilentAndShowsNothing) {
  TFakeBoxes& boxes = AppErrorBoxes();
  boxes = TFakeBoxes();
  TQtAlarmSound sound({Dir.Path("koravel-sound.so")});
  EXPECT_FALSE(sound.Tried()) << "nothing is loaded before the first alarm";
  sound.Start(TAlarmPopups::Chime(), srUntilClosed);
  EXPECT_TRUE(sound.IsPlaying()) << "asked for, while the plugin is looked for";
  sound.FinishLoading();
  EXPECT_TRUE(sound.Tried());
  EXPECT_FALSE(sound.Loaded());
  EXPECT_FALSE(sound.IsPlaying());
  sound.Start(TAlarmPopups::Chime(), srUntilClosed);
  EXPECT_FALSE(sound.IsPlaying()) << "not looked for again";
  sound.Stop();
  EXPECT_TRUE(boxes.Shown.empty());
}

#ifdef KORAVEL_SOUND_PLUGIN_BUILT
TEST_F(AlarmPopupsTest, TheRealPlayerWithoutASoundServerPlaysSilently) {
  // A server address where none listens, so no real one is reached or started.
  qputenv("PULSE_SERVER", QByteArray("unix:") + Dir.Path("no-server").toLocal8Bit());
  TFakeBoxes& boxes = AppErrorBoxes();
  boxes = TFakeBoxes();
  {
    TQtAlarmSound sound({Dir.Path("missing.so"), QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT)});
    sound.Start(TAlarmPopups::Chime(), srUntilClosed);
    sound.FinishLoading();
    EXPECT_TRUE(sound.Loaded());
    EXPECT_TRUE(sound.IsPlaying()) << "the request made while loading is carried out";
    sound.Stop();
    EXPECT_FALSE(sound.IsPlaying());
    sound.Start(QUrl::fromLocalFile(Dir.Path("no such.wav")), srOnce);
    EXPECT_TRUE(sound.IsPlaying());
    sound.Stop();
    // Got ready ahead: the alarm plays through the player already loaded.
    TQtAlarmSound ready({QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT)});
    ready.Prepare(TAlarmPopups::Chime());
    ready.FinishLoading();
    EXPECT_TRUE(ready.Loaded());
    EXPECT_FALSE(ready.IsPlaying());
    ready.Start(TAlarmPopups::Chime(), srOnce);
    EXPECT_TRUE(ready.IsPlaying()) << "at once, nothing left to load";
    ready.Stop();
    // Stopped while the plugin was loading: nothing plays once it is there.
    TQtAlarmSound second({QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT)});
    second.Start(TAlarmPopups::Chime(), srUntilClosed);
    second.Stop();
    second.FinishLoading();
    EXPECT_TRUE(second.Loaded());
    EXPECT_FALSE(second.IsPlaying());
  }  // the player's thread ends with it
  EXPECT_TRUE(boxes.Shown.empty());
  qunsetenv("PULSE_SERVER");
}

// Set when a message names the file being watched for; messages come from
// the sound thread too.
std::atomic<bool> gFileNamed{false};
QByteArray gWatchedName;
QtMessageHandler gOuterHandler = nullptr;
void WatchForFile(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QString::fromUtf8(gWatchedName))) gFileNamed = true;
  gOuterHandler(type, context, message);
}

// A second player asked for a sound that had failed for the first used to
// wait for it for good: Qt's cache of sounds held the failure and queued its
// new load to a loading thread that had ended; it ended the program's exit
// in a crash, too. The sound is read by the player itself now.
TEST_F(AlarmPopupsTest, TheRealPlayerFallsBackToTheChimeForASoundThatFailedBefore) {
  qputenv("PULSE_SERVER", QByteArray("unix:") + Dir.Path("no-server").toLocal8Bit());
  const QString plugin = QString::fromUtf8(KORAVEL_SOUND_PLUGIN_BUILT);
  const QUrl missing = QUrl::fromLocalFile(Dir.Path("gone.wav"));
  gWatchedName = "gone.wav";
  gFileNamed = false;
  gOuterHandler = qInstallMessageHandler(WatchForFile);
  {
    TQtAlarmSound first({plugin});
    first.Prepare(TAlarmPopups::Chime());
    first.FinishLoading();
    ASSERT_TRUE(first.Loaded());
    first.Start(missing, srOnce);
    first.Stop();
    // The file's failure is said once it is known.
    ASSERT_TRUE(QTest::qWaitFor([] { return gFileNamed.load(); }, 5000));
    TQtAlarmSound second({plugin});
    second.Prepare(TAlarmPopups::Chime());
    second.FinishLoading();
    second.Start(missing, srOnce);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !second.IsPlaying(); }, 5000))
        << "the chime, silent without a server, ends the sound";
  }
  qInstallMessageHandler(gOuterHandler);
  qunsetenv("PULSE_SERVER");
}
#endif

// A notice in advance: its text says how long is left, it offers nothing to
// put off, a click anywhere on it closes it, and it files no snooze.
TEST_F(AlarmPopupsTest, ANoticeSaysWhatIsLeftHasNoSnoozeAndOneClickClosesIt) {
  const struct {
    int Minutes;
    const char* Text;
  } kCases[] = {
      {10, "还有 10 分钟：交房租"},   {5, "还有 5 分钟：交房租"},          {60, "还有 1 小时：交房租"},
      {24 * 60, "还有 1 天：交房租"}, {125, "还有 2 小时 5 分钟：交房租"}, {2 * 24 * 60, "还有 2 天：交房租"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Text);
    Popups.OpenNotice(ToGbk(QStringLiteral("交房租")), ToGbk(QStringLiteral("月底前")), Moment("2003-06-01 10:10:00"),
                      c.Minutes);
    const std::vector<TNoticeFrm*> open = Popups.Notices();
    ASSERT_EQ(1u, open.size());
    TNoticeFrm* notice = open[0];
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(QString::fromUtf8(c.Text), notice->findChild<QLabel*>(QStringLiteral("lblNotice"))->text());
    EXPECT_EQ(QStringLiteral("到期：10:10:00"), notice->findChild<QLabel*>(QStringLiteral("lblDue"))->text());
    // Nothing to put off: no link, no button, no menu.
    for (QLabel* label : notice->findChildren<QLabel*>())
      EXPECT_FALSE(label->text().contains(QStringLiteral("稍后"))) << label->objectName().toStdString();
    EXPECT_TRUE(notice->findChildren<QPushButton*>().isEmpty());
    EXPECT_TRUE(Popups.Popups().empty());
    // One click, on the text or beside it.
    QPointer<TNoticeFrm> alive(notice);
    QWidget* target =
        c.Minutes % 2 ? static_cast<QWidget*>(notice) : notice->findChild<QLabel*>(QStringLiteral("lblNotice"));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(Popups.Notices().empty());
  }
  EXPECT_TRUE(Snoozes.Entries().empty());
}

// The notice chimes once with the alarms' sound, never over an alarm's ring,
// and an alarm after it rings as it always does.
TEST_F(AlarmPopupsTest, ANoticeChimesOnceAndGivesWayToAnAlarm) {
  Popups.OpenNotice(ToGbk(QStringLiteral("交房租")), QByteArray(), Moment("2003-06-01 10:10:00"), 10);
  ASSERT_EQ(1u, Sound.Started.size());
  EXPECT_EQ(TAlarmPopups::Chime(), Sound.Started[0].Source);
  EXPECT_EQ(srOnce, Sound.Started[0].Repeat);
  // Still chiming when the alarm comes: the alarm's ring takes over.
  Ring("一");
  ASSERT_EQ(2u, Sound.Started.size());
  EXPECT_EQ(srUntilClosed, Sound.Started[1].Repeat);
  // A notice while the alarm rings adds no sound.
  Popups.OpenNotice(ToGbk(QStringLiteral("交房租")), QByteArray(), Moment("2003-06-01 10:10:00"), 10);
  EXPECT_EQ(2u, Sound.Started.size());
  EXPECT_EQ(2u, Popups.Notices().size());
  // Closing the notices leaves the alarm ringing.
  for (TNoticeFrm* notice : Popups.Notices()) notice->close();
  EXPECT_TRUE(Sound.Playing);
  EXPECT_EQ(0, Sound.Stops);
  SetSettings([](TSettings& s) { s.SoundOn = false; });
  Dismiss(Popups.Popups()[0]);
  Popups.OpenNotice(ToGbk(QStringLiteral("交房租")), QByteArray(), Moment("2003-06-01 10:10:00"), 10);
  EXPECT_EQ(2u, Sound.Started.size()) << "the sound is off";
}

}  // namespace
