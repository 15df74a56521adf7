// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/alarmpopups.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>

#include "platform/filestream.h"
#include "platform/gbk.h"
#include "schedule/alarmview.h"
#include "store/datafile.h"
#include "store/soundfile.h"
#include "ui/ArlamUnt.h"
#include "ui/MoreUnt.h"
#include "ui/NoticeUnt.h"
#include "ui/alarmsound.h"
#include "ui/desktop.h"

namespace {

QRect FreeArea() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
  return QRect(0, 0, 800, 600);
}

}  // namespace

std::optional<TRingStep> NextRingStep(const TSettings& settings, qint64 elapsedMs) {
  if (!settings.SoundOn || settings.Repeat == srOnce || settings.RingMinutes == TSettings::kRingUntilClosed)
    return std::nullopt;
  constexpr qint64 kMinute = qint64(60) * 1000;
  const qint64 stop = settings.RingMinutes * kMinute;
  if (elapsedMs < stop) return TRingStep{stop, true};
  if (settings.ReRingMinutes == TSettings::kNoReRing) return std::nullopt;
  const qint64 every = settings.ReRingMinutes * kMinute;
  return TRingStep{stop + ((elapsedMs - stop) / every + 1) * every, false};
}

const QUrl& TAlarmPopups::Chime() {
  return BuiltInChime();
}

TAlarmPopups::TAlarmPopups(const TClock& clock, const TSettingsStore& settings, TSnoozeList& snoozes,
                           TAlarmSound& sound, TMenuPopper& menus, TNotifier& notifier)
    : FClock(clock), FSettings(settings), FSnoozes(snoozes), FSound(sound), FMenus(menus), FNotifier(notifier) {
  setObjectName(QStringLiteral("AlarmPopups"));
  FRingTimer = new QTimer(this);
  FRingTimer->setObjectName(QStringLiteral("RingTimer"));
  FRingTimer->setSingleShot(true);
  // A coarse timer may fire minutes early over half an hour.
  FRingTimer->setTimerType(Qt::PreciseTimer);
  connect(FRingTimer, &QTimer::timeout, this, &TAlarmPopups::RingTimerFired);
  FShownTimer = new QTimer(this);
  FShownTimer->setObjectName(QStringLiteral("ShownTimer"));
  FShownTimer->setSingleShot(true);
  FShownTimer->setInterval(kShownWaitMs);
  connect(FShownTimer, &QTimer::timeout, this, &TAlarmPopups::RunWhenShown);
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
  FSoundTimer = new QTimer(this);
  FSoundTimer->setObjectName(QStringLiteral("SoundTimer"));
  FSoundTimer->setSingleShot(true);
  FSoundTimer->setInterval(kPrepareSoundDelayMs);
  connect(FSoundTimer, &QTimer::timeout, this, &TAlarmPopups::PrepareSound);
  FSoundTimer->start();
}

void TAlarmPopups::PrepareSound() {
  if (FSoundTimer) FSoundTimer->stop();
  // A sound that rings already is ready; one that is off needs nothing.
  if (FSounding || !FSettings.Values().SoundOn) return;
  FSound.Prepare(SoundSource());
}

void TAlarmPopups::AlarmDueAt(TDateTime due) {
  if (!FSoundTimer || !FSoundTimer->isActive()) return;
  // Loading the player at the alarm itself made its sound late by up to a second.
  if ((due - FClock.Now()) * 86400000.0 < double(FSoundTimer->remainingTime())) PrepareSound();
}

void TAlarmPopups::WhenShown(const std::function<void()>& then) {
  FWhenShown.push_back(then);
  if (std::all_of(FPopups.begin(), FPopups.end(), [](const TOpenPopup& p) { return p.Drawn; })) {
    // The list of the others, or a notification: shown by the next turn.
    QMetaObject::invokeMethod(
        this, [this] { ShownMayBeDone(); }, Qt::QueuedConnection);
    return;
  }
  // A popup the window system never shows holds up nothing for long.
  if (!FShownTimer->isActive()) FShownTimer->start();
}

void TAlarmPopups::ShownMayBeDone() {
  if (FWhenShown.empty()) return;
  if (std::all_of(FPopups.begin(), FPopups.end(), [](const TOpenPopup& p) { return p.Drawn; })) RunWhenShown();
}

void TAlarmPopups::RunWhenShown() {
  FShownTimer->stop();
  // Each may open a box with an event loop of its own, in which more come.
  const std::vector<std::function<void()>> waiting = std::exchange(FWhenShown, {});
  for (const std::function<void()>& then : waiting) then();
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
  const TSnooze alarm{SlotView(title).toByteArray(), SlotView(content).toByteArray(), due, due};
  const bool popup = FPopups.size() < size_t(kMaxPopups);
  // Asked first: the sound starts on its own thread while the popup is
  // filled in and shown here, not after.
  StartSound();
  if (popup)
    OpenPopup(alarm);
  else
    AddToMore(alarm);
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
  const QString title = tr("另有 %1 个提醒").arg(count);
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
  // Its 稍后提醒 and 知道了 act on every alarm it counts.
  FSummary = FNotifier.Notify(title, body, true, FSummary);
}

