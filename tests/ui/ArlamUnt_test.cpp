// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ArlamUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <QWheelEvent>
#include <QWindow>

#include "platform/gbk.h"
#include "ui/alarmpopups.h"
#include "ui/application.h"
#include "uitest.h"

namespace {

// A control of a popup, found by its name as a test finds it.
template <typename T>
T* Child(const TAralmFrm* popup, const char* name) {
  T* child = popup->findChild<T*>(QLatin1String(name));
  if (!child) ADD_FAILURE() << "no control " << name;
  return child;
}

QImage Untouched() {
  return QImage(QStringLiteral(":/alarm/alarm.png")).convertToFormat(QImage::Format_RGB32);
}

// One character per content line slot below the title, from y 30 down to the
// picture's edge: "X" where the line's rows got ink, "." where they did not;
// trailing empty slots are left off.
std::string InkBands(const QImage& picture, const QImage& untouched, int lineHeight) {
  std::string bands;
  for (int top = 30; top < picture.height(); top += lineHeight) {
    bool ink = false;
    for (int y = top; y < std::min(top + lineHeight, picture.height()); ++y)
      for (int x = 0; x < picture.width(); ++x) ink = ink || picture.pixel(x, y) != untouched.pixel(x, y);
    bands += ink ? 'X' : '.';
  }
  while (!bands.empty() && bands.back() == '.') bands.pop_back();
  return bands;
}

// Every pixel that differs from the untouched picture, as "x,y #rrggbb" for the
// first one that is not pure blue or lies outside the text box's columns or
// below the content's lower edge.
QString StrayInk(const QImage& picture, const QImage& untouched) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) == untouched.pixel(x, y)) continue;
      const QColor c = picture.pixelColor(x, y);
      if (c != QColor(Qt::blue) || y < 30 || y >= TAralmFrm::kContentBottom || x < 9 || x >= 9 + 184)
        return QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name());
    }
  return QString();
}

// The offscreen platform cannot shape windows and says so at every step of an
// animation; the popup works the same without it.
QtMessageHandler gPreviousHandler = nullptr;
void QuietAboutMasks(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QLatin1String("does not support setting window masks"))) return;
  gPreviousHandler(type, context, message);
}

bool IsInk(QRgb pixel) {
  return qGray(pixel) < 96;
}

class ArlamUntTest : public ::testing::Test {
 protected:
  void SetUp() override { gPreviousHandler = qInstallMessageHandler(QuietAboutMasks); }
  void TearDown() override {
    qInstallMessageHandler(gPreviousHandler);
    // Gathered first: a popup takes its menu, another top-level widget, along.
    for (TAralmFrm* popup : Popups()) delete popup;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  static std::vector<TAralmFrm*> Popups() {
    std::vector<TAralmFrm*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* popup = qobject_cast<TAralmFrm*>(w)) found.push_back(popup);
    return found;
  }
};

TEST_F(ArlamUntTest, WindowIsAFramelessTopmostOwnerlessPopupCentredOnTheScreen) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("起床"), QString());
  EXPECT_EQ(QStringLiteral("Koravel－提醒窗"), popup->windowTitle());
  EXPECT_EQ(nullptr, popup->parentWidget());
  EXPECT_TRUE(popup->isWindow());
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_TRUE(popup->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(popup->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_TRUE(popup->isVisible());
  EXPECT_EQ(QSize(203, 201), popup->size());

  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  ASSERT_EQ(QRect(0, 0, 800, 800), screen) << "the offscreen platform's screen";
  // (800 - 203) / 2 truncates to 298, (800 - 201) / 2 to 299.
  EXPECT_EQ(QPoint(298, 299), popup->pos());
}

TEST_F(ArlamUntTest, ControlsSitWhereThePopupShowsThem) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("会议"), QStringLiteral("三楼"));
  auto* image = popup->findChild<TAlarmImage*>(QStringLiteral("Image1"));
  auto* label = popup->findChild<QLabel*>(QStringLiteral("Label1"));
  auto* memo = popup->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  ASSERT_TRUE(image && label && memo);

  EXPECT_EQ(QRect(0, 0, 203, 201), image->geometry());
  EXPECT_EQ(QStringLiteral("双击关闭"), image->toolTip());
  EXPECT_EQ(QSize(203, 201), image->Picture().size());
  EXPECT_EQ(QColor(255, 0, 255), image->TransparentColor());

  EXPECT_EQ(QRect(8, 8, 185, 14), label->geometry());
  EXPECT_EQ(QStringLiteral("会议"), label->text());
  EXPECT_EQ(Qt::AlignHCenter, label->alignment() & Qt::AlignHorizontal_Mask);
  EXPECT_EQ(QStringLiteral("宋体"), label->font().family());
  EXPECT_EQ(14, label->font().pixelSize());
  EXPECT_TRUE(label->font().bold());
  EXPECT_EQ(QColor(Qt::black), label->palette().color(QPalette::WindowText));
  EXPECT_FALSE(label->autoFillBackground());

  EXPECT_EQ(QRect(9, 30, 184, TAralmFrm::kContentBottom - 30), memo->geometry());
  EXPECT_FALSE(memo->isVisible());
  EXPECT_EQ(QStringLiteral("三楼"), memo->toPlainText());
  EXPECT_EQ(QStringLiteral("宋体"), memo->font().family());
  EXPECT_EQ(14, memo->font().pixelSize());
  EXPECT_FALSE(memo->font().bold());
  EXPECT_EQ(QColor(Qt::blue), memo->palette().color(QPalette::Text));
}

