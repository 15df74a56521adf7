// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutUnt.h"

#include <qdrawutil.h>

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include "ui/application.h"
#include "version.h"

#ifndef KORAVEL_CONTACT_EMAIL
#error "KORAVEL_CONTACT_EMAIL (the author's address, or empty) comes from the build settings"
#endif

namespace {
// Two 2-pixel raised bevels, the double frame of a dialog without a title bar.
constexpr int kBevel = 2;
constexpr int kFrame = 2 * kBevel;
constexpr int kClientWidth = 305;
constexpr int kClientHeight = 186;

// What keeps the address clear of the OK button, and how small it may get.
constexpr int kAddressGap = 8;
constexpr int kSmallestAddressPixels = 9;

void SetTextColor(QLabel* label, const QColor& color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, color);
  label->setPalette(pal);
}
}  // namespace

QString TAboutFrm::ContactEmail() {
  return QString::fromUtf8(KORAVEL_CONTACT_EMAIL);
}

TAboutFrm::TAboutFrm(QWidget* owner, TLinkOpener& links, const QString& address)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), FLinks(links), FAddress(address) {
  setObjectName(QStringLiteral("AboutFrm"));
  setWindowTitle(tr("关于"));
  setModal(true);
  setFixedSize(kClientWidth + 2 * kFrame, kClientHeight + 2 * kFrame);
  setFont(SongFont(12));
  // The menu colour: the Window role of the menu palette, which menus fill
  // their background with. Text keeps the window-text colour.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QApplication::palette("QMenu").color(QPalette::Window));
  setPalette(pal);
  setAutoFillBackground(true);
  setMouseTracking(true);

  FClient = new QWidget(this);
  FClient->setObjectName(QStringLiteral("Client"));
  FClient->setGeometry(kFrame, kFrame, kClientWidth, kClientHeight);
  FClient->setMouseTracking(true);
  FClient->installEventFilter(this);

  Image1 = new QLabel(FClient);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(8, 16, 150, 112);
  Image1->setPixmap(QIcon(QStringLiteral(":/about/about.svg")).pixmap(QSize(150, 112), devicePixelRatio()));

  Bevel1 = new QFrame(FClient);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Raised);
  Bevel1->setGeometry(8, 144, 290, 2);

  Label1 = new QLabel(QStringLiteral("Koravel"), FClient);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFont(SongFont(14, true));
  Label1->move(168, 24);
  Label1->adjustSize();

  Label2 = new QLabel(tr("如果您也经常忘事儿的话，那么也献给您。别让媳妇们成天唠叨。烦啊......"), FClient);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Label2->setGeometry(168, 80, 108, Label2->heightForWidth(108));

  Label3 = new QLabel(tr("版本：") + QStringLiteral(KORAVEL_VERSION), FClient);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(168, 48);
  Label3->adjustSize();

  Label4 = new QLabel(FClient);
  Label4->setObjectName(QStringLiteral("Label4"));
  Label4->setTextFormat(Qt::PlainText);
  // Without an address the line is plain text, not a link.
  if (!FAddress.isEmpty()) {
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->setMouseTracking(true);
    Label4->installEventFilter(this);
  }
  Label4->move(8, 160);

  BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton, nullptr, this), tr("确定"), FClient);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  BitBtn1->setGeometry(224, 153, 65, 25);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
  FitAddress();

  const QRect area = screen()->availableGeometry();
  move(area.center() - rect().center());
}

QUrl TAboutFrm::MailLink(const QString& address) {
  return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(address, "@"), QUrl::StrictMode);
}

void TAboutFrm::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), false);
  qDrawWinPanel(&painter, rect().adjusted(kBevel, kBevel, -kBevel, -kBevel), palette(), false);
}

void TAboutFrm::mouseMoveEvent(QMouseEvent* event) {
  FormMouseMove();
  QDialog::mouseMoveEvent(event);
}

bool TAboutFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Label4) {
    switch (event->type()) {
      case QEvent::MouseMove:
        Label4MouseMove();
        // Handled here, so the move does not travel on to the bare window
        // beneath and turn the address black again.
        event->accept();
        return true;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) FLabel4Pressed = true;
        event->accept();
        return true;
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const bool click =
            FLabel4Pressed && mouse->button() == Qt::LeftButton && Label4->rect().contains(mouse->position().toPoint());
        FLabel4Pressed = false;
        if (click) Label4Click();
        event->accept();
        return true;
      }
      default:
        break;
    }
  } else if (watched == FClient && event->type() == QEvent::MouseMove) {
    FormMouseMove();
  }
  return QDialog::eventFilter(watched, event);
}

void TAboutFrm::Label4MouseMove() {
  SetTextColor(Label4, LinkColor(palette()));
}

void TAboutFrm::FormMouseMove() {
  // Black as designed; the text colour where black would not show.
  SetTextColor(Label4, IsDarkPalette(palette()) ? palette().color(QPalette::WindowText) : QColor(0, 0, 0));
}

void TAboutFrm::Label4Click() {
  FLinks.Open(MailLink(FAddress));
}

// The address keeps clear of the OK button beside it: drawn smaller, down to
// kSmallestAddressPixels, when it would reach the button, and beyond that
// shortened in the middle, the whole address then its tip. The link is
// always the whole address.
void TAboutFrm::FitAddress() {
  if (FAddress.isEmpty()) {
    Label4->setText(tr("作者：Koravel 开发者"));
    Label4->adjustSize();
    return;
  }
  const QString prefix = tr("作者Email:");
  const int room = BitBtn1->x() - kAddressGap - Label4->x();
  QFont font = Label4->font();
  QString shown = prefix + FAddress;
  for (int pixels = font.pixelSize(); pixels >= kSmallestAddressPixels; --pixels) {
    font.setPixelSize(pixels);
    if (QFontMetrics(font).horizontalAdvance(shown) <= room) break;
  }
  const QFontMetrics metrics(font);
  if (metrics.horizontalAdvance(shown) > room) {
    shown = prefix + metrics.elidedText(FAddress, Qt::ElideMiddle, room - metrics.horizontalAdvance(prefix));
    Label4->setToolTip(FAddress);
  }
  Label4->setFont(font);
  Label4->setText(shown);
  Label4->adjustSize();
}
