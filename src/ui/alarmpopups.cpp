// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarmpopups.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "platform/filestream.h"
#include "platform/gbk.h"
#include "schedule/alarmview.h"
#include "ui/ArlamUnt.h"
#include "ui/MoreUnt.h"
#include "ui/desktop.h"

namespace {

// A record's text field ends at its first zero.
QByteArray UpToZero(const QByteArray& bytes) {
  const qsizetype end = bytes.indexOf('\0');
  return end < 0 ? bytes : bytes.left(end);
}

QRect FreeArea() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return QRect(0, 0, 800, 600);
}

}  // namespace

const QUrl& TAlarmPopups::Chime() {
  static const QUrl chime(QStringLiteral("qrc:/sound/chime.wav"));
  return chime;
}

TAlarmPopups::TAlarmPopups(const TClock& clock, const TSettingsStore& settings, TSnoozeList& snoozes,
                           TAlarmSound& sound, TMenuPopper& menus, TNotifier& notifier)
    : FClock(clock), FSettings(settings), FSnoozes(snoozes), FSound(sound), FMenus(menus), FNotifier(notifier) {
  setObjectName(QStringLiteral("AlarmPopups"));
  FSoundLimit = new QTimer(this);
  FSoundLimit->setObjectName(QStringLiteral("SoundLimit"));
  FSoundLimit->setSingleShot(true);
  FSoundLimit->setInterval(TSettings::kSoundLimitSeconds * 1000);
  connect(FSoundLimit, &QTimer::timeout, this, &TAlarmPopups::SoundLimitReached);
  FNotifier.OnAction = [this](int handle, TNotifier::TAction action) { NotificationAction(handle, action); };
}

TAlarmPopups::~TAlarmPopups() {
  FNotifier.OnAction = nullptr;
  if (FSounding) FSound.Stop();
  delete FSpare.data();
}

void TAlarmPopups::KeepSpare() {
  if (FSpareTimer) return;
  FSpareTimer = new QTimer(this);
  FSpareTimer->setObjectName(QStringLiteral("SpareTimer"));
  FSpareTimer->setSingleShot(true);
  FSpareTimer->setInterval(kSpareDelayMs);
  connect(FSpareTimer, &QTimer::timeout, this, &TAlarmPopups::MakeSpare);
  FSpareTimer->start();
}

void TAlarmPopups::MakeSpare() {
  if (FSpare) return;
  auto* spare = new TAralmFrm(FMenus);
  spare->ensurePolished();
  spare->winId();
  // Drawn once, out of sight, with texts of the kind alarms have: the fonts
  // and their Chinese fallbacks are loaded now, not when an alarm is filled in.
  spare->SetTexts(QStringLiteral("提醒"), QStringLiteral("提醒内容 0123456789"), QStringLiteral("到期：10:00:00"));
  spare->grab();
  FSpare = spare;
}

void TAlarmPopups::OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) {
  const TSnooze alarm{UpToZero(title), UpToZero(content), due, due};
  const bool popup = FPopups.size() < size_t(kMaxPopups);
  if (popup)
    OpenPopup(alarm);
  else
    AddToMore(alarm);
  StartSound();
  if (!FSettings.Values().DesktopNotifications) return;
  const auto alone =
      std::count_if(FPopups.begin(), FPopups.end(), [](const TOpenPopup& p) { return p.Notification != 0; });
  if (popup && alone < kNotifiedAlone) {
    QString text = FromGbk(alarm.Content);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    FPopups.back().Notification = FNotifier.Notify(FromGbk(alarm.Title), text, true);
  } else {
    if (popup)
      FPopups.back().InSummary = true;
    else
      ++FMoreInSummary;
    SummaryMayHaveChanged();
  }
}

void TAlarmPopups::SummaryMayHaveChanged() {
  if (FSummaryDue) return;
  FSummaryDue = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        FSummaryDue = false;
        UpdateSummary();
      },
      Qt::QueuedConnection);
}

void TAlarmPopups::UpdateSummary() {
  // The first titles, as many as a notification shows well.
  constexpr int kTitlesShown = 10;
  QStringList titles;
  int count = 0;
  auto add = [&](const QString& title) {
    if (++count <= kTitlesShown) titles << title;
  };
  for (const TOpenPopup& p : FPopups)
    if (p.InSummary) add(p.Title);
  // The list's last alarms are the ones counted: any before came while
  // notifications were off.
  for (size_t i = FMoreAlarms.size() - size_t(FMoreInSummary); i < FMoreAlarms.size(); ++i)
    add(FromGbk(FMoreAlarms[i].Title));
  const QString title = QStringLiteral("另有 %1 个提醒").arg(count);
  QString body = titles.join(QLatin1Char('\n'));
  if (count > kTitlesShown) body += QStringLiteral("\n…");
  const QString shown = count == 0 ? QString() : title + QLatin1Char('\n') + body;
  if (shown == FSummaryShown) return;
  FSummaryShown = shown;
  if (count == 0) {
    FNotifier.Close(FSummary);
    FSummary = 0;
    return;
  }
  FSummary = FNotifier.Notify(title, body, false, FSummary);
}

