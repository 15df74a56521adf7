// SPDX-License-Identifier: GPL-3.0-or-later
// The about box as a person sees it, its address link, and the program's
// pictures.
#include "ui/AboutUnt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "testutil.h"
#include "uitest.h"

// gtest prints Qt values through these when a check fails.
void PrintTo(const QUrl& url, std::ostream* out) {
  *out << url.toEncoded().toStdString();
}
void PrintTo(const QSize& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}
void PrintTo(const QSizeF& size, std::ostream* out) {
  *out << size.width() << 'x' << size.height();
}

namespace {

// An address of the tests' own: the build's may be empty (see below).
const QString kAddress = QStringLiteral("koravel-author@mail.test");

QString Rect(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Rgb(const QColor& c) {
  return QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A control of the box, found by its name as a test finds it.
template <typename T>
T* Child(const TAboutFrm& box, const char* name) {
  T* child = box.findChild<T*>(QLatin1String(name));
  if (!child) ADD_FAILURE() << "no control " << name;
  return child;
}

QString Label4Color(const TAboutFrm& box) {
  return Rgb(Child<QLabel>(box, "Label4")->palette().color(QPalette::WindowText));
}

// Every mail link the box asks for, instead of a real mail program.
class AboutUntTest : public ::testing::Test {
 protected:
  // Shown, as the mouse and the keyboard need it.
  std::unique_ptr<TAboutFrm> ShownBox() {
    auto box = std::make_unique<TAboutFrm>(nullptr, Links, kAddress);
    box->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    return box;
  }

  TFakeLinks Links;
  std::vector<QUrl>& Opened = Links.Opened;
};

TEST_F(AboutUntTest, ShowsItsTextsInTheirPlaces) {
  TAboutFrm box(nullptr, Links, kAddress);
  // Each row: control, text, left/top (width x height only where fixed).
  const struct {
    const char* name;
    QString text;
    QPoint place;
  } kLabels[] = {
      {"Label1", QStringLiteral("Koravel"), {168, 24}},
      {"Label3", QStringLiteral("版本：1.20"), {168, 48}},
      {"Label2", QStringLiteral("如果您也经常忘事儿的话，那么也献给您。别让媳妇们成天唠叨。烦啊......"), {168, 80}},
      {"Label4", QStringLiteral("作者Email:") + kAddress, {8, 160}},
  };
  for (const auto& c : kLabels) {
    SCOPED_TRACE(c.name);
    auto* label = box.findChild<QLabel*>(c.name);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(c.text, label->text());
    EXPECT_EQ(c.place, label->pos());
    // Sized to the text: nothing cut off.
    if (label->wordWrap())
      EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    else
      EXPECT_EQ(label->sizeHint(), label->size());
  }
  EXPECT_EQ(QStringLiteral("确定"), Child<QPushButton>(box, "BitBtn1")->text());
  EXPECT_EQ(QStringLiteral("关于"), box.windowTitle());
}

TEST_F(AboutUntTest, TheBuildsAddressIsTheDefault) {
  EXPECT_EQ(QString::fromUtf8(KORAVEL_CONTACT_EMAIL), TAboutFrm::ContactEmail());
  TAboutFrm box(nullptr, Links);
  const QString shown = Child<QLabel>(box, "Label4")->text();
  if (TAboutFrm::ContactEmail().isEmpty())
    EXPECT_FALSE(shown.contains(QLatin1Char('@'))) << shown.toStdString();
  else
    EXPECT_TRUE(shown.endsWith(TAboutFrm::ContactEmail())) << shown.toStdString();
}

// A build without a contact address used to ship an example address as the link.
TEST_F(AboutUntTest, WithoutAnAddressTheLineNamesTheDevelopersAndLinksNowhere) {
  std::unique_ptr<TAboutFrm> box = std::make_unique<TAboutFrm>(nullptr, Links, QString());
  box->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
  auto* label = Child<QLabel>(*box, "Label4");
  EXPECT_EQ(QStringLiteral("作者：Koravel 开发者"), label->text());
  EXPECT_EQ(QPoint(8, 160), label->pos());
  EXPECT_EQ(label->sizeHint(), label->size());
  EXPECT_NE(Qt::PointingHandCursor, label->cursor().shape());
  const QString before = Label4Color(*box);
  QTest::mouseMove(label, label->rect().center());
  EXPECT_EQ(before, Label4Color(*box)) << "no link colour under the mouse";
  QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
  EXPECT_TRUE(Opened.empty());
  EXPECT_TRUE(box->isVisible()) << "a click on the line does not close the box";
}

TEST_F(AboutUntTest, ControlsSitWhereTheFormPutsThem) {
  TAboutFrm box(nullptr, Links, kAddress);
  const struct {
    const char* name;
    const char* geometry;
  } kControls[] = {
      {"Image1", "8,16 150x112"},
      {"Bevel1", "8,144 290x2"},
      {"BitBtn1", "224,153 65x25"},
  };
  for (const auto& c : kControls) {
    SCOPED_TRACE(c.name);
    auto* control = box.findChild<QWidget*>(c.name);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(c.geometry, Rect(control->geometry()));
  }
  // The client area, inside the painted frame, holds the controls.
  QWidget* client = Child<QLabel>(box, "Label1")->parentWidget();
  EXPECT_EQ(QSize(305, 186), client->size());
  for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(client->rect().contains(control->geometry()));
  }
  // The dedication wraps within its 108 pixels.
  EXPECT_EQ(108, Child<QLabel>(box, "Label2")->width());
  EXPECT_TRUE(Child<QLabel>(box, "Label2")->wordWrap());
  EXPECT_GE(Child<QLabel>(box, "Label2")->height(), 2 * Child<QLabel>(box, "Label2")->fontMetrics().height());
  // The address ends before the OK button begins.
  EXPECT_LE(Child<QLabel>(box, "Label4")->geometry().right(), Child<QPushButton>(box, "BitBtn1")->geometry().left());
  EXPECT_EQ(QFrame::HLine, Child<QFrame>(box, "Bevel1")->frameShape());
  EXPECT_EQ(QFrame::Raised, Child<QFrame>(box, "Bevel1")->frameShadow());
}

TEST_F(AboutUntTest, LooksLikeAFramelessModalDialog) {
  TAboutFrm box(nullptr, Links, kAddress);
  EXPECT_TRUE(box.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(Qt::Dialog, box.windowType());
  EXPECT_TRUE(box.isModal());
  EXPECT_EQ(box.minimumSize(), box.maximumSize());
  EXPECT_EQ(QStringLiteral("宋体"), box.font().family());
  EXPECT_EQ(12, box.font().pixelSize());
  EXPECT_EQ(QStringLiteral("宋体"), Child<QLabel>(box, "Label1")->font().family());
  EXPECT_EQ(14, Child<QLabel>(box, "Label1")->font().pixelSize());
  EXPECT_TRUE(Child<QLabel>(box, "Label1")->font().bold());
  EXPECT_EQ(Rgb(QApplication::palette("QMenu").color(QPalette::Window)), Rgb(box.palette().color(QPalette::Window)));
  EXPECT_EQ(Qt::PointingHandCursor, Child<QLabel>(box, "Label4")->cursor().shape());
  const QPoint screenCentre = box.screen()->availableGeometry().center();
  EXPECT_LE((box.geometry().center() - screenCentre).manhattanLength(), 1);
}

TEST_F(AboutUntTest, PaintsARaisedDoubleFrameAroundTheClient) {
  TAboutFrm box(nullptr, Links, kAddress);
  const QImage shot = box.grab().toImage();
  const QPalette& pal = box.palette();
  const int r = shot.width() - 1, b = shot.height() - 1;
  // Each row: pixel, colour; lit on the top left, shaded on the bottom
  // right, once for each of the two bevels.
  const struct {
    QPoint at;
    QColor want;
  } kPixels[] = {
      {{0, 0}, pal.light().color()},        {{r, b}, pal.shadow().color()}, {{1, 1}, pal.midlight().color()},
      {{r - 1, b - 1}, pal.dark().color()}, {{2, 2}, pal.light().color()},  {{r - 2, b - 2}, pal.shadow().color()},
  };
  for (const auto& c : kPixels) {
    SCOPED_TRACE(c.at.x());
    EXPECT_EQ(Rgb(c.want), Rgb(shot.pixelColor(c.at)));
  }
  EXPECT_EQ(QSize(305 + 8, 186 + 8), shot.size() / shot.devicePixelRatio());
}

TEST_F(AboutUntTest, AddressTurnsBlueUnderTheMouseAndBlackOverTheBareWindow) {
  auto box = ShownBox();
  QWidget* client = Child<QLabel>(*box, "Label1")->parentWidget();
  EXPECT_EQ(Rgb(box->palette().color(QPalette::WindowText)), Label4Color(*box));

  // Each step: where the mouse goes, the address's colour after it.
  const struct {
    const char* where;
    QWidget* widget;
    QPoint at;
    const char* want;
  } kSteps[] = {
      {"onto the address", Child<QLabel>(*box, "Label4"), {5, 5}, "0,0,255"},
      {"on to the picture", Child<QLabel>(*box, "Image1"), {5, 5}, "0,0,255"},
      {"on to the button", Child<QPushButton>(*box, "BitBtn1"), {5, 5}, "0,0,255"},
      {"bare window", client, {300, 5}, "0,0,0"},
      {"back onto the address", Child<QLabel>(*box, "Label4"), {20, 5}, "0,0,255"},
      {"the frame", box.get(), {1, 100}, "0,0,0"},
  };
  for (const auto& s : kSteps) {
    SCOPED_TRACE(s.where);
    // The point lies on that widget and on nothing above it.
    QWidget* under = box->childAt(s.widget->mapTo(box.get(), s.at));
    ASSERT_EQ(s.widget, under ? under : box.get());
    QTest::mouseMove(s.widget, s.at);
    EXPECT_EQ(s.want, Label4Color(*box));
  }
}

TEST_F(AboutUntTest, ClickOnTheAddressWritesMailAndKeepsTheBoxOpen) {
  auto box = ShownBox();
  QTest::mouseClick(Child<QLabel>(*box, "Label4"), Qt::LeftButton, {}, QPoint(10, 5));
  ASSERT_EQ(1u, Opened.size());
  EXPECT_EQ(TAboutFrm::MailLink(kAddress), Opened[0]);
  EXPECT_EQ("mailto:" + QUrl::toPercentEncoding(kAddress, "@"), Opened[0].toEncoded());
  EXPECT_TRUE(box->isVisible());

  // A press on the address released outside it is no click.
  QTest::mousePress(Child<QLabel>(*box, "Label4"), Qt::LeftButton, {}, QPoint(10, 5));
  QTest::mouseRelease(Child<QLabel>(*box, "Label4"), Qt::LeftButton, {},
                      QPoint(10, Child<QLabel>(*box, "Label4")->height() + 30));
  // Nor is a click on the bare window.
  QTest::mouseClick(Child<QLabel>(*box, "Label1")->parentWidget(), Qt::LeftButton, {}, QPoint(300, 5));
  EXPECT_EQ(1u, Opened.size());
  EXPECT_TRUE(box->isVisible());
}

// The address used to run into the "确定" button.
TEST_F(AboutUntTest, TheAddressKeepsClearOfTheOkButton) {
  const QString kLong = QStringLiteral("someone.with.a.rather.long.name@mail.example-university.edu.cn");
  const QString kHuge = QString(90, QLatin1Char('x')) + QStringLiteral("@example.org");
  for (const QString& address : {kAddress, kLong, kHuge}) {
    SCOPED_TRACE(address.toStdString());
    TFakeLinks links;
    TAboutFrm box(nullptr, links, address);
    box.show();
    auto* label = Child<QLabel>(box, "Label4");
    const QRect button = Child<QPushButton>(box, "BitBtn1")->geometry();
    // The label's text fits the label, and the label ends well before the button.
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
    EXPECT_LE(label->geometry().right() + 8, button.left());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("作者Email:")));
    EXPECT_GE(label->font().pixelSize(), 9);
    // Whatever is shown, the whole address is its tip and its link.
    if (label->text() != QStringLiteral("作者Email:") + address) {
      EXPECT_TRUE(label->text().contains(QChar(0x2026)));
      EXPECT_EQ(address, label->toolTip());
    }
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(10, 5));
    ASSERT_EQ(1u, links.Opened.size());
    EXPECT_EQ(TAboutFrm::MailLink(address), links.Opened[0]);
  }
}

