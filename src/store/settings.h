// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's settings: an INI file beside the data file ("Koravel.ini"),
// so that a portable folder carries its settings along. For example:
//
//   [Sound]
//   On=true
//   File=              ; empty: the program's own chime
//   Repeat=untilclosed ; or once
//   RingMinutes=0      ; how long a repeating sound rings; 0: until closed
//   ReRingMinutes=5    ; after it stops, once more every so often; 0: never
//   [Snooze]
//   Minutes=5
//   [Desktop]
//   Notifications=true
//   Autostart=false
//   TrayHintShown=false ; the notification area said once that closing keeps Koravel running
//   [List]
//   SortColumn=-1      ; the column the list is sorted by; -1: the file's order
//   SortOrder=ascending ; or descending
//   ShowTimeLeft=false ; the third column, 还有: the time left until each one rings
//   [Window]
//   Width=0            ; the main window's size, pane closed; 0: as designed
//   Height=0
//   [Interface]
//   Language=system    ; zh or en; system: as the desktop's languages say
//
// A missing file, a missing key or a value that cannot be read gives that
// setting's default, and nothing is shown: an alarm clock must still ring
// with a broken settings file. What could not be read is not thrown away
// silently either: before the first rewrite of such a file it is copied
// whole to "Koravel.ini.bak". Keys of other versions are left as they are.

#include <QString>
#include <functional>

// The interface's language; a change takes effect at the next start.
enum class TInterfaceLanguage { System, Chinese, English };

enum TSoundRepeat {
  srOnce,         // the sound plays once per alarm
  srUntilClosed,  // it repeats until the last popup is closed, or RingMinutes have passed
};

struct TSettings {
  static constexpr int kMinSnoozeMinutes = 1;
  static constexpr int kMaxSnoozeMinutes = 24 * 60;
  // RingMinutes: the sound repeats until the last popup is closed or snoozed.
  static constexpr int kRingUntilClosed = 0;
  // ReRingMinutes: no ringing again once the sound has stopped.
  static constexpr int kNoReRing = 0;
  static constexpr int kMaxRingMinutes = 24 * 60;

  bool SoundOn = true;
  QString SoundFile;  // a WAV file; empty: the chime
  TSoundRepeat Repeat = srUntilClosed;
  // How long a repeating sound lasts. Until closed unless chosen otherwise,
  // which is what "untilclosed" of files without this key meant to the person.
  int RingMinutes = kRingUntilClosed;
  // Once a ring of limited length has stopped, the sound plays once more
  // every so many minutes while a popup is open.
  int ReRingMinutes = 5;
  int SnoozeMinutes = 5;             // what a single click on "稍后提醒" gives
  bool DesktopNotifications = true;  // also post a notification on the desktop
  bool Autostart = false;            // start with the desktop session
  bool TrayHintShown = false;        // the close box's message has been shown once
  static constexpr int kFileOrder = -1;
  int ListSortColumn = kFileOrder;  // the column a click on its head sorted the list by
  bool ListSortDescending = false;  // a second click reverses
  static constexpr int kLastListColumn = 2;
  bool ListShowTimeLeft = false;  // the list's third column, 还有
  static constexpr int kMaxWindowSide = 100000;
  int WindowWidth = 0;  // the main window's client size with the pane closed; 0: as designed
  int WindowHeight = 0;
  TInterfaceLanguage Language = TInterfaceLanguage::System;

  bool operator==(const TSettings&) const = default;
};

class TSettingsStore {
 public:
  // Reads the file at once; never raises.
  explicit TSettingsStore(QString path);

  const QString& Path() const { return FPath; }
  QString BackupPath() const { return FPath + QStringLiteral(".bak"); }
  const TSettings& Values() const { return FValues; }
  // The file held something that could not be read: a syntax error or a
  // value of the wrong kind. It stays untouched until the next Save.
  bool Damaged() const { return FDamaged; }
  // The path held something else than a file (a FIFO, a folder): it was not
  // opened, the defaults hold, and this says so, naming it. Empty otherwise.
  const QString& Refusal() const { return FRefusal; }

  // Writes every setting. A damaged file is first copied to BackupPath().
  // Raises the platform's file errors when the file cannot be written (or
  // is no file).
  void Save(const TSettings& values);

  // Called after a Save with the values before and after, so that what
  // lives outside the file (the autostart entry, notifications) can follow.
  std::function<void(const TSettings& before, const TSettings& after)> OnChange;

 private:
  void Load();

  QString FPath;
  TSettings FValues;
  bool FDamaged = false;
  QString FRefusal;
};