TEST_F(ArlamUntTest, PictureKeyColourLetsTheButtonFaceShowThrough) {
  TAralmFrm* popup = TAralmFrm::Open(QString(), QString());
  popup->FinishAnimation();
  const QImage shot = popup->grab().toImage();
  const QColor face = popup->palette().color(QPalette::Button);
  EXPECT_EQ(face, popup->palette().color(QPalette::Window));
  // Corners are the key colour in the picture and the button face on screen.
  EXPECT_EQ(face, shot.pixelColor(0, 200));
  EXPECT_EQ(face, shot.pixelColor(202, 0));
  EXPECT_EQ(Untouched().pixelColor(100, 100), shot.pixelColor(100, 100));
}

TEST_F(ArlamUntTest, OpeningExpandsFromTheCentreAndReturnsAtOnce) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("吃药"), QStringLiteral("饭后两粒"));
  ASSERT_TRUE(popup->Animating());
  const QPoint centre(101, 100);
  EXPECT_LE(popup->mask().boundingRect().width(), 2);
  EXPECT_TRUE(popup->mask().boundingRect().contains(centre));

  auto* animation = popup->findChild<QVariantAnimation*>(QStringLiteral("FAnimation"));
  ASSERT_TRUE(animation);
  EXPECT_EQ(500, animation->duration());
  animation->setCurrentTime(250);
  const QRect half = popup->mask().boundingRect();
  EXPECT_GT(half.width(), 60);
  EXPECT_LT(half.width(), 150);
  EXPECT_LE(std::abs(half.center().x() - centre.x()), 1);
  EXPECT_LE(std::abs(half.center().y() - centre.y()), 1);
  EXPECT_EQ(Untouched(), Child<TAlarmImage>(popup, "Image1")->Picture())
      << "content shows only once the opening has ended";

  popup->FinishAnimation();
  EXPECT_FALSE(popup->Animating());
  // Open: the whole note shows (its shape, TheWindowTakesThePicturesShape).
  EXPECT_EQ(Child<TAlarmImage>(popup, "Image1")->Shape(), popup->mask());
  EXPECT_GT(popup->mask().boundingRect().width(), 198);
  EXPECT_NE(Untouched(), Child<TAlarmImage>(popup, "Image1")->Picture());
}

// Where the note is rounded, its corners used to show grey squares: the key
// colour let the window's own colour through. The window now takes the
// picture's shape, so what lies behind it shows there.
TEST_F(ArlamUntTest, TheWindowTakesThePicturesShape) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("圆角"), QStringLiteral("内容"));
  const QImage picture = Untouched();
  const QRgb key = picture.pixel(0, picture.height() - 1);
  const auto shaped = [&](const QRegion& mask, const QRect& within) {
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        wrong += mask.contains(QPoint(x, y)) != (within.contains(x, y) && picture.pixel(x, y) != key);
    return wrong;
  };
  // Nearly open: the growing rectangle already reaches the rounded corners.
  popup->findChild<QVariantAnimation*>(QStringLiteral("FAnimation"))->setCurrentTime(495);
  const QRect opening = QRect(QPoint(0, 0), popup->size()).marginsRemoved(QMargins(1, 1, 1, 1));
  ASSERT_TRUE(popup->Animating());
  EXPECT_EQ(0, shaped(popup->mask(), opening));
  popup->FinishAnimation();
  EXPECT_EQ(0, shaped(popup->mask(), popup->rect()));
  for (const QPoint corner : {QPoint(0, 0), QPoint(202, 0), QPoint(0, 200), QPoint(202, 200), QPoint(3, 3)})
    EXPECT_FALSE(popup->mask().contains(corner)) << corner.x() << "," << corner.y();
  EXPECT_TRUE(popup->mask().contains(QPoint(101, 100)));
}