TEST_F(AboutUntTest, MailLinkEncodesTheAddress) {
  // Each row: address, the link as sent to the desktop.
  const struct {
    QString address;
    const char* want;
  } kCases[] = {
      {QStringLiteral("koravel-author@example.org"), "mailto:koravel-author@example.org"},
      {QStringLiteral("li lei+notes@example.org"), "mailto:li%20lei%2Bnotes@example.org"},
      // A "?" or "&" must not start mail headers of its own.
      {QStringLiteral("a?cc=b@example.org&subject=x"), "mailto:a%3Fcc%3Db@example.org%26subject%3Dx"},
      {QStringLiteral("张三@例子.中国"), "mailto:%E5%BC%A0%E4%B8%89@%E4%BE%8B%E5%AD%90.%E4%B8%AD%E5%9B%BD"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address.toStdString());
    const QUrl link = TAboutFrm::MailLink(c.address);
    EXPECT_TRUE(link.isValid());
    EXPECT_EQ(QByteArray(c.want), link.toEncoded());
    EXPECT_EQ(QStringLiteral("mailto"), link.scheme());
    EXPECT_EQ(c.address, link.path(QUrl::FullyDecoded));
    EXPECT_FALSE(link.hasQuery());
  }
}

TEST_F(AboutUntTest, EnterOrTheOkButtonClosesTheBox) {
  // Each row: how the box is closed.
  const struct {
    const char* how;
    std::function<void(TAboutFrm&)> close;
  } kClosers[] = {
      {"Enter", [](TAboutFrm& box) { QTest::keyClick(&box, Qt::Key_Return); }},
      {"Enter on the focused button",
       [](TAboutFrm& box) {
         QWidget* focus =
             QApplication::focusWidget() ? QApplication::focusWidget() : Child<QPushButton>(box, "BitBtn1");
         QTest::keyClick(focus, Qt::Key_Return);
       }},
      {"OK button", [](TAboutFrm& box) { QTest::mouseClick(Child<QPushButton>(box, "BitBtn1"), Qt::LeftButton); }},
  };
  for (const auto& c : kClosers) {
    SCOPED_TRACE(c.how);
    TAboutFrm box(nullptr, Links, kAddress);
    EXPECT_TRUE(Child<QPushButton>(box, "BitBtn1")->isDefault());
    bool closedByHand = false;
    QTimer::singleShot(0, &box, [&] {
      c.close(box);
      // Still open after the key or click: end the loop so the test goes on.
      if (box.isVisible()) {
        closedByHand = true;
        box.done(-1);
      }
    });
    EXPECT_EQ(QDialog::Accepted, box.exec());
    EXPECT_FALSE(closedByHand);
    EXPECT_FALSE(box.isVisible());
    EXPECT_TRUE(Opened.empty());
  }
}

