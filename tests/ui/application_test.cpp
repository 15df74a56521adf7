// SPDX-License-Identifier: GPL-3.0-or-later
// The application object: what an event handler throws ends that event only.
#include "ui/application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QObject>
#include <QPushButton>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <utility>

#include "calendar/repeatrule.h"
#include "platform/errors.h"
#include "schedule/refresh.h"
#include "testutil.h"
#include "ui/language.h"
#include "uitest.h"

namespace {

struct TNotAStandardError {};

// Runs Throw for every event of the test's type it receives, and counts them.
class TThrowingObject : public QObject {
 public:
  // doThrow may be empty, as it is for the `after` object, in which case events of the test's type
  // are only counted.
  explicit TThrowingObject(std::function<void()> doThrow) : FThrow(std::move(doThrow)) {}
  bool event(QEvent* event) override {
    // Events of any other type get QObject's own handling, so only the events the test posts are
    // counted or can throw.
    if (event->type() != kEventType) return QObject::event(event);
    // Counted before the throw, so Received shows the event reached this handler even when the
    // handler then failed.
    ++Received;
    if (FThrow) FThrow();
    // Returning true tells Qt the event was handled.
    return true;
  }
  // QEvent::User is the first type free for the program's own events, so Qt itself sends none of
  // this type.
  static constexpr QEvent::Type kEventType = QEvent::User;
  int Received = 0;

 private:
  std::function<void()> FThrow;
};

}  // namespace

// An int or a type of no known family used to pass the top-level handler and end the program.
TEST(Application, AnythingAHandlerThrowsShowsTheErrorBoxAndTheProgramGoesOn) {
  // Each row gives the thrown value and the text the error box must show. A std exception's own
  // message is shown with a full stop added, and anything without a readable message falls back to
  // "Unknown error.".
  const struct {
    const char* Name;
    std::function<void()> Throw;
    QString Want;
  } kCases[] = {
      {"int", [] { throw 7; }, QStringLiteral("Unknown error.")},
      {"other type", [] { throw TNotAStandardError(); }, QStringLiteral("Unknown error.")},
      {"std", [] { throw std::logic_error("broken"); }, QStringLiteral("broken.")},
      {"platform", [] { throw EWriteError(); }, QStringLiteral("Stream write error.")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    // Built anew for each row, so the single-box check below counts only this row's box.
    TFakeDesktop desktop;
    // after never throws; it only counts, to show that delivery went on past the failure.
    TThrowingObject thrower(c.Throw), after(nullptr);
    // Posted, so the event goes through the event loop as a user's would.
    QCoreApplication::postEvent(&thrower, new QEvent(TThrowingObject::kEventType));
    // Posted after the throwing event, so it is delivered only if the loop survives the exception.
    QCoreApplication::postEvent(&after, new QEvent(TThrowingObject::kEventType));
    // Delivers both queued events now, in the order they were posted, without running a full event
    // loop.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(1, thrower.Received);
    EXPECT_EQ(1, after.Received) << "the event after the failed one was not delivered";
    // ASSERT rather than EXPECT because the checks below index Shown[0].
    ASSERT_EQ(1u, desktop.Boxes.Shown.size());
    EXPECT_EQ(c.Want, desktop.Boxes.Shown[0].Text);
    EXPECT_EQ(QStringLiteral("Koravel"), desktop.Boxes.Shown[0].Caption);
    EXPECT_EQ(TMsgIcon::Error, desktop.Boxes.Shown[0].Icon);
  }
}

TEST(Application, QtsOwnDialogsSpeakTheProgramsLanguage) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Without Qt's zh_CN file the Chinese checks below cannot pass, so the test is skipped rather
  // than failed.
  if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "Qt's Chinese translations (qt6-translations-l10n) are not installed in " << folder.toStdString();
  // The application object of the tests installed them, as the program's does.
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // A Chinese Cancel button shows that Qt's own translations were installed, not only the
  // program's.
  EXPECT_EQ(QStringLiteral("取消"), buttons.button(QDialogButtonBox::Cancel)->text());
  // A string from QFileDialog's context checks a second part of Qt's translations as well.
  EXPECT_EQ(QStringLiteral("查找范围："), QCoreApplication::translate("QFileDialog", "Look in:"));
  // A language Qt brings nothing for: nothing installed, nothing changed.
  EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Esperanto)));
  // The earlier translations stay in place after the install that returned false.
  EXPECT_EQ(QStringLiteral("取消"), buttons.button(QDialogButtonBox::Cancel)->text());
}