TEST_F(ArlamUntTest, ContentLinesAreDrawnInBlueOneLineHeightApart) {
  const QString longLine = QString(30, QChar(0x6C34));  // 30 x "水", wider than two lines of 184 px
  const QString manyLines = QStringList(20, QStringLiteral("第几行")).join(QStringLiteral("\r\n"));
  // Each row: content, which line slots below the title get ink.
  const struct {
    const char* name;
    QString content;
    const char* bands;
  } kCases[] = {
      {"empty", QString(), ""},
      {"one word", QStringLiteral("提醒"), "X"},
      {"wrapped", longLine, "XXX"},
      {"CR LF", QStringLiteral("第一行\r\n第二行"), "XX"},
      {"LF", QStringLiteral("first\nsecond"), "XX"},
      {"blank line kept", QStringLiteral("甲\r\n\r\n乙"), "X.X"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("标题"), c.content);
    EXPECT_EQ(Untouched(), Child<TAlarmImage>(popup, "Image1")->Picture());
    popup->FinishAnimation();
    const QImage picture = Child<TAlarmImage>(popup, "Image1")->Picture();
    EXPECT_EQ(c.bands, InkBands(picture, Untouched(), popup->LineHeight()));
    EXPECT_EQ("", StrayInk(picture, Untouched()).toStdString());
    delete popup;
  }

  // More lines than fit: the lines that fit whole above the due line and the
  // links, the last of them "…".
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("标题"), manyLines);
  popup->FinishAnimation();
  const int lineSlots = (TAralmFrm::kContentBottom - 30) / popup->LineHeight();
  EXPECT_EQ(std::string(size_t(lineSlots), 'X'),
            InkBands(Child<TAlarmImage>(popup, "Image1")->Picture(), Untouched(), popup->LineHeight()));
  EXPECT_EQ("", StrayInk(Child<TAlarmImage>(popup, "Image1")->Picture(), Untouched()).toStdString());
}

TEST_F(ArlamUntTest, LinesStartAtTheMemosCornerOneFontLineApart) {
  TAralmFrm* popup = TAralmFrm::Open(QString(), QStringLiteral("国\r\n国"));
  popup->FinishAnimation();
  const QImage picture = Child<TAlarmImage>(popup, "Image1")->Picture();
  const QImage untouched = Untouched();
  // Rows with ink, and the leftmost ink column.
  std::vector<bool> inkRow(size_t(picture.height()), false);
  int left = picture.width();
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, y) != untouched.pixel(x, y)) {
        inkRow[size_t(y)] = true;
        left = std::min(left, x);
      }
  // The two identical lines: first ink row, a gap, then the second's first.
  const auto rowsBegin = inkRow.begin();
  const auto first = std::find(rowsBegin, inkRow.end(), true);
  const auto gap = std::find(first, inkRow.end(), false);
  const auto second = std::find(gap, inkRow.end(), true);
  ASSERT_NE(inkRow.end(), second);
  const int firstTop = int(first - rowsBegin), secondTop = int(second - rowsBegin);
  ASSERT_GE(firstTop, 30);
  ASSERT_GT(secondTop, firstTop);
  EXPECT_EQ(QFontMetrics(SongFont(14)).height(), secondTop - firstTop);
  EXPECT_LE(firstTop, 30 + 4);
  EXPECT_GE(left, 9);
  EXPECT_LE(left, 9 + 3);
}

TEST_F(ArlamUntTest, MemoBreaksAtLineBreaksAndWrapsWithinItsWidth) {
  TAralmFrm* popup = TAralmFrm::Open(QString(), QStringLiteral("甲乙\r\n丙\n\r\n丁"));
  EXPECT_EQ(QStringLiteral("甲乙|丙||丁"), popup->MemoLines().join(QLatin1Char('|')));

  Child<QPlainTextEdit>(popup, "Memo1")
      ->setPlainText(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running far away"));
  const QStringList lines = popup->MemoLines();
  ASSERT_GE(lines.size(), 2);
  const QFontMetrics metrics(Child<QPlainTextEdit>(popup, "Memo1")->font());
  for (const QString& line : lines) {
    SCOPED_TRACE(line.toStdString());
    EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), 184);
  }
  // Word wrap keeps words whole.
  EXPECT_EQ(QStringLiteral("The quick brown fox jumps over the lazy dog and keeps running far away"),
            lines.join(QString()));
  for (const QString& line : lines.mid(0, lines.size() - 1)) EXPECT_TRUE(line.endsWith(QLatin1Char(' ')));
}