void TAlarmPopups::NotificationAction(int handle, int action) {
  if (handle != 0 && handle == FSummary) {
    // Gathered first: each one leaves FPopups as it closes.
    std::vector<QPointer<TAralmFrm>> counted;
    for (const TOpenPopup& p : FPopups)
      if (p.InSummary) counted.emplace_back(p.Popup);
    const QPointer<TMoreFrm> more = FMoreInSummary > 0 ? FMore : nullptr;
    for (const QPointer<TAralmFrm>& popup : counted) {
      if (!popup) continue;
      if (action == TNotifier::naSnooze)
        popup->lnkSnoozeClick();
      else
        popup->lnkDismissClick();
    }
    if (more) {
      if (action == TNotifier::naSnooze)
        more->btnSnoozeAllClick();
      else
        more->btnDismissClick();
    }
    return;
  }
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
  connect(popup, &TAralmFrm::Drawn, this, [this, id] {
    for (TOpenPopup& p : FPopups)
      if (p.Id == id) p.Drawn = true;
    ShownMayBeDone();
  });
  FPopups.push_back({popup, popup, FromGbk(alarm.Title)});
  popup->show();
}

void TAlarmPopups::OpenNotice(const QByteArray& title, const QByteArray& content, TDateTime due, int minutesLeft) {
  static_cast<void>(content);
  const TSettings& settings = FSettings.Values();
  // Once, and never over an alarm's ring; asked before the notice is made,
  // as an alarm's is, so that the sound starts while it is.
  if (settings.SoundOn && !FSound.IsPlaying()) {
    FSound.Start(SoundSource(), srOnce);
    FNoticeSound = true;
  }
  std::erase_if(FNotices, [](const QPointer<TNoticeFrm>& notice) { return notice.isNull(); });
  auto* notice = new TNoticeFrm;
  notice->SetTexts(FromGbk(SlotView(title).toByteArray()), minutesLeft, DueText(due, FClock.Now()));
  // Out of the way of the cascade of alarms, which starts at the centre.
  constexpr int kMargin = 8;
  const QRect area = FreeArea();
  const int step = notice->height() + kMargin;
  const int above = int(FNotices.size()) % std::max(1, (area.height() - kMargin) / step);
  notice->move(area.right() + 1 - kMargin - notice->width(), area.bottom() + 1 - (above + 1) * step);
  FNotices.emplace_back(notice);
  notice->show();
}

std::vector<TNoticeFrm*> TAlarmPopups::Notices() const {
  std::vector<TNoticeFrm*> open;
  for (const QPointer<TNoticeFrm>& notice : FNotices)
    if (notice && notice->isVisible()) open.push_back(notice.data());
  return open;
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
  // The player is silent on a file it cannot play; the chime is better than
  // nothing. Only the file's first bytes are read here.
  if (!file.isEmpty() && CheckSoundFile(file).Kind == TSoundKind::Playable) return QUrl::fromLocalFile(file);
  return Chime();
}

void TAlarmPopups::StartSound() {
  const TSettings& settings = FSettings.Values();
  // An alarm while the sound rings adds nothing; one while it is silent or
  // only rings again briefly starts the whole ring anew.
  // A notice's chime gives way to the alarm's ring.
  if (!settings.SoundOn || (FSound.IsPlaying() && !FRingingAgain && !FNoticeSound)) return;
  FNoticeSound = false;
  FSound.Start(SoundSource(), settings.Repeat);
  FSounding = true;
  FRingingAgain = false;
  FRingStart = FClock.Now();
  ArmRing(NextRingStep(settings, 0));
}

qint64 TAlarmPopups::RingElapsedMs() const {
  // A clock set back counts as no time passed.
  return std::max<qint64>(0, std::llround((FClock.Now() - FRingStart) * 86400000.0));
}

void TAlarmPopups::ArmRing(std::optional<TRingStep> step) {
  FRingStep = step;
  if (!step) {
    FRingTimer->stop();
    return;
  }
  FRingTimer->start(int(std::clamp<qint64>(step->AfterMs - RingElapsedMs(), 0, INT_MAX)));
}

void TAlarmPopups::RingTimerFired() {
  FRingTimer->stop();
  if (!FRingStep) return;
  const TRingStep step = *FRingStep;
  if (step.Stop) {
    if (FSounding) FSound.Stop();
    FSounding = false;
  } else {
    FSound.Start(SoundSource(), srOnce);
    FSounding = true;
    FRingingAgain = true;
  }
  // The step just taken counts as done even when the clock says otherwise;
  // steps missed while the machine slept are not made up.
  ArmRing(NextRingStep(FSettings.Values(), std::max(RingElapsedMs(), step.AfterMs)));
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
  // Not from inside a close or a destructor: what waits may open a box.
  if (!FWhenShown.empty())
    QMetaObject::invokeMethod(
        this, [this] { ShownMayBeDone(); }, Qt::QueuedConnection);
  if (!FPopups.empty() || FMore) return;
  FLastPlace.reset();
  ArmRing(std::nullopt);
  FRingingAgain = false;
  if (FSounding) {
    FSounding = false;
    FSound.Stop();
  }
}
