// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every alarm popup goes through here: the alarm tick and the snoozes open
// them, this places them, plays one sound for all of them, and files the
// snoozes the person asks for.
//
// - Places: a cascade (schedule/alarmview.h), each popup a step from the one
//   before, within the screen's free area.
// - At most kMaxPopups popups are open at once, a screenful; alarms beyond
//   them are listed in one window (TMoreFrm), so that a thousand alarms of
//   one second cost a list, not a thousand windows.
// - One sound: it starts with the first alarm and stops when the last popup
//   (and the list) is closed or snoozed, or when it repeats, after the
//   minutes the person chose (TSettings::RingMinutes). While a popup stays
//   open it then plays once more every TSettings::ReRingMinutes. A later
//   alarm starts it again once it has stopped or while it only rings again.
// - "稍后提醒" adds a snooze to the list of snoozes, which rings it again.
// - Desktop notifications (while the setting is on): the first
//   kNotifiedAlone alarms open at a time get one each, offering 稍后提醒 and
//   知道了, which act on their popups; the alarms beyond them share one
//   notification, "另有 N 个提醒", so a burst of alarms leaves a few on the
//   desktop, not one per alarm; its actions act on all of them. A notification is taken back when its popup
//   closes or is snoozed, the shared one when the last of its alarms goes.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

#include "platform/datetime.h"
#include "schedule/seams.h"
#include "schedule/snoozes.h"
#include "store/settings.h"
#include "ui/ArlamUnt.h"

class QTimer;
class TAlarmSound;
class TMenuPopper;
class TMoreFrm;
class TNoticeFrm;
class TNotifier;

// A step of the ring of the sound, counted from its start.
struct TRingStep {
  qint64 AfterMs;
  bool Stop;  // the repeating sound stops; otherwise it plays once more

  bool operator==(const TRingStep&) const = default;
};
// The first step of a ring that comes later than elapsedMs after its start,
// under the settings; none when nothing happens until the popups go.
std::optional<TRingStep> NextRingStep(const TSettings& settings, qint64 elapsedMs);

class TAlarmPopups : public QObject, public TAlarmOpener {
  Q_OBJECT

 public:
  static constexpr int kMaxPopups = 20;
  static constexpr int kNotifiedAlone = 3;
  // The chime the program brings along.
  static const QUrl& Chime();

  TAlarmPopups(const TClock& clock, const TSettingsStore& settings, TSnoozeList& snoozes, TAlarmSound& sound,
               TMenuPopper& menus, TNotifier& notifier);
  ~TAlarmPopups() override;

  void OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) override;
  // A notice in advance: its own small window at the lower right of the
  // screen's free area, later ones stacked above it, and the sound once
  // unless an alarm rings. It files no snooze and holds up no sound.
  void OpenNotice(const QByteArray& title, const QByteArray& content, TDateTime due, int minutesLeft) override;
  // The notices open now, oldest first.
  std::vector<TNoticeFrm*> Notices() const;
  // An alarm due before the sound is got ready in the background (an alarm
  // in the first seconds after the start) has it got ready at once.
  void AlarmDueAt(TDateTime due) override;
  // Once every popup open now is drawn in full (TAralmFrm::Drawn), closed, or
  // kShownWaitMs have passed; with no popup opening, at the next turn of the
  // event loop, after the list's first paint.
  void WhenShown(const std::function<void()>& then) override;
  static constexpr int kShownWaitMs = 2000;

  // The popups open now, oldest first, and the list of the others, if open.
  std::vector<TAralmFrm*> Popups() const;
  TMoreFrm* More() const { return FMore; }
  // What the sound plays under the present settings: the chosen file while
  // it is there and plays as it is (CheckSoundFile), else the chime.
  QUrl SoundSource() const;
  static QUrl SoundSourceFor(const QString& file);
  // The handler of the ring's timer ("RingTimer"), which is armed for the
  // next step of the ring only: it stops the sound or plays it once more.
  void RingTimerFired();
  // What the timer is armed for.
  std::optional<TRingStep> NextStep() const { return FRingStep; }

  // From now on one popup is kept made ahead, hidden, its window already
  // known to the window system, so that an alarm only fills it in and shows
  // it: the alarm appears that much sooner after its second. It is made a
  // little later (kSpareDelayMs), out of the way of the start-up and of the
  // alarm that used the last one.
  //
  // The sound is got ready likewise, once, kPrepareSoundDelayMs after this:
  // its player loaded, the sound read, the sound server reached.
  void KeepSpare();
  static constexpr int kSpareDelayMs = 2000;
  static constexpr int kPrepareSoundDelayMs = 5000;
  // The handler of the timer that gets the sound ready ("SoundTimer").
  void PrepareSound();
  // The popup kept ahead, if one is made.
  TAralmFrm* Spare() const { return FSpare; }

 private:
  void OpenPopup(const TSnooze& alarm);
  // Runs what waits for the popups to be drawn, when none is opening still.
  void ShownMayBeDone();
  void RunWhenShown();
  void MakeSpare();
  void AddToMore(const TSnooze& alarm);
  void Snooze(const std::vector<TSnooze>& alarms, int minutes);
  void StartSound();
  void ArmRing(std::optional<TRingStep> step);
  qint64 RingElapsedMs() const;
  // A popup or the list goes away; the sound stops with the last of them.
  void Forget(const QObject* window);
  // The notification of the alarms without one of their own is brought up
  // to date once the alarms of this moment are all open or closed, so a
  // burst changes it once.
  void SummaryMayHaveChanged();
  void UpdateSummary();
  void NotificationAction(int handle, int action);

  const TClock& FClock;
  const TSettingsStore& FSettings;
  TSnoozeList& FSnoozes;
  TAlarmSound& FSound;
  TMenuPopper& FMenus;
  TNotifier& FNotifier;
  // The windows open now. Each is forgotten when it begins to close or is
  // destroyed, whichever comes first; it is known by its QObject then, as a
  // window being destroyed is no longer what it was made as.
  struct TOpenPopup {
    TAralmFrm* Popup;
    const QObject* Id;
    QString Title;
    int Notification = 0;    // its own notification's handle
    bool InSummary = false;  // counted in the shared notification
    bool Drawn = false;      // open and drawn in full
  };
  std::vector<TOpenPopup> FPopups;
  TMoreFrm* FMore = nullptr;
  const QObject* FMoreId = nullptr;
  std::vector<TSnooze> FMoreAlarms;  // what the list shows, for a snooze of all
  int FMoreInSummary = 0;            // of those, the ones counted in the shared notification
  int FSummary = 0;                  // the shared notification's handle
  QString FSummaryShown;             // its title and text
  bool FSummaryDue = false;          // an update is on its way
  std::optional<QPoint> FLastPlace;
  QTimer* FRingTimer;
  TDateTime FRingStart = 0;
  std::optional<TRingStep> FRingStep;
  bool FRingingAgain = false;     // what plays is a brief ring again
  QTimer* FSpareTimer = nullptr;  // made by KeepSpare
  QTimer* FSoundTimer = nullptr;  // likewise
  QPointer<TAralmFrm> FSpare;
  std::vector<QPointer<TNoticeFrm>> FNotices;
  std::vector<std::function<void()>> FWhenShown;
  QTimer* FShownTimer;        // the bound on that wait
  bool FSounding = false;     // we started the sound and have not stopped it
  bool FNoticeSound = false;  // what plays was started by a notice
};
