// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixtures shared by the tests: a temporary data directory, crafted files,
// and fakes of the seams.

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "calendar/repeatrule.h"
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "schedule/seams.h"
#include "store/datafile.h"
#include "store/rulebook.h"
#include "store/settings.h"

// The header read through a stream, to hold its reads against the image's.
inline TDataHeader ReadHeader(TFileStream& file) {
  TDataHeader header;
  file.Seek(0);
  file.ReadBuffer(&header, sizeof header);
  return header;
}

// "2003-06-01 10:30:00" (or "2003-06-01 10:30:00.250") -> moment; texts a
// person reads instead of raw doubles.
TDateTime Moment(const QString& text);
// moment -> "yyyy-mm-dd hh:mm:ss", whatever the locale.
QString Text(TDateTime moment);

// Restores the process-wide date settings a test changes.
class TFormatSettingsGuard {
 public:
  TFormatSettingsGuard() : FSaved(FormatSettings()) {}
  ~TFormatSettingsGuard() { FormatSettings() = FSaved; }
  TFormatSettingsGuard(const TFormatSettingsGuard&) = delete;
  TFormatSettingsGuard& operator=(const TFormatSettingsGuard&) = delete;

 private:
  TFormatSettings FSaved;
};

// The process's time zone for one test, as a POSIX rule (no zone database
// needed) or a zone's name; the one before comes back after.
class TTimeZoneScope {
 public:
  explicit TTimeZoneScope(const char* rule) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
    qputenv("TZ", rule);
    ::tzset();
  }
  ~TTimeZoneScope() {
    if (FHad)
      qputenv("TZ", FOld);
    else
      qunsetenv("TZ");
    ::tzset();
  }
  TTimeZoneScope(const TTimeZoneScope&) = delete;
  TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

 private:
  bool FHad;
  QByteArray FOld;
};

// Locales whose time texts differ: 24 and 12 hours, ":" and "." between the
// fields (da_DK, fi_FI and id_ID write "21.05.00").
inline const char* const kTimeLocales[] = {"zh_CN", "en_US", "da_DK", "fi_FI", "id_ID"};

// Failure messages show texts as text and bytes as hex.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
  *out << "bytes " << bytes.toHex(' ').toStdString();
}

// Settings as a person reads them.
inline void PrintTo(const TSettings& v, std::ostream* out) {
  *out << "{sound " << v.SoundOn << " file \"" << v.SoundFile.toStdString() << "\" repeat " << v.Repeat << " snooze "
       << v.SnoozeMinutes << " notify " << v.DesktopNotifications << " autostart " << v.Autostart << "}";
}

// The message of the platform error an action raises, or kNoError.
inline const QString kNoError = QStringLiteral("<no error>");
QString ErrorText(const std::function<void()>& action);

// The GBK bytes of a text written in the source as UTF-8.
QByteArray Gbk(const QString& text);

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& bytes);

// A record as the editor would write it.
TReminderRecord MakeRecord(const QByteArray& title, int mode, const char* setTime, const QString& nextTime,
                           const QByteArray& content = QByteArray());
// A record repeating by the rule as an editor with rules saves it: the id,
// the rule's nearest mode, SetTime from its start, NextTime given; its entry
// goes into rules.
TReminderRecord MakeRuleRecord(const QByteArray& title, uint64_t id, const TRepeatRule& rule, TDateTime next,
                               TRuleBook& rules);
// Header "VQ\0\0" with the given count, then the records.
QByteArray MakeDataFile(const std::vector<TReminderRecord>& records);
QByteArray MakeDataFile(uint32_t count, const std::vector<TReminderRecord>& records);
TReminderRecord RecordAt(const QByteArray& file, uint32_t index);

// Another program holding a file: a child process opens it, takes the lock
// (LOCK_SH or LOCK_EX) and keeps it until the hold is released or goes out of
// scope.
class TOtherProcessHold {
 public:
  TOtherProcessHold(const QString& path, int lock);
  ~TOtherProcessHold() { Release(); }
  TOtherProcessHold(const TOtherProcessHold&) = delete;
  TOtherProcessHold& operator=(const TOtherProcessHold&) = delete;
  bool Held() const { return FHeld; }
  void Release();

 private:
  int FPid = -1;
  int FRelease = -1;
  bool FHeld = false;
};