namespace {

// The language each setting and list of desktop languages (as
// QLocale::uiLanguages gives them) makes the program speak.
TEST(Language, TheSettingOrElseTheDesktopChooses) {
  using enum TInterfaceLanguage;
  // Each row gives the setting, the desktop languages in order of preference, and the language the
  // program must speak.
  const struct {
    TInterfaceLanguage setting;
    QStringList desktop;
    TLanguage spoken;
  } kCases[] = {
      {System, {"zh-CN", "zh-Hans-CN", "zh"}, TLanguage::Chinese},
      {System, {"zh-TW", "zh-Hant-TW"}, TLanguage::Chinese},
      {System, {"zh_CN"}, TLanguage::Chinese},
      {System, {"ZH"}, TLanguage::Chinese},
      {System, {"en-US"}, TLanguage::English},
      {System, {"C"}, TLanguage::English},
      {System, {}, TLanguage::English},
      {System, {"fr-FR", "fr"}, TLanguage::English},
      {System, {"de", "de-DE", "zh-CN"}, TLanguage::Chinese},
      {System, {"en-GB", "zh-CN"}, TLanguage::English},
      {System, {"zhx", "en"}, TLanguage::English},
      {Chinese, {"en-US"}, TLanguage::Chinese},
      {Chinese, {}, TLanguage::Chinese},
      {English, {"zh-CN"}, TLanguage::English},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.desktop.join(QLatin1Char(',')).toStdString() + " setting " + std::to_string(int(c.setting)));
    // By the rows: the first desktop language that is Chinese or English decides, whatever its
    // case or separator. "zhx" does not count as Chinese, an empty or unknown list gives English,
    // and an explicit setting ignores the desktop.
    EXPECT_EQ(c.spoken, ChooseLanguage(c.setting, c.desktop));
  }
}

// Puts the program's Chinese back after a test that spoke English.
class EnglishTest : public ::testing::Test {
 protected:
  // If English cannot be switched on, the test stops here instead of checking English texts
  // against Chinese ones.
  void SetUp() override { ASSERT_TRUE(UseLanguage(TLanguage::English)); }
  // Restores Chinese even after a failed test, so later tests in the same binary see the default
  // language.
  void TearDown() override { UseLanguage(TLanguage::Chinese); }
};

