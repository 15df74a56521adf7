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

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "schedule/seams.h"

class QCloseEvent;
class QLabel;
class QPlainTextEdit;
class QVariantAnimation;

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

  // A popup with no owner; it deletes itself once closed.
  TAralmFrm();

  // Creates, fills and shows a popup; it lives on by itself.
  static TAralmFrm* Open(const QString& title, const QString& content);

  // The lines Memo1 breaks its text into: at its line breaks, then wrapped to
  // its width in its font.
  QStringList MemoLines() const;
  // Height of one drawn content line.
  int LineHeight() const;

  bool Animating() const;
  // Jumps a running opening or closing animation to its end, with everything
  // that follows it (the content drawn, or the close).
  void FinishAnimation();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  TAlarmImage* Image1;
  QPlainTextEdit* Memo1;
  QLabel* Label1;

  enum TPhase { phNone, phOpening, phOpen, phClosing, phClosed };

  void FormShow();
  void FormClose(QCloseEvent* event);
  void Image1MouseDown(Qt::MouseButton button);
  void Image1DblClick();

  void StartAnimation(double from, double to);
  void AnimationStep(double scale);
  void AnimationFinished();
  void DrawContent();

  QVariantAnimation* FAnimation;
  TPhase FPhase = phNone;
  bool FAnimatedClose = false;
  // Where the system move is unavailable the window follows the mouse itself.
  bool FFollowMouse = false;
  QPoint FPressGlobal;
  QPoint FPressWindowPos;
};

// The alarm tick's way to open popups: GBK title and content.
class TPopupOpener : public TAlarmOpener {
 public:
  void OpenAlarm(const QByteArray& title, const QByteArray& content) override;
};
