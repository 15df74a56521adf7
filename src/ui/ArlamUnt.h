// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The alarm popup (unit ArlamUnt, class TAralmFrm: both spellings are the
// old program's own and are kept so its names still find their way here).
//
// A borderless, always-on-top picture window without owner
// that opens from its centre, shows a reminder's title and draws its text onto
// its own copy of the picture, follows the mouse when dragged and collapses
// and frees itself on a double click. Opening returns at once; the popup
// animates by itself on the event loop.
//
// Below the text it shows when the alarm was due and two links: "稍后提醒"
// (a click puts the alarm off by the default time, a right click or the
// arrow beside it offers other times) and "知道了". It opens without taking
// the keyboard from the window the person is typing in, and takes it only
// when clicked; no key does anything to it.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QVariantAnimation;
class TMenuPopper;

// The popup's picture control: paints its picture with the pixels of the
// transparent colour (the lower-left pixel's) letting the window colour show.
class TAlarmImage : public QWidget {
  Q_OBJECT

 public:
  explicit TAlarmImage(QWidget* parent);
  const QImage& Picture() const { return FPicture; }
  void SetPicture(const QImage& picture);
  QColor TransparentColor() const;
  // The picture without its transparent pixels: the note's own shape.
  QRegion Shape() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage FPicture;
  QPixmap FShown;  // the picture with its transparent pixels masked out
};

class TAralmFrm : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kAnimationMs = 500;

  // The snooze times the menu offers, in minutes.
  static constexpr int kSnoozeChoices[] = {5, 10, 30, 60};
  // The lower edge of the content: the due line and the links lie below it.
  static constexpr int kContentBottom = 154;

  // A popup with no owner; it deletes itself once closed. Its snooze menu
  // opens through menus.
  explicit TAralmFrm(TMenuPopper& menus);
  TAralmFrm();

  // Creates, fills and shows a popup at the centre of the screen; it lives
  // on by itself.
  static TAralmFrm* Open(const QString& title, const QString& content);

  // Before it is shown: the texts, the due line ("到期：..."), the minutes a
  // click on "稍后提醒" puts it off by, and where it opens (else centred).
  void SetTexts(const QString& title, const QString& content, const QString& due);
  void SetDefaultSnooze(int minutes);
  void SetPlace(const QPoint& place);

  // The lines Memo1 breaks its text into: at its line breaks, then wrapped to
  // its width in its font.
  QStringList MemoLines() const;
  // Height of one drawn content line.
  int LineHeight() const;
  // How many content lines fit above the due line.
  int VisibleLines() const;
  // The lines drawn now: from the first line scrolled to, the last of them
  // "…" while more lie below.
  QStringList ShownLines() const;
  // One notch of the wheel scrolls the content by a line.
  void ScrollContent(int lines);

  bool Animating() const;
  // Jumps a running opening or closing animation to its end, with everything
  // that follows it (the content drawn, or the close).
  void FinishAnimation();

  // Handlers of the links, public so that tests drive them as clicks would.
  void lnkSnoozeClick();
  void lnkSnoozeMenuClick();
  void lnkDismissClick();

 signals:
  // The person put the alarm off by minutes; the popup is closing.
  void Snoozed(int minutes);
  // The person clicked "知道了"; the popup is closing.
  void Dismissed();
  // The popup began to close, whichever way: its alarm is over.
  void Closing();
  // The popup is open and drawn in full, its opening over: told once, after
  // that paint is handed to the window system.
  void Drawn();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  TAlarmImage* Image1;
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  QLabel* lblDue;  // the due line
  QLabel* lnkSnooze;
  QLabel* lnkSnoozeMenu;  // the arrow that opens SnoozeMenu
  QLabel* lnkDismiss;
  QMenu* SnoozeMenu;

  enum TPhase { phNone, phOpening, phOpen, phClosing, phClosed };

  void FormShow();
  void FormClose(QCloseEvent* event);
  void Image1MouseDown(Qt::MouseButton button);
  void Image1DblClick();

  QLabel* MakeLink(const char* name, const QString& text, const QRect& place, int pixelSize);
  void LinkClicked(QLabel* link, Qt::MouseButton button);
  // Gives the popup the keyboard, once the person has clicked it.
  void TakeFocus();
  // Starts the animated close after a link, telling who listens first.
  void CloseBy(const std::function<void()>& tell);

  void StartAnimation(double from, double to);
  void AnimationStep(double scale);
  void AnimationFinished();
  void DrawContent();
  // Told of each paint of the picture: the first once shown, the first once open.
  void NotePaint();

  QVariantAnimation* FAnimation;
  TPhase FPhase = phNone;
  bool FAnimatedClose = false;
  bool FClosingTold = false;
  TMenuPopper& FMenus;
  int FDefaultSnooze = 5;
  std::optional<QPoint> FPlace;
  // Where the system move is unavailable the window follows the mouse itself.
  bool FFollowMouse = false;
  QPoint FPressGlobal;
  QPoint FPressWindowPos;
  int FTopLine = 0;     // the first content line drawn
  int FWheelDelta = 0;  // the part of a notch turned so far
  bool FPaintedOnce = false;
  bool FDrawnTold = false;
};