// The rules of the list in readable English; the Chinese of each is pinned
// by the calendar's tests.
TEST_F(EnglishTest, RulesAreSaidInEnglish) {
  // Each row gives a rule, its first occurrence and the expected words. The last row shows that a
  // rule with no English wording is shown as the raw rule text.
  const struct {
    const char* rule;
    const char* start;
    const char* words;
  } kCases[] = {
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-12-07 07:30:00", "weekdays 07:30:00"},
      {"FREQ=DAILY;BYDAY=SA,SU", "2026-12-12 09:00:00", "weekends 09:00:00"},
      {"FREQ=WEEKLY;BYDAY=MO,WE,FR", "2026-12-07 07:30:00", "every Mon, Wed, Fri 07:30:00"},
      {"FREQ=WEEKLY;INTERVAL=2", "2026-12-07 07:30:00", "every 2 weeks: every Mon 07:30:00"},
      {"FREQ=HOURLY;INTERVAL=2", "2026-12-07 08:15:00", "every 2 hours"},
      {"FREQ=HOURLY", "2026-12-07 08:15:00", "every hour"},
      {"FREQ=MINUTELY;INTERVAL=15", "2026-12-07 08:00:00", "every 15 minutes"},
      {"FREQ=DAILY;INTERVAL=3", "2026-12-07 08:00:00", "every 3 days 08:00:00"},
      {"FREQ=MONTHLY;BYDAY=-1FR", "2026-01-30 19:00:00", "every month on the last Friday 19:00:00"},
      {"FREQ=MONTHLY;BYDAY=2TU", "2026-01-13 10:00:00", "every month on the second Tuesday 10:00:00"},
      {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "2026-01-30 18:00:00",
       "every month on the last weekday 18:00:00"},
      {"FREQ=MONTHLY;BYMONTHDAY=-1", "2026-01-31 09:00:00", "every month on the last day 09:00:00"},
      {"FREQ=MONTHLY;INTERVAL=3", "2026-01-15 09:00:00", "every 3 months on day 15 09:00:00"},
      {"FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU", "2026-10-25 08:00:00", "every year in October on the last Sunday 08:00:00"},
      {"FREQ=YEARLY;BYMONTH=3", "2026-03-15 08:00:00", "every year in March on day 15 08:00:00"},
      {"FREQ=DAILY;COUNT=5", "2026-12-07 08:00:00", "every day 08:00:00, 5 times"},
      {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270630T000000", "2026-12-07 07:30:00",
       "weekdays 07:30:00, until 2027-06-30"},
      {"FREQ=HOURLY;BYDAY=MO", "2026-12-07 08:00:00", "FREQ=HOURLY;BYDAY=MO"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(QString::fromUtf8(c.words), RuleWords({QByteArray(c.rule), Moment(QString::fromUtf8(c.start))}));
  }
  // RuleColumnText puts the given moment in parentheses after the rule's words.
  EXPECT_EQ(QStringLiteral("weekdays 07:30:00 (2026-12-07 07:30:00)"),
            RuleColumnText({"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", Moment(QStringLiteral("2026-12-07 07:30:00"))},
                           Moment(QStringLiteral("2026-12-07 07:30:00"))));
  // The moment is likewise appended in parentheses to the text SecondColumnText gives for its
  // first argument.
  EXPECT_EQ(QStringLiteral("Daily (2026-12-07 07:30:00)"),
            SecondColumnText(2, Moment(QStringLiteral("2026-12-07 07:30:00"))));
}

// Back in Chinese, every text is the program's own again, Qt's buttons too.
TEST_F(EnglishTest, ChineseComesBackWhole) {
  // SetUp left the program in English, so system error texts are English here too.
  EXPECT_EQ(QStringLiteral("The disk is full"), SystemErrorText(ENOSPC));
  QDialogButtonBox english(QDialogButtonBox::Cancel);
  EXPECT_EQ(QStringLiteral("Cancel"), english.button(QDialogButtonBox::Cancel)->text());
  // Switched back inside the test so the Chinese texts can be checked; TearDown switching again
  // does no harm.
  ASSERT_TRUE(UseLanguage(TLanguage::Chinese));
  EXPECT_FALSE(SpeaksEnglish());
  EXPECT_EQ(QStringLiteral("磁盘已满"), SystemErrorText(ENOSPC));
  EXPECT_EQ(QStringLiteral("每 2 小时"),
            RuleWords({"FREQ=HOURLY;INTERVAL=2", Moment(QStringLiteral("2026-12-07 08:15:00"))}));
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  // Checked only when Qt's Chinese file exists, so the program's own Chinese is still tested on
  // systems without Qt's translations.
  if (QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm"))) {
    QDialogButtonBox chinese(QDialogButtonBox::Cancel);
    EXPECT_EQ(QStringLiteral("取消"), chinese.button(QDialogButtonBox::Cancel)->text());
  }
}

}  // namespace