TEST_F(AboutUntTest, ShowsTheAboutPictureAndAnOkPicture) {
  TAboutFrm box(nullptr, Links, kAddress);
  const QPixmap picture = Child<QLabel>(box, "Image1")->pixmap();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(QSizeF(150, 112), picture.deviceIndependentSize());
  EXPECT_FALSE(Child<QPushButton>(box, "BitBtn1")->icon().isNull());
}

// The program's pictures, as the forms load them.
const char* const kPictures[] = {
    ":/icons/add.svg",  ":/icons/edit.svg", ":/icons/delete.svg", ":/icons/about.svg",
    ":/icons/item.svg", ":/icons/exit.svg", ":/icons/app.svg",    ":/about/about.svg",
};

// Share of pixels that are not transparent.
double Covered(const QImage& image) {
  int opaque = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) opaque += qAlpha(image.pixel(x, y)) > 0;
  return double(opaque) / (image.width() * image.height());
}

TEST(ProgramPictures, EachDrawsAt16AndOnHighDensityScreens) {
  for (const char* path : kPictures) {
    SCOPED_TRACE(path);
    const QString name = QString::fromLatin1(path);
    EXPECT_TRUE(QSvgRenderer(name).isValid());
    const QIcon icon(name);
    // Each row: size asked for, device pixel ratio, device pixels expected.
    const struct {
      int size;
      qreal ratio;
      int pixels;
    } kSizes[] = {{16, 1.0, 16}, {32, 1.0, 32}, {16, 2.0, 32}};
    for (const auto& s : kSizes) {
      SCOPED_TRACE(s.pixels);
      const QPixmap pixmap = icon.pixmap(QSize(s.size, s.size), s.ratio);
      ASSERT_FALSE(pixmap.isNull());
      EXPECT_EQ(s.pixels, qMax(pixmap.width(), pixmap.height()));
      // A picture that failed to draw comes out empty.
      EXPECT_GT(Covered(pixmap.toImage()), 0.2);
    }
  }
}

