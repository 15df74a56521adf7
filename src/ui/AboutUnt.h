#pragma once
// The about box: name, version, a dedication, a picture and the author's
// address, which opens the user's mail program when clicked. Modal, without
// a title bar. The opener creates it for one opening, exec()s it and deletes
// it; closing only hides it, so it is freed exactly once.

#include <QDialog>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QPushButton;

class TAboutFrm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutFrm(QWidget* owner = nullptr);

  // "mailto:" and the address, percent-encoded except for "@":
  // "a b@x.org" -> "mailto:a%20b@x.org".
  static QUrl MailLink(const QString& address);
  // Hands a mail link to the desktop; tests put a recorder here so that no
  // real mail program starts. The answer is not looked at.
  static std::function<bool(const QUrl&)> OpenLink;

  QLabel* Image1;
  QFrame* Bevel1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QPushButton* BitBtn1;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Label4MouseMove();
  void FormMouseMove();
  void Label4Click();

  // The client area inside the painted frame; the controls live on it.
  QWidget* FClient;
  bool FLabel4Pressed = false;
};
