// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/autostart.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <cerrno>
#include <cstdio>

#include "platform/appid.h"
#include "platform/errors.h"
#include "platform/filestream.h"

// GenericConfigLocation is the XDG configuration home, so the entry lands in its autostart folder.
TAutostart::TAutostart() : TAutostart(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) {}

TAutostart::TAutostart(const QString& configHome) : FDir(QDir(configHome).filePath(QStringLiteral("autostart"))) {}

QString TAutostart::EntryPath() const {
  return QDir(FDir).filePath(kApplicationId + QStringLiteral(".desktop"));
}

void TAutostart::Enable(const QString& program, const QStringList& arguments) {
  const QString path = EntryPath();
  // When the path holds a folder, FIFO or other non-file, this raises before QSaveFile would try
  // to write there.
  if (!Refusal().isEmpty()) throw EFCreateError(path);
  QSaveFile file(path);
  // mkpath also creates a missing autostart folder and succeeds when it already exists. QSaveFile
  // writes to a temporary file that commit renames into place, so a failure leaves any earlier
  // entry untouched.
  if (!QDir().mkpath(FDir) || !file.open(QIODevice::WriteOnly)) throw EFCreateError(path);
  const QByteArray text = AutostartEntry(program, arguments).toUtf8();
  // A short write and a failed commit both raise; an uncommitted QSaveFile discards its temporary
  // file.
  if (file.write(text) != text.size() || !file.commit()) throw EFCreateError(path);
}

void TAutostart::Disable() {
  const QByteArray path = QFile::encodeName(EntryPath());
  // A missing entry (ENOENT) already means disabled; any other failure is raised with its errno.
  if (std::remove(path.constData()) != 0 && errno != ENOENT) throw EOSError::FromErrno(errno);
}

QString TAutostart::Refusal() const {
  return NotARegularFile(EntryPath());
}

bool TAutostart::IsEnabled() const {
  // Refusal comes first so that LoadFileImage only ever opens a regular file.
  if (!Refusal().isEmpty() || !FileExists(EntryPath())) return false;
  QByteArray text;
  try {
    text = LoadFileImage(EntryPath());
  } catch (const EPlatformError&) {
    return false;
  }
  // Only keys inside the [Desktop Entry] group count; a later group header switches inEntry off
  // again.
  bool inEntry = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.startsWith('[')) {
      inEntry = line == "[Desktop Entry]";
    } else if (inEntry) {
      // For "Hidden = true" the key is "Hidden" and the value "true". A line without "=" makes
      // both key and value the whole line, so it matches neither switch.
      const QByteArray key = line.left(line.indexOf('=')).trimmed();
      const QByteArray value = line.mid(line.indexOf('=') + 1).trimmed();
      if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
        return false;
    }
  }
  // An entry without either switch counts as enabled.
  return true;
}

QString DesktopExecArgument(const QString& argument) {
  // The reserved characters of the Exec key; an argument with one is quoted.
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument is quoted so that it stays as "" instead of vanishing from the command line.
  bool quote = argument.isEmpty();
  for (const QChar c : argument) quote = quote || kReserved.contains(c);

  QString exec;
  if (quote) exec += QLatin1Char('"');
  for (const QChar c : argument) {
    // Inside quotes, only these four characters need a backslash.
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) exec += QLatin1Char('\\');
    exec += c;
    // "%" starts a field code.
    if (c == u'%') exec += QLatin1Char('%');
  }
  if (quote) exec += QLatin1Char('"');

  // The key's value is a string, whose own escapes come on top.
  QString value;
  // Example: x"y becomes "x\"y" after quoting, and this pass doubles the backslash, giving "x\\"y"
  // in the file.
  for (const QChar c : exec) {
    if (c == u'\\')
      value += QStringLiteral("\\\\");
    else if (c == u'\n')
      value += QStringLiteral("\\n");
    else if (c == u'\t')
      value += QStringLiteral("\\t");
    else if (c == u'\r')
      value += QStringLiteral("\\r");
    else
      value += c;
  }
  return value;
}

QString AutostartEntry(const QString& program, const QStringList& arguments) {
  QString exec = DesktopExecArgument(program);
  // The program comes first, then each argument, separated by single spaces.
  for (const QString& argument : arguments) exec += QLatin1Char(' ') + DesktopExecArgument(argument);
  // With several arguments, arg substitutes %1 and %2 in one pass, so "%" text inside exec is
  // never taken for a placeholder.
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=Koravel\n"
             "GenericName=Reminder\n"
             "GenericName[zh_CN]=提醒闹钟\n"
             "Comment=Reminders and alarms that ring at the time you set\n"
             "Comment[zh_CN]=按您设定的时间响铃的提醒与闹钟\n"
             "Exec=%1\n"
             "Icon=%2\n"
             "Terminal=false\n"
             "X-GNOME-Autostart-enabled=true\n")
      .arg(exec, kApplicationId);
}