// A title too long for its line used to be centred and cut at both ends
// ("十五个汉字…长度啊" showed as "五个汉字…长度"): it shows from its first
// character, cut at the end with "…", the whole title in the tooltip.
TEST_F(ArlamUntTest, LongTitleShowsFromItsStartCutAtTheEndWithTheWholeInTheTooltip) {
  const QString title = QStringLiteral("十五个汉字的提醒标题有这么长度啊");
  TAralmFrm* popup = TAralmFrm::Open(title, QString());
  popup->FinishAnimation();
  auto* label = Child<QLabel>(popup, "Label1");
  const QFontMetrics metrics(label->font());
  ASSERT_GT(metrics.horizontalAdvance(title), label->width());
  EXPECT_TRUE(label->text().endsWith(QStringLiteral("…"))) << label->text().toStdString();
  EXPECT_TRUE(title.startsWith(label->text().chopped(1)));
  EXPECT_LE(metrics.horizontalAdvance(label->text()), label->width());
  EXPECT_EQ(title, label->toolTip());
  EXPECT_TRUE(popup->testAttribute(Qt::WA_AlwaysShowToolTips)) << "the popup is never the active window";
  // Ink starts at the label's left edge, not cut off there.
  const QImage shot = label->grab().toImage();
  int first = -1;
  for (int x = 0; x < shot.width() && first < 0; ++x)
    for (int y = 0; y < shot.height(); ++y)
      if (IsInk(shot.pixel(x, y))) first = x;
  EXPECT_GE(first, 0);
  EXPECT_LE(first, 3);

  // A title that fits has no tooltip of its own.
  TAralmFrm* shortOne = TAralmFrm::Open(QStringLiteral("交房租"), QString());
  EXPECT_EQ(QStringLiteral("交房租"), Child<QLabel>(shortOne, "Label1")->text());
  EXPECT_TRUE(Child<QLabel>(shortOne, "Label1")->toolTip().isEmpty());
}

TEST_F(ArlamUntTest, ALongTextEndsInAnEllipsisLineAndTheWheelScrollsIt) {
  QStringList numbered;
  for (int i = 1; i <= 20; ++i) numbered << QStringLiteral("第%1行").arg(i);
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("标题"), numbered.join(QStringLiteral("\r\n")));
  popup->FinishAnimation();
  const int visible = popup->VisibleLines();
  ASSERT_GE(visible, 7);
  ASSERT_LT(visible, 20);
  EXPECT_LE(30 + visible * popup->LineHeight(), TAralmFrm::kContentBottom) << "whole lines only";
  QStringList want = numbered.mid(0, visible - 1);
  want << QStringLiteral("…");
  EXPECT_EQ(want, popup->ShownLines());
  const QImage top = Child<TAlarmImage>(popup, "Image1")->Picture();

  auto wheel = [popup](int delta) {
    QWidget* image = Child<TAlarmImage>(popup, "Image1");
    QWheelEvent event(QPointF(100, 80), image->mapToGlobal(QPointF(100, 80)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(image, &event);
  };
  wheel(-120);
  want = numbered.mid(1, visible - 1);
  want << QStringLiteral("…");
  EXPECT_EQ(want, popup->ShownLines());
  EXPECT_NE(top, Child<TAlarmImage>(popup, "Image1")->Picture()) << "drawn anew";
  EXPECT_EQ("", StrayInk(Child<TAlarmImage>(popup, "Image1")->Picture(), Untouched()).toStdString());
  // To the end: the last lines, no "…"; no further.
  for (int i = 0; i < 30; ++i) wheel(-120);
  EXPECT_EQ(numbered.mid(20 - visible), popup->ShownLines());
  wheel(120 * 40);
  EXPECT_EQ(top, Child<TAlarmImage>(popup, "Image1")->Picture()) << "back at the top";

  // A text that fits shows as it is.
  TAralmFrm* fits = TAralmFrm::Open(QStringLiteral("标题"), numbered.mid(0, visible).join(QStringLiteral("\n")));
  EXPECT_EQ(numbered.mid(0, visible), fits->ShownLines());
}

TEST_F(ArlamUntTest, ShortTitleIsCentred) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("国国"), QString());
  const QImage shot = Child<QLabel>(popup, "Label1")->grab().toImage();
  int first = -1, last = -1;
  for (int x = 0; x < shot.width(); ++x)
    for (int y = 0; y < shot.height(); ++y)
      if (IsInk(shot.pixel(x, y))) {
        if (first < 0) first = x;
        last = x;
      }
  ASSERT_GE(first, 0);
  EXPECT_NEAR(first, 184 - last, 2);
}

