// SPDX-License-Identifier: GPL-3.0-or-later
#include "testutil.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "logcapture.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "schedule/refresh.h"
#include "store/recordid.h"

TDateTime Moment(const QString& text) {
  // "yyyy-mm-dd hh:mm:ss[.zzz]"
  const int y = text.mid(0, 4).toInt(), mo = text.mid(5, 2).toInt(), d = text.mid(8, 2).toInt();
  const int h = text.mid(11, 2).toInt(), mi = text.mid(14, 2).toInt(), s = text.mid(17, 2).toInt();
  const int ms = text.size() > 20 ? text.mid(20, 3).toInt() : 0;
  return EncodeDate(y, mo, d) + EncodeTime(h, mi, s, ms);
}

QString Text(TDateTime moment) {
  return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), moment, ProgramFormatSettings());
}

QString ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const EPlatformError& e) {
    return e.Message();
  }
  return kNoError;
}

QByteArray Gbk(const QString& text) {
  return ToGbk(text);
}

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read test file");
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write test file");
}

TReminderRecord MakeRecord(const QByteArray& title, int mode, const char* setTime, const QString& nextTime,
                           const QByteArray& content) {
  TReminderRecord r;
  std::memset(&r, 0, sizeof r);
  SetSlotText(r.Title, title);
  r.Active = 1;
  r.Mode = mode;
  SetSlotText(r.SetTime, QByteArray(setTime));
  r.NextTime = nextTime.isEmpty() ? 0 : Moment(nextTime);
  SetSlotText(r.Content, content);
  return r;
}

TReminderRecord MakeRuleRecord(const QByteArray& title, uint64_t id, const TRepeatRule& rule, TDateTime next,
                               TRuleBook& rules) {
  TReminderRecord r = MakeRecord(title, NearestMode(rule.Text), "0101000000", QString());
  SetSlotText(r.SetTime, FormatDateTime(QStringLiteral("mmddhhnnss"), rule.Start, ProgramFormatSettings()).toLatin1());
  r.NextTime = next;
  SetRecordId(r, id);
  rules[id] = EntryFor(rule, r);
  return r;
}

QByteArray MakeDataFile(uint32_t count, const std::vector<TReminderRecord>& records) {
  TDataHeader h{count, {'V', 'Q', 0, 0}};
  QByteArray bytes(reinterpret_cast<const char*>(&h), sizeof h);
  for (const auto& r : records) bytes.append(reinterpret_cast<const char*>(&r), sizeof r);
  return bytes;
}

QByteArray MakeDataFile(const std::vector<TReminderRecord>& records) {
  return MakeDataFile(uint32_t(records.size()), records);
}

TReminderRecord RecordAt(const QByteArray& file, uint32_t index) {
  TReminderRecord r;
  const qsizetype at = 8 + qsizetype(index) * 320;
  if (file.size() < at + 320) throw std::runtime_error("record beyond the file");
  std::memcpy(&r, file.constData() + at, sizeof r);
  return r;
}

TTempDataDir::TTempDataDir() {
  if (!FTemp.isValid()) throw std::runtime_error("no temporary directory");
}

QString TFakeRows::Caption(int row) const {
  return FromGbk(Rows[size_t(row)].Caption);
}

void TFakeRows::Show(const TDataImage& image) {
  Rows.clear();
  SelectedRow = -1;
  ++Shows;
  const uint32_t present = image.RecordsPresent();
  for (uint32_t i = 0; i < present; ++i) {
    const TReminderRecord record = ReadRecord(image, i);
    TFakeRow row{SlotText(record.Title), {}};
    const QString text = SecondColumnText(record.Mode, record.NextTime);
    if (!text.isEmpty()) row.SubItems << text;
    Rows.push_back(row);
  }
}

std::optional<QByteArray> RunInChild(const std::function<QByteArray()>& action, unsigned seconds) {
  int out[2];
  if (::pipe(out) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    ::close(out[0]);
    ::alarm(seconds);
    const QByteArray result = action();
    qsizetype done = 0;
    while (done < result.size()) {
      const ssize_t n = ::write(out[1], result.constData() + done, size_t(result.size() - done));
      if (n <= 0) ::_exit(1);
      done += n;
    }
    ::_exit(0);
  }
  ::close(out[1]);
  QByteArray result;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.append(buffer, n);
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return result;
}

