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
#include <functional>
#include <stdexcept>
#include <utility>

#include "platform/errors.h"
#include "testutil.h"
#include "uitest.h"

namespace {

struct TNotAStandardError {};

// Runs Throw for every event of the test's type it receives, and counts them.
class TThrowingObject : public QObject {
 public:
  explicit TThrowingObject(std::function<void()> doThrow) : FThrow(std::move(doThrow)) {}
  bool event(QEvent* event) override {
    if (event->type() != kEventType) return QObject::event(event);
    ++Received;
    if (FThrow) FThrow();
    return true;
  }
  static constexpr QEvent::Type kEventType = QEvent::User;
  int Received = 0;

 private:
  std::function<void()> FThrow;
};

}  // namespace

// An int or a type of no known family used to pass the top-level handler and end the program.
TEST(Application, AnythingAHandlerThrowsShowsTheErrorBoxAndTheProgramGoesOn) {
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
    TFakeDesktop desktop;
    TThrowingObject thrower(c.Throw), after(nullptr);
    // Posted, so the event goes through the event loop as a user's would.
    QCoreApplication::postEvent(&thrower, new QEvent(TThrowingObject::kEventType));
    QCoreApplication::postEvent(&after, new QEvent(TThrowingObject::kEventType));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(1, thrower.Received);
    EXPECT_EQ(1, after.Received) << "the event after the failed one was not delivered";
    ASSERT_EQ(1u, desktop.Boxes.Shown.size());
    EXPECT_EQ(c.Want, desktop.Boxes.Shown[0].Text);
    EXPECT_EQ(QStringLiteral("Koravel"), desktop.Boxes.Shown[0].Caption);
    EXPECT_EQ(TMsgIcon::Error, desktop.Boxes.Shown[0].Icon);
  }
}

TEST(Application, QtsOwnDialogsSpeakTheProgramsLanguage) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "Qt's Chinese translations (qt6-translations-l10n) are not installed in " << folder.toStdString();
  // The application object of the tests installed them, as the program's does.
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(QStringLiteral("取消"), buttons.button(QDialogButtonBox::Cancel)->text());
  EXPECT_EQ(QStringLiteral("查找范围："), QCoreApplication::translate("QFileDialog", "Look in:"));
  // A language Qt brings nothing for: nothing installed, nothing changed.
  EXPECT_FALSE(InstallQtTranslations(QLocale(QLocale::Esperanto)));
  EXPECT_EQ(QStringLiteral("取消"), buttons.button(QDialogButtonBox::Cancel)->text());
}