TEST_F(ArlamUntTest, LeftButtonOnPictureOrTitleDragsTheWindow) {
  for (const char* name : {"Image1", "Label1"}) {
    SCOPED_TRACE(name);
    TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("拖动"), QString());
    popup->FinishAnimation();
    auto* control = popup->findChild<QWidget*>(QLatin1String(name));
    const QPoint start = popup->pos();
    QTest::mousePress(control, Qt::LeftButton, {}, QPoint(20, 6));
    QTest::mouseMove(control, QPoint(50, 26));
    QTest::mouseRelease(control, Qt::LeftButton, {}, QPoint(50, 26));
    EXPECT_EQ(start + QPoint(30, 20), popup->pos());
    EXPECT_TRUE(popup->isVisible());
    delete popup;
  }
}

TEST_F(ArlamUntTest, RightButtonAndTitleDoubleClickDoNothing) {
  TAralmFrm* popup = TAralmFrm::Open(QStringLiteral("别关"), QStringLiteral("内容"));
  popup->FinishAnimation();
  const QPoint start = popup->pos();

  QTest::mousePress(Child<TAlarmImage>(popup, "Image1"), Qt::RightButton, {}, QPoint(60, 60));
  QTest::mouseMove(Child<TAlarmImage>(popup, "Image1"), QPoint(90, 100));
  QTest::mouseRelease(Child<TAlarmImage>(popup, "Image1"), Qt::RightButton, {}, QPoint(90, 100));
  QTest::mouseDClick(Child<TAlarmImage>(popup, "Image1"), Qt::RightButton, {}, QPoint(60, 60));
  QTest::mouseRelease(Child<TAlarmImage>(popup, "Image1"), Qt::RightButton, {}, QPoint(60, 60));
  QTest::mouseDClick(Child<QLabel>(popup, "Label1"), Qt::LeftButton, {}, QPoint(90, 7));
  QTest::mouseRelease(Child<QLabel>(popup, "Label1"), Qt::LeftButton, {}, QPoint(90, 7));

  EXPECT_TRUE(popup->isVisible());
  EXPECT_FALSE(popup->Animating());
  EXPECT_EQ(start, popup->pos());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(1u, Popups().size());
}

