// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Alarms put off with "稍后提醒". A snooze is an alarm of its own: the
// reminder it came from has already moved on to its next moment, so a snooze
// keeps the title and text it rings with and is never written into the data
// file. The list lives in "Koravel-snoozes.json" beside the data file, saved
// whole and atomically like the data file, so it survives a restart; one that
// came due while the program was not running rings at the next start.
//
//   {"snoozes": [{"title": "交电费", "content": "月底前",
//                 "due": "2003-06-01 10:00:00", "at": "2003-06-01 10:05:00"}]}
//
// "due" is when the reminder was due, which its popup shows; "at" is when the
// snooze rings. Texts are kept as text (the record's GBK decoded), moments as
// "yyyy-MM-dd hh:mm:ss" local time whatever the system's date settings.
//
// A damaged file (not JSON, cut short, values of the wrong kind) gives the
// entries that can still be read and nothing is shown; before the first
// rewrite the file is copied whole to "Koravel-snoozes.json.bak". One over
// 8 MiB is not read at all (Refusal says so) and is moved there whole.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "platform/datetime.h"
#include "schedule/seams.h"

struct TSnooze {
  QByteArray Title, Content;  // GBK, as the record held them
  TDateTime Due = 0;          // when the reminder was due
  TDateTime At = 0;           // when the snooze rings

  bool operator==(const TSnooze&) const = default;
};

class TSnoozeList {
 public:
  // Reads the file at once; a missing file is an empty list. Never raises.
  explicit TSnoozeList(QString path);

  const QString& Path() const { return FPath; }
  QString BackupPath() const { return FPath + QStringLiteral(".bak"); }
  // The file held something that could not be read.
  bool Damaged() const { return FDamaged; }
  // The path held something else than a file (a FIFO, a folder), or a file
  // far too large to be a list of snoozes: it was not read, and this says
  // so, naming it. Empty otherwise.
  const QString& Refusal() const { return FRefusal; }
  // Earliest first; snoozes of one moment in the order they were added.
  const std::vector<TSnooze>& Entries() const { return FEntries; }

  // Adds snoozes and saves the list; raises the platform's file errors, the
  // snoozes staying in the list meanwhile.
  void Add(const TSnooze& snooze);
  void Add(const std::vector<TSnooze>& snoozes);
  // The snoozes whose moment has come by now, earliest first.
  std::vector<TSnooze> Due(TDateTime now) const;
  // The same, taken out of the list; the caller saves once it has rung them.
  std::vector<TSnooze> TakeDue(TDateTime now);
  // When the next snooze rings, if any: the wake-up time of a timer.
  std::optional<TDateTime> NextDue() const;
  // Writes the list; a damaged file is first copied to BackupPath().
  void Save();

  // Called whenever the list changed, so that a timer can be re-armed.
  std::function<void()> OnChange;

 private:
  void Load();
  void Insert(const TSnooze& snooze);
  void Changed();

  QString FPath;
  std::vector<TSnooze> FEntries;
  bool FDamaged = false;
  QString FRefusal;
};

// The snooze moment of an alarm put off by minutes at now: the turn of a
// second, like every reminder's moment, so it rings in a tick's second.
TDateTime SnoozeMoment(TDateTime now, int minutes);

// Opens a popup for each snooze due by now, then saves the list without
// them. A failed save is raised after the popups are open; the snoozes that
// rang are then still in the file and ring again at the next start, which is
// better than never.
void RingDueSnoozes(TSnoozeList& snoozes, TAlarmOpener& alarms, TDateTime now);