TOtherProcessHold::TOtherProcessHold(const QString& path, int lock) {
  int ready[2], release[2];
  if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
  const QByteArray native = QFile::encodeName(path);
  FPid = ::fork();
  if (FPid == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(native.constData(), O_RDONLY);
    const char ok = fd >= 0 && ::flock(fd, lock | LOCK_NB) == 0 ? 'y' : 'n';
    char c;
    if (::write(ready[1], &ok, 1) == 1)
      while (::read(release[0], &c, 1) < 0 && errno == EINTR) {
      }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  FRelease = release[1];
  char ok = 'n';
  while (::read(ready[0], &ok, 1) < 0 && errno == EINTR) {
  }
  ::close(ready[0]);
  FHeld = FPid > 0 && ok == 'y';
}

void TOtherProcessHold::Release() {
  if (FRelease >= 0) ::close(FRelease);
  FRelease = -1;
  if (FPid > 0) {
    int status;
    ::waitpid(FPid, &status, 0);
  }
  FPid = -1;
}

namespace {

void Put16(QByteArray& out, int value) {
  out.append(char(value & 0xff)).append(char((value >> 8) & 0xff));
}
void Put32(QByteArray& out, qint64 value) {
  Put16(out, int(value & 0xffff));
  Put16(out, int((value >> 16) & 0xffff));
}

TLogCapture* gCapture = nullptr;

}  // namespace

QByteArray MakeWav(int format, int bits, int channels, int rate, const QByteArray& samples, bool extensible) {
  QByteArray fmt;
  Put16(fmt, extensible ? 0xFFFE : format);
  Put16(fmt, channels);
  Put32(fmt, rate);
  Put32(fmt, qint64(rate) * channels * bits / 8);
  Put16(fmt, channels * bits / 8);
  Put16(fmt, bits);
  if (extensible) {
    Put16(fmt, 22);
    Put16(fmt, bits);
    Put32(fmt, channels == 1 ? 4 : 3);
    // KSDATAFORMAT_SUBTYPE_PCM or _IEEE_FLOAT: the format, then a fixed tail.
    Put16(fmt, format);
    fmt.append(QByteArray::fromHex("000000001000800000aa00389b71"));
  }
  QByteArray text("INFOISFT\x05\x00\x00\x00test\x00\x00", 18);
  QByteArray wav("RIFF");
  Put32(wav, 4 + 8 + fmt.size() + 8 + text.size() + 8 + samples.size() + (samples.size() & 1));
  wav.append("WAVEfmt ");
  Put32(wav, fmt.size());
  wav.append(fmt).append("LIST");
  Put32(wav, text.size());
  wav.append(text).append("data");
  Put32(wav, samples.size());
  wav.append(samples);
  if (samples.size() & 1) wav.append('\0');
  return wav;
}

QByteArray PlayableWav() {
  QByteArray samples;
  for (int i = 0; i < 8000; ++i) Put16(samples, int(std::lround(8000 * std::sin(i * 2 * M_PI * 440 / 8000))));
  return MakeWav(1, 16, 1, 8000, samples);
}

TLogCapture::TLogCapture(const char* category) : FCategory(category) {
  gCapture = this;
  QLoggingCategory::setFilterRules(QString::fromLatin1(FCategory) + QStringLiteral(".debug=true"));
  FPrevious = qInstallMessageHandler(&TLogCapture::Handler);
}

TLogCapture::~TLogCapture() {
  qInstallMessageHandler(FPrevious);
  QLoggingCategory::setFilterRules(QString());
  gCapture = nullptr;
}

void TLogCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (gCapture && context.category && gCapture->FCategory == context.category)
    gCapture->FLines << message;
  else if (gCapture && gCapture->FPrevious)
    gCapture->FPrevious(type, context, message);
}

const QString kFakeTimeLibrary = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");

QProcessEnvironment RealProgramEnvironment(const QString& home, const QString& moment) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
  env.insert(QStringLiteral("LD_PRELOAD"), kFakeTimeLibrary);
  // The sanitizers' runtime would refuse to run behind a preloaded library.
  env.insert(QStringLiteral("ASAN_OPTIONS"),
             env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
  env.insert(QStringLiteral("FAKETIME"), moment);
  env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
  // Without this, its fix for older C libraries can end a timed wait on the
  // monotonic clock early: Qt's wait for the network's thread at the exit
  // then gives up and leaves that thread running (a leak to the sanitizer).
  env.insert(QStringLiteral("FAKETIME_FORCE_MONOTONIC_FIX"), QStringLiteral("0"));
  // The program's own language, whatever the machine's locale: LANGUAGE
  // comes first in the desktop's list of languages.
  env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("zh_CN"));
  return env;
}