// libfaketime, which sets the clock of the real program a test starts.
extern const QString kFakeTimeLibrary;
// The environment for the real program: home and XDG folders under home, no
// display, and its clock set to moment ("yyyy-MM-dd hh:mm:ss") by libfaketime.
QProcessEnvironment RealProgramEnvironment(const QString& home, const QString& moment);

// Runs action in a child process, which is ended when it has not finished
// within seconds: what it returned, or nothing when it hung or crashed.
std::optional<QByteArray> RunInChild(const std::function<QByteArray()>& action, unsigned seconds = 20);

// A temporary directory that is the data directory.
class TTempDataDir {
 public:
  TTempDataDir();
  TDataDir Dir() const { return TDataDir(FTemp.path()); }
  QString DataFile() const { return Dir().DataFilePath(); }
  QString Archive() const { return Dir().ArchivePath(); }
  QString Path(const QString& name) const { return FTemp.filePath(name); }

 private:
  QTemporaryDir FTemp;
};

struct TFakeRow {
  QByteArray Caption;
  QStringList SubItems;
};

class TFakeRows : public TListRows {
 public:
  // Formatted at once, as a view would show it now.
  void Show(const TDataImage& image) override;
  void Clear() override {
    Rows.clear();
    SelectedRow = -1;
    ++Clears;
  }
  int Count() const override { return int(Rows.size()); }
  int Selected() const override { return SelectedRow; }
  void Select(int row) override { SelectedRow = row; }
  QString Caption(int row) const override;
  std::vector<TFakeRow> Rows;
  int SelectedRow = -1;
  int Clears = 0;
  int Shows = 0;
};

struct TOpenedAlarm {
  QByteArray Title, Content;
  TDateTime Due = 0;
};

class TFakeAlarms : public TAlarmOpener {
 public:
  void OpenAlarm(const QByteArray& title, const QByteArray& content, TDateTime due) override {
    Opened.push_back({title, content, due});
    if (OnOpen) OnOpen();
  }
  void OpenNotice(const QByteArray& title, const QByteArray& content, TDateTime due, int minutesLeft) override {
    Notices.push_back({{title, content, due}, minutesLeft});
  }
  void AlarmDueAt(TDateTime due) override { DueAt.push_back(due); }
  // With HoldShown, what waits for the popups to be drawn waits in Held
  // until the test says they are (RunHeld); else it runs at once.
  void WhenShown(const std::function<void()>& then) override {
    if (HoldShown)
      Held.push_back(then);
    else
      then();
  }
  void RunHeld() {
    const std::vector<std::function<void()>> held = std::exchange(Held, {});
    for (const std::function<void()>& then : held) then();
  }
  bool HoldShown = false;
  std::vector<std::function<void()>> Held;
  struct TOpenedNotice {
    TOpenedAlarm Alarm;
    int MinutesLeft = 0;
  };
  std::vector<TOpenedAlarm> Opened;
  std::vector<TOpenedNotice> Notices;
  std::vector<TDateTime> DueAt;
  std::function<void()> OnOpen;
};

struct TShownBox {
  QString Text, Caption;
  TMsgIcon Icon;
  TMsgButtons Buttons;
};

// Answers every box with Answer and records what it showed; OnShow runs while
// the box is "open", as a nested event loop would.
class TFakeBoxes : public TMessageBoxes {
 public:
  TMsgResult Show(const QString& text, const QString& caption, TMsgIcon icon, TMsgButtons buttons) override {
    Shown.push_back({text, caption, icon, buttons});
    if (OnShow) OnShow();
    if (buttons == TMsgButtons::Ok) return TMsgResult::Ok;
    return Answer;
  }
  std::vector<TShownBox> Shown;
  TMsgResult Answer = TMsgResult::Yes;
  std::function<void()> OnShow;
};

// A WAV file written the way recorders write them: a RIFF header, a format
// chunk (the extensible form when asked), a text chunk, and the samples as
// given, already in the file's encoding (format 1 PCM, 3 floating point).
QByteArray MakeWav(int format, int bits, int channels, int rate, const QByteArray& samples, bool extensible = false);
// One second of a 440 Hz tone in 16-bit PCM mono at 8000 Hz: what plays.
QByteArray PlayableWav();
