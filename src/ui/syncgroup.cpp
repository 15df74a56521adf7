// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/syncgroup.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "platform/errors.h"
#include "schedule/seams.h"
#include "sync/scheduler.h"

namespace {

template <typename T>
T* Make(QWidget* parent, const char* name, const QRect& place) {
  auto* widget = new T(parent);
  widget->setObjectName(QString::fromLatin1(name));
  widget->setGeometry(place);
  return widget;
}

QLabel* Caption(QWidget* parent, const QString& text, const QRect& place) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(place);
  return label;
}

}  // namespace

TSyncGroup::TSyncGroup(QWidget* parent, TSyncScheduler& scheduler, const QString& iniPath, TMessageBoxes& boxes)
    : QGroupBox(tr("同步"), parent),
      FScheduler(scheduler),
      FIniPath(iniPath),
      FBoxes(boxes),
      FLoaded(LoadSyncSettings(iniPath)) {
  setObjectName(QStringLiteral("gbSync"));
  Caption(this, tr("服务器："), QRect(12, 22, 64, 16));
  edtSyncUrl = Make<QLineEdit>(this, "edtSyncUrl", QRect(76, 19, 256, 22));
  edtSyncUrl->setPlaceholderText(tr("https://（CalDAV 服务器）"));
  Caption(this, tr("用户名："), QRect(12, 49, 64, 16));
  edtSyncUser = Make<QLineEdit>(this, "edtSyncUser", QRect(76, 46, 100, 22));
  Caption(this, tr("密码："), QRect(184, 49, 40, 16));
  edtSyncPassword = Make<QLineEdit>(this, "edtSyncPassword", QRect(224, 46, 108, 22));
  edtSyncPassword->setEchoMode(QLineEdit::Password);
  Caption(this, tr("日历："), QRect(12, 76, 64, 16));
  cbSyncCalendar = Make<QComboBox>(this, "cbSyncCalendar", QRect(76, 73, 188, 22));
  cbSyncCalendar->setEditable(true);
  btnFindCalendars = Make<QPushButton>(this, "btnFindCalendars", QRect(268, 72, 64, 24));
  btnFindCalendars->setText(tr("查找"));
  Caption(this, tr("每隔："), QRect(12, 103, 64, 16));
  spSyncInterval = Make<QSpinBox>(this, "spSyncInterval", QRect(76, 100, 64, 22));
  spSyncInterval->setRange(0, TSyncSettings::kMaxInterval);
  Caption(this, tr("分钟同步一次"), QRect(146, 103, 100, 16));
  btnSyncNow = Make<QPushButton>(this, "btnSyncNow", QRect(252, 99, 80, 24));
  btnSyncNow->setText(tr("立即同步"));
  lblSyncStatus = Make<QLabel>(this, "lblSyncStatus", QRect(12, 128, 320, 30));
  lblSyncStatus->setWordWrap(true);
  lblSyncStatus->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  btnTrust = Make<QPushButton>(this, "btnTrust", QRect(232, 154, 100, 22));
  btnTrust->setText(tr("信任此证书"));

  edtSyncUrl->setText(FLoaded.Url);
  edtSyncUser->setText(FLoaded.User);
  if (!FLoaded.PasswordCommand.trimmed().isEmpty()) {
    edtSyncPassword->setEnabled(false);
    edtSyncPassword->setPlaceholderText(tr("由命令取得"));
  } else if (!FLoaded.User.isEmpty()) {
    edtSyncPassword->setPlaceholderText(tr("（已在密钥库）"));
  }
  if (!FLoaded.Calendar.isEmpty()) cbSyncCalendar->addItem(FLoaded.Calendar, FLoaded.Calendar);
  spSyncInterval->setValue(FLoaded.Interval);
  ShowStatus();

  connect(btnSyncNow, &QPushButton::clicked, this, &TSyncGroup::btnSyncNowClick);
  connect(btnFindCalendars, &QPushButton::clicked, this, &TSyncGroup::btnFindClick);
  connect(btnTrust, &QPushButton::clicked, this, &TSyncGroup::btnTrustClick);
  connect(&FScheduler, &TSyncScheduler::StatusChanged, this, &TSyncGroup::ShowStatus);
  connect(&FScheduler, &TSyncScheduler::Discovered, this,
          [this](const QString& error, const QStringList& urls, const QStringList& names) {
            btnFindCalendars->setEnabled(true);
            ShowSyncButton();
            if (!error.isEmpty()) {
              lblSyncStatus->setText(error);
              return;
            }
            const QString chosen = cbSyncCalendar->currentData().toString();
            cbSyncCalendar->clear();
            for (qsizetype i = 0; i < urls.size(); ++i) cbSyncCalendar->addItem(names[i], urls[i]);
            const int keep = cbSyncCalendar->findData(chosen);
            cbSyncCalendar->setCurrentIndex(keep >= 0 ? keep : 0);
            lblSyncStatus->setText(urls.isEmpty() ? tr("服务器上还没有日历：同步时会新建“Koravel”")
                                                  : tr("找到 %1 个日历").arg(urls.size()));
          });
}

