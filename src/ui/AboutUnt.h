// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The about box: name, version, a dedication, a picture and the author's
// address, which opens the user's mail program when clicked. Modal, without
// a title bar. The opener creates it for one opening, exec()s it and deletes
// it; closing only hides it, so it is freed exactly once.

#include <QDialog>
#include <QUrl>

#include "ui/desktop.h"

class QFrame;
class QLabel;
class QPushButton;

class TAboutFrm : public QDialog {
  Q_OBJECT

 public:
  // links: where the address link goes when clicked; address: the contact
  // address shown and linked (the build setting unless given). Without one
  // the line names the developers and links nowhere.
  TAboutFrm(QWidget* owner, TLinkOpener& links, const QString& address = ContactEmail());

  // The build's contact address (KORAVEL_CONTACT_EMAIL), empty by default.
  static QString ContactEmail();

  // "mailto:" and the address, percent-encoded except for "@":
  // "a b@x.org" -> "mailto:a%20b@x.org".
  static QUrl MailLink(const QString& address);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The controls; tests find them by these object names.
  QLabel* Image1;
  QFrame* Bevel1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* BitBtn1;

  void Label4MouseMove();
  void FormMouseMove();
  void Label4Click();
  void FitAddress();

  // The client area inside the painted frame; the controls live on it.
  TLinkOpener& FLinks;
  QString FAddress;
  QWidget* FClient;
  bool FLabel4Pressed = false;
};