TEST_F(ArlamUntTest, DoubleClickOnPictureCollapsesItAndFreesIt) {
  QPointer<TAralmFrm> popup = TAralmFrm::Open(QStringLiteral("再见"), QString());
  popup->FinishAnimation();
  QTest::mouseDClick(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 120));
  QTest::mouseRelease(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 120));

  ASSERT_TRUE(popup);
  EXPECT_TRUE(popup->isVisible()) << "the closing animation runs first";
  ASSERT_TRUE(popup->Animating());
  popup->findChild<QVariantAnimation*>(QStringLiteral("FAnimation"))->setCurrentTime(250);
  const QRect half = popup->mask().boundingRect();
  EXPECT_GT(half.width(), 60);
  EXPECT_LT(half.width(), 150);
  EXPECT_LE(std::abs(half.center().x() - 101), 1);
  EXPECT_LE(std::abs(half.center().y() - 100), 1);

  popup->FinishAnimation();
  ASSERT_TRUE(popup);
  EXPECT_FALSE(popup->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST_F(ArlamUntTest, DoubleClickWhileOpeningCollapsesFromWhereItIs) {
  QPointer<TAralmFrm> popup = TAralmFrm::Open(QStringLiteral("快"), QStringLiteral("内容"));
  popup->findChild<QVariantAnimation*>(QStringLiteral("FAnimation"))->setCurrentTime(100);
  const int openWidth = popup->mask().boundingRect().width();
  QTest::mouseDClick(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseRelease(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_EQ(openWidth, popup->mask().boundingRect().width());
  popup->FinishAnimation();
  EXPECT_EQ(Untouched(), Child<TAlarmImage>(popup, "Image1")->Picture()) << "an interrupted opening draws no content";
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST_F(ArlamUntTest, CloseFromElsewhereIsNotHeldUp) {
  // The application's quit closes every window and gives up if one refuses.
  QPointer<TAralmFrm> popup = TAralmFrm::Open(QStringLiteral("退出"), QString());
  popup->FinishAnimation();
  EXPECT_TRUE(popup->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST_F(ArlamUntTest, TwoPopupsOwnSeparatePicturesAndCloseApart) {
  TAralmFrm* lower = TAralmFrm::Open(QStringLiteral("一"), QString());
  QPointer<TAralmFrm> upper = TAralmFrm::Open(QStringLiteral("二"), QStringLiteral("只在上面"));
  lower->FinishAnimation();
  upper->FinishAnimation();
  EXPECT_EQ(lower->pos(), upper->pos());
  EXPECT_EQ(Untouched(), Child<TAlarmImage>(lower, "Image1")->Picture());
  EXPECT_EQ("X", InkBands(Child<TAlarmImage>(upper, "Image1")->Picture(), Untouched(), upper->LineHeight()));

  QTest::mouseDClick(Child<TAlarmImage>(upper, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseRelease(Child<TAlarmImage>(upper, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  upper->FinishAnimation();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(upper.isNull());
  EXPECT_TRUE(lower->isVisible());
  EXPECT_EQ(std::vector<TAralmFrm*>{lower}, Popups());
}

TEST_F(ArlamUntTest, OpenerTakesGbkTextsUpToTheirZero) {
  TTempDataDir dir;
  TFixedClock clock(Moment("2003-06-01 10:00:00.005"));
  TSettingsStore settings(dir.Dir().SettingsPath());
  TSnoozeList snoozes(dir.Dir().SnoozesPath());
  TFakeSound sound;
  TFakeMenus menus;
  TFakeNotifier notifier;
  TAlarmPopups opener(clock, settings, snoozes, sound, menus, notifier);
  opener.OpenAlarm(ToGbk(QStringLiteral("交电费")) + QByteArray("\0junk", 5),
                   ToGbk(QStringLiteral("月底前\r\n网上交")) + QByteArray(3, '\0'), Moment("2003-06-01 10:00:00"));
  const std::vector<TAralmFrm*> popups = Popups();
  ASSERT_EQ(1u, popups.size());
  TAralmFrm* popup = popups.front();
  EXPECT_EQ(QStringLiteral("交电费"), Child<QLabel>(popup, "Label1")->text());
  EXPECT_EQ(QStringLiteral("月底前\n网上交"), Child<QPlainTextEdit>(popup, "Memo1")->toPlainText());
  EXPECT_TRUE(popup->isVisible());
  EXPECT_TRUE(popup->Animating());
  popup->FinishAnimation();
  EXPECT_EQ("XX", InkBands(Child<TAlarmImage>(popup, "Image1")->Picture(), Untouched(), popup->LineHeight()));
}

}  // namespace

namespace {

TAralmFrm* OpenWith(TMenuPopper& menus, const QString& due, int snooze = 5) {
  auto* popup = new TAralmFrm(menus);
  popup->SetTexts(QStringLiteral("开会"), QStringLiteral("三楼会议室"), due);
  popup->SetDefaultSnooze(snooze);
  popup->show();
  popup->FinishAnimation();
  return popup;
}

// A left click as a person makes it: press and release over the control.
void Click(QWidget* control, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mouseClick(control, button, {}, control->rect().center());
}

TEST_F(ArlamUntTest, DueLineAndLinksSitBelowTheTextInThePopupsColours) {
  TFakeMenus menus;
  TAralmFrm* popup = OpenWith(menus, QStringLiteral("到期：10:00:00"));
  auto* due = Child<QLabel>(popup, "lblDue");
  EXPECT_EQ(QStringLiteral("到期：10:00:00"), due->text());
  // Below the text, in its column, on the picture, and wide and tall enough
  // for the longest due line.
  EXPECT_GE(due->y(), TAralmFrm::kContentBottom);
  EXPECT_EQ(Child<QPlainTextEdit>(popup, "Memo1")->x(), due->x());
  EXPECT_TRUE(popup->rect().contains(due->geometry()));
  const QFontMetrics dueMetrics(due->font());
  EXPECT_GE(due->width(), dueMetrics.horizontalAdvance(QStringLiteral("到期：2003-05-31 23:59:59")));
  EXPECT_GE(due->height(), dueMetrics.height());
  EXPECT_EQ(QStringLiteral("宋体"), due->font().family());
  EXPECT_EQ(QColor(Qt::black), due->palette().color(QPalette::WindowText));
  EXPECT_FALSE(due->autoFillBackground());

  // Each row: link, text, underlined.
  const struct {
    const char* name;
    const char* text;
    bool underlined;
  } kLinks[] = {{"lnkSnooze", "稍后提醒", true}, {"lnkSnoozeMenu", "▼", false}, {"lnkDismiss", "知道了", true}};
  QRect row;
  for (const auto& l : kLinks) {
    SCOPED_TRACE(l.name);
    auto* link = Child<QLabel>(popup, l.name);
    EXPECT_EQ(QString::fromUtf8(l.text), link->text());
    EXPECT_EQ(l.underlined, link->font().underline());
    EXPECT_EQ(QColor(Qt::blue), link->palette().color(QPalette::WindowText));
    EXPECT_EQ(Qt::PointingHandCursor, link->cursor().shape());
    EXPECT_EQ(Qt::NoFocus, link->focusPolicy());
    EXPECT_TRUE(link->isVisible());
    EXPECT_GT(link->y(), due->geometry().bottom()) << "below the due line";
    EXPECT_LE(link->geometry().bottom(), 200) << "within the picture";
    EXPECT_FALSE(row.intersects(link->geometry())) << "links do not overlap";
    // Wide enough for the whole text.
    EXPECT_GE(link->width(), QFontMetrics(link->font()).horizontalAdvance(link->text()));
    row |= link->geometry();
  }
  EXPECT_EQ(QStringLiteral("5 分钟后再提醒（右击可选时间）"), Child<QLabel>(popup, "lnkSnooze")->toolTip());
  EXPECT_EQ(QSize(203, 201), popup->size()) << "the picture keeps its size";
}

TEST_F(ArlamUntTest, SnoozeLinkPutsTheAlarmOffByTheDefaultAndCloses) {
  TFakeMenus menus;
  QPointer<TAralmFrm> popup = OpenWith(menus, QStringLiteral("到期：10:00:00"), 10);
  QSignalSpy snoozed(popup.data(), &TAralmFrm::Snoozed);
  QSignalSpy dismissed(popup.data(), &TAralmFrm::Dismissed);
  QSignalSpy closing(popup.data(), &TAralmFrm::Closing);
  Click(Child<QLabel>(popup, "lnkSnooze"));
  ASSERT_EQ(1, snoozed.count());
  EXPECT_EQ(10, snoozed.at(0).at(0).toInt());
  EXPECT_EQ(0, dismissed.count());
  EXPECT_EQ(1, closing.count());
  EXPECT_TRUE(menus.Opened.empty());
  EXPECT_TRUE(popup->Animating()) << "it collapses as on a double click";
  // A second click while it collapses puts nothing off twice.
  Click(Child<QLabel>(popup, "lnkSnooze"));
  EXPECT_EQ(1, snoozed.count());
  popup->FinishAnimation();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST_F(ArlamUntTest, DismissLinkClosesWithoutASnooze) {
  TFakeMenus menus;
  QPointer<TAralmFrm> popup = OpenWith(menus, QString());
  QSignalSpy snoozed(popup.data(), &TAralmFrm::Snoozed);
  QSignalSpy dismissed(popup.data(), &TAralmFrm::Dismissed);
  QSignalSpy closing(popup.data(), &TAralmFrm::Closing);
  // Other buttons do nothing.
  Click(Child<QLabel>(popup, "lnkDismiss"), Qt::RightButton);
  Click(Child<QLabel>(popup, "lnkDismiss"), Qt::MiddleButton);
  EXPECT_EQ(0, closing.count());
  Click(Child<QLabel>(popup, "lnkDismiss"));
  EXPECT_EQ(0, snoozed.count());
  EXPECT_EQ(1, dismissed.count());
  EXPECT_EQ(1, closing.count());
  popup->FinishAnimation();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(popup.isNull());
}

TEST_F(ArlamUntTest, SnoozeMenuOffersFourTimesOnTheArrowOrARightClick) {
  TFakeMenus menus;
  // Each row: how the menu is opened, the item chosen (0: dismissed), minutes.
  const struct {
    const char* link;
    Qt::MouseButton button;
    int choice;
  } kCases[] = {
      {"lnkSnoozeMenu", Qt::LeftButton, 10}, {"lnkSnoozeMenu", Qt::LeftButton, 60}, {"lnkSnooze", Qt::RightButton, 30},
      {"lnkSnooze", Qt::RightButton, 5},     {"lnkSnoozeMenu", Qt::LeftButton, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.link) + " " + std::to_string(c.choice));
    menus.Opened.clear();
    QPointer<TAralmFrm> popup = OpenWith(menus, QString(), 30);
    auto* menu = Child<QMenu>(popup, "SnoozeMenu");
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    EXPECT_EQ(QStringList({"5 分钟后", "10 分钟后", "30 分钟后", "1 小时后"}), texts);
    menus.Choice = c.choice ? popup->findChild<QAction*>(QStringLiteral("mnuSnooze%1").arg(c.choice)) : nullptr;
    QSignalSpy snoozed(popup.data(), &TAralmFrm::Snoozed);
    Click(Child<QLabel>(popup, c.link), c.button);
    ASSERT_EQ(1u, menus.Opened.size());
    EXPECT_EQ(menu, menus.Opened[0].Menu);
    auto* snoozeLink = Child<QLabel>(popup, "lnkSnooze");
    EXPECT_EQ(snoozeLink->mapToGlobal(QPoint(0, snoozeLink->height())), menus.Opened[0].At) << "below the link";
    // The default time is marked.
    for (QAction* a : menu->actions()) EXPECT_EQ(a->data().toInt() == 30, a->font().bold()) << a->text().toStdString();
    if (c.choice) {
      ASSERT_EQ(1, snoozed.count());
      EXPECT_EQ(c.choice, snoozed.at(0).at(0).toInt());
      EXPECT_TRUE(popup->Animating());
    } else {
      EXPECT_EQ(0, snoozed.count());
      EXPECT_FALSE(popup->Animating());
      EXPECT_TRUE(popup->isVisible());
    }
    delete popup;
  }
}

TEST_F(ArlamUntTest, OpensWithoutTakingTheKeyboardAndKeysDoNothingToIt) {
  TFakeMenus menus;
  QPointer<TAralmFrm> popup = OpenWith(menus, QStringLiteral("到期：10:00:00"));
  // Whatever the window system answers to the show arrives as events.
  QCoreApplication::processEvents();
  // What keeps a window manager from handing it the keyboard when it
  // appears. (The offscreen platform activates every window it shows, so
  // that part is seen on a real desktop only.)
  EXPECT_TRUE(popup->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(popup->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  // Nothing in it can hold the keyboard.
  EXPECT_EQ(Qt::NoFocus, popup->focusPolicy());
  for (QWidget* child : popup->findChildren<QWidget*>()) {
    if (child->isVisible()) {
      EXPECT_EQ(Qt::NoFocus, child->focusPolicy()) << child->objectName().toStdString();
    }
  }
  EXPECT_FALSE(QApplication::focusWidget() && popup->isAncestorOf(QApplication::focusWidget()));

  // Keys that reach it all the same change nothing.
  QSignalSpy closing(popup.data(), &TAralmFrm::Closing);
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Escape, Qt::Key_Delete}) {
    QTest::keyClick(popup.data(), key);
    for (const char* link : {"lnkSnooze", "lnkSnoozeMenu", "lnkDismiss"})
      QTest::keyClick(Child<QLabel>(popup, link), key);
  }
  EXPECT_EQ(0, closing.count());
  EXPECT_TRUE(menus.Opened.empty());
  EXPECT_TRUE(popup->isVisible());
  EXPECT_FALSE(popup->Animating());

  // A click gives it the keyboard.
  QTest::mousePress(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseRelease(Child<TAlarmImage>(popup, "Image1"), Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_FALSE(popup->windowHandle()->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
  EXPECT_TRUE(popup->isVisible()) << "the window is not re-created";
  EXPECT_EQ(popup.data(), QApplication::activeWindow());
  delete popup;
}

TEST_F(ArlamUntTest, AGivenPlaceIsKeptInsteadOfTheCentre) {
  TFakeMenus menus;
  auto* popup = new TAralmFrm(menus);
  popup->SetPlace(QPoint(326, 327));
  popup->show();
  EXPECT_EQ(QPoint(326, 327), popup->pos());
}

}  // namespace