void TSyncGroup::ShowStatus() {
  QString status = FScheduler.Status();
  if (status.isEmpty()) status = FLoaded.Configured() ? tr("还没有同步过") : tr("没有设置同步");
  lblSyncStatus->setText(status);
  btnTrust->setVisible(!FScheduler.Busy() && !FScheduler.LastReport().UntrustedFingerprint.isEmpty());
  ShowSyncButton();
}

void TSyncGroup::ShowSyncButton() {
  // While one runs the same button stops it.
  btnSyncNow->setText(FScheduler.Busy() ? tr("停止同步") : tr("立即同步"));
  btnSyncNow->setEnabled(!FScheduler.Stopping());
}

TSyncSettings TSyncGroup::Gathered() const {
  TSyncSettings settings = FLoaded;
  settings.Url = edtSyncUrl->text().trimmed();
  settings.User = edtSyncUser->text().trimmed();
  // A calendar picked from the list is its URL; one typed is taken as it is.
  const QString typed = cbSyncCalendar->currentText().trimmed();
  const int index = cbSyncCalendar->currentIndex();
  settings.Calendar =
      index >= 0 && cbSyncCalendar->itemText(index) == typed ? cbSyncCalendar->itemData(index).toString() : typed;
  settings.Interval = spSyncInterval->value();
  // Trust belongs to the server it was given for.
  if (QUrl(settings.Url).host() != QUrl(FLoaded.Url).host()) settings.Trusted.clear();
  return settings;
}

bool TSyncGroup::Save() {
  const TSyncSettings settings = Gathered();
  const bool changed = !(settings == FLoaded) || !edtSyncPassword->text().isEmpty();
  if (!(settings == FLoaded)) SaveSyncSettings(FIniPath, settings);
  if (!edtSyncPassword->text().isEmpty()) {
    QString error;
    if (!WriteStoredPassword(FScheduler.Keys(), StoredPasswordKey(settings), edtSyncPassword->text(), error))
      FBoxes.Show(
          tr("密码没能存入密钥库：%1\n可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令。").arg(error),
          tr("信息"), TMsgIcon::Information, TMsgButtons::Ok);
    edtSyncPassword->clear();
  }
  FLoaded = settings;
  if (changed) FScheduler.SettingsChanged();
  return changed;
}

void TSyncGroup::btnSyncNowClick() {
  if (FScheduler.Busy()) {
    FScheduler.Stop();
    ShowStatus();
    return;
  }
  try {
    Save();
  } catch (const EPlatformError& e) {
    lblSyncStatus->setText(e.Message());
    return;
  }
  FScheduler.SyncNow();
  ShowStatus();
}

void TSyncGroup::btnFindClick() {
  btnFindCalendars->setEnabled(false);
  lblSyncStatus->setText(tr("正在查找日历…"));
  FScheduler.Discover(Gathered(), edtSyncPassword->text());
  // The search runs as a sync does: the same button stops it.
  ShowSyncButton();
}

void TSyncGroup::btnTrustClick() {
  const QString fingerprint = FScheduler.LastReport().UntrustedFingerprint;
  if (fingerprint.isEmpty()) return;
  TSyncSettings settings = LoadSyncSettings(FIniPath);
  if (!settings.Trusted.contains(fingerprint)) settings.Trusted << fingerprint;
  try {
    SaveSyncSettings(FIniPath, settings);
  } catch (const EPlatformError& e) {
    lblSyncStatus->setText(e.Message());
    return;
  }
  FLoaded.Trusted = settings.Trusted;
  FScheduler.SyncNow();
  ShowStatus();
}