// The application icon used to reach past its own frame: a bell was cut off
// wherever it was drawn large.
TEST(ProgramPictures, EachDrawsWithinItsOwnFrame) {
  for (const char* path : kPictures) {
    SCOPED_TRACE(path);
    QSvgRenderer renderer(QString::fromLatin1(path));
    const QRectF frame = renderer.viewBoxF();
    // Drawn ten times its size with a quarter of its size around it, on
    // which nothing may land.
    const QRectF around =
        frame.adjusted(-frame.width() / 4, -frame.height() / 4, frame.width() / 4, frame.height() / 4);
    constexpr int kScale = 10;
    QImage image((around.size() * kScale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    renderer.setViewBox(around);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // A tenth of a unit's smoothing at the frame's very edge is no drawing past it.
    const QRect inside =
        QRect(((frame.topLeft() - around.topLeft()) * kScale).toPoint(), (frame.size() * kScale).toSize())
            .adjusted(-1, -1, 1, 1);
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (!inside.contains(x, y) && qAlpha(image.pixel(x, y)) > 0) ++outside;
    EXPECT_EQ(0, outside) << "pixels drawn outside the frame";
  }
}

TEST(ProgramPictures, AboutPictureIs150By112) {
  QSvgRenderer renderer(QStringLiteral(":/about/about.svg"));
  EXPECT_EQ(QSize(150, 112), renderer.defaultSize());
  const QPixmap pixmap = QIcon(QStringLiteral(":/about/about.svg")).pixmap(QSize(150, 112));
  EXPECT_EQ(QSize(150, 112), pixmap.size());
}

TEST(ProgramPictures, IconsAreDrawnOnASixteenUnitGrid) {
  for (const char* path : kPictures) {
    if (QByteArray(path).startsWith(":/about/")) continue;
    SCOPED_TRACE(path);
    EXPECT_EQ(QSize(16, 16), QSvgRenderer(QString::fromLatin1(path)).defaultSize());
  }
}

}  // namespace