void TAlarmPopups::NotificationAction(int handle, int action) {
  for (const TOpenPopup& p : FPopups) {
    if (p.Notification != handle) continue;
    if (action == TNotifier::naSnooze)
      p.Popup->lnkSnoozeClick();
    else
      p.Popup->lnkDismissClick();
    return;
  }
}

std::vector<TAralmFrm*> TAlarmPopups::Popups() const {
  std::vector<TAralmFrm*> open;
  for (const TOpenPopup& p : FPopups) open.push_back(p.Popup);
  return open;
}

void TAlarmPopups::OpenPopup(const TSnooze& alarm) {
  TAralmFrm* popup = FSpare ? FSpare.data() : new TAralmFrm(FMenus);
  FSpare = nullptr;
  if (FSpareTimer) FSpareTimer->start();
  popup->SetTexts(FromGbk(alarm.Title), FromGbk(alarm.Content), DueText(alarm.Due, FClock.Now()));
  popup->SetDefaultSnooze(FSettings.Values().SnoozeMinutes);
  FLastPlace = CascadePlace(FLastPlace, FreeArea(), popup->size());
  popup->SetPlace(*FLastPlace);
  connect(popup, &TAralmFrm::Snoozed, this, [this, alarm](int minutes) { Snooze({alarm}, minutes); });
  // Closing when it begins to close, destroyed when deleted without a close.
  const QObject* id = popup;
  connect(popup, &TAralmFrm::Closing, this, [this, id] { Forget(id); });
  connect(popup, &QObject::destroyed, this, [this, id] { Forget(id); });
  FPopups.push_back({popup, popup, FromGbk(alarm.Title)});
  popup->show();
}

void TAlarmPopups::AddToMore(const TSnooze& alarm) {
  if (!FMore) {
    FMore = new TMoreFrm;
    FMoreId = FMore;
    FMoreAlarms.clear();
    TMoreFrm* more = FMore;
    const QObject* id = more;
    connect(more, &TMoreFrm::SnoozedAll, this, [this] { Snooze(FMoreAlarms, FSettings.Values().SnoozeMinutes); });
    connect(more, &TMoreFrm::Closing, this, [this, id] { Forget(id); });
    connect(more, &QObject::destroyed, this, [this, id] { Forget(id); });
  }
  FMoreAlarms.push_back(alarm);
  FMore->Add(DueMomentText(alarm.Due, FClock.Now()), FromGbk(alarm.Title), FromGbk(alarm.Content));
  FMore->ShowOnTop();
}

void TAlarmPopups::Snooze(const std::vector<TSnooze>& alarms, int minutes) {
  const TDateTime at = SnoozeMoment(FClock.Now(), minutes);
  std::vector<TSnooze> snoozes = alarms;
  for (TSnooze& snooze : snoozes) snooze.At = at;
  FSnoozes.Add(snoozes);
}

QUrl TAlarmPopups::SoundSource() const {
  return SoundSourceFor(FSettings.Values().SoundFile);
}

QUrl TAlarmPopups::SoundSourceFor(const QString& file) {
  if (!file.isEmpty() && FileExists(file)) return QUrl::fromLocalFile(file);
  return Chime();
}

void TAlarmPopups::StartSound() {
  const TSettings& settings = FSettings.Values();
  if (!settings.SoundOn || FSound.IsPlaying()) return;
  FSound.Start(SoundSource(), settings.Repeat);
  FSounding = true;
  if (settings.Repeat == srUntilClosed)
    FSoundLimit->start();
  else
    FSoundLimit->stop();
}

void TAlarmPopups::SoundLimitReached() {
  FSoundLimit->stop();
  if (!FSounding) return;
  FSounding = false;
  FSound.Stop();
}

void TAlarmPopups::Forget(const QObject* window) {
  // A window being deleted may not yet have cleared its guards.
  const auto gone =
      std::stable_partition(FPopups.begin(), FPopups.end(), [window](const TOpenPopup& p) { return p.Id != window; });
  for (auto p = gone; p != FPopups.end(); ++p)
    if (p->Notification != 0) FNotifier.Close(p->Notification);
  FPopups.erase(gone, FPopups.end());
  if (FMore && FMoreId == window) {
    FMore = nullptr;
    FMoreId = nullptr;
    FMoreAlarms.clear();
    FMoreInSummary = 0;
  }
  SummaryMayHaveChanged();
  if (!FPopups.empty() || FMore) return;
  FLastPlace.reset();
  FSoundLimit->stop();
  if (FSounding) {
    FSounding = false;
    FSound.Stop();
  }
}
