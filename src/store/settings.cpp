// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/settings.h"

#include <QSettings>
#include <QVariant>

#include "platform/errors.h"
#include "platform/filestream.h"
#include "platform/logging.h"

namespace {

const QString kSoundOn = QStringLiteral("Sound/On");
const QString kSoundFile = QStringLiteral("Sound/File");
const QString kSoundRepeat = QStringLiteral("Sound/Repeat");
const QString kRingMinutes = QStringLiteral("Sound/RingMinutes");
const QString kReRingMinutes = QStringLiteral("Sound/ReRingMinutes");
const QString kSnoozeMinutes = QStringLiteral("Snooze/Minutes");
const QString kNotifications = QStringLiteral("Desktop/Notifications");
const QString kAutostart = QStringLiteral("Desktop/Autostart");
const QString kTrayHintShown = QStringLiteral("Desktop/TrayHintShown");
const QString kSortColumn = QStringLiteral("List/SortColumn");
const QString kSortOrder = QStringLiteral("List/SortOrder");
const QString kShowTimeLeft = QStringLiteral("List/ShowTimeLeft");
const QString kWindowWidth = QStringLiteral("Window/Width");
const QString kWindowHeight = QStringLiteral("Window/Height");
const QString kLanguage = QStringLiteral("Interface/Language");

const QString kOnce = QStringLiteral("once");
const QString kUntilClosed = QStringLiteral("untilclosed");
const QString kAscending = QStringLiteral("ascending");
const QString kDescending = QStringLiteral("descending");
const QString kSystemLanguage = QStringLiteral("system");
const QString kChinese = QStringLiteral("zh");
const QString kEnglish = QStringLiteral("en");

QString LanguageText(TInterfaceLanguage language) {
  switch (language) {
    case TInterfaceLanguage::Chinese:
      return kChinese;
    case TInterfaceLanguage::English:
      return kEnglish;
    case TInterfaceLanguage::System:
      break;
  }
  return kSystemLanguage;
}

// An INI file gives every plain value as a text; lists, "@Variant(...)" and
// the like come back as other types and are not ours. (Values this process
// wrote itself come back with the type they were written with.)
bool ReadText(const QSettings& ini, const QString& key, QString& text) {
  const QVariant value = ini.value(key);
  if (value.typeId() != QMetaType::QString) return false;
  text = value.toString().trimmed();
  return true;
}

// Each reader leaves the target alone and answers false when the key is
// there but holds something else than its kind of value.
bool ReadBool(const QSettings& ini, const QString& key, bool& target) {
  const QVariant value = ini.value(key);
  if (value.typeId() == QMetaType::Bool) {
    target = value.toBool();
    return true;
  }
  QString text;
  if (!ReadText(ini, key, text)) return false;
  text = text.toLower();
  if (text == QLatin1String("true") || text == QLatin1String("1")) {
    target = true;
  } else if (text == QLatin1String("false") || text == QLatin1String("0")) {
    target = false;
  } else {
    return false;
  }
  return true;
}

bool ReadNumber(const QSettings& ini, const QString& key, int low, int high, int& target) {
  const QVariant value = ini.value(key);
  QString text;
  if (value.typeId() == QMetaType::Int)
    text = QString::number(value.toInt());
  else if (!ReadText(ini, key, text))
    return false;
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < low || number > high) return false;
  target = number;
  return true;
}

bool ReadMinutes(const QSettings& ini, const QString& key, int& target) {
  return ReadNumber(ini, key, TSettings::kMinSnoozeMinutes, TSettings::kMaxSnoozeMinutes, target);
}

// Zero has a meaning of its own here (until closed, never).
bool ReadRingMinutes(const QSettings& ini, const QString& key, int& target) {
  return ReadNumber(ini, key, 0, TSettings::kMaxRingMinutes, target);
}

bool ReadSortColumn(const QSettings& ini, const QString& key, int& target) {
  return ReadNumber(ini, key, TSettings::kFileOrder, TSettings::kLastListColumn, target);
}

bool ReadWindowSide(const QSettings& ini, const QString& key, int& target) {
  return ReadNumber(ini, key, 0, TSettings::kMaxWindowSide, target);
}

bool ReadSortOrder(const QSettings& ini, const QString& key, bool& descending) {
  QString text;
  if (!ReadText(ini, key, text)) return false;
  text = text.toLower();
  if (text != kAscending && text != kDescending) return false;
  descending = text == kDescending;
  return true;
}

bool ReadRepeat(const QSettings& ini, const QString& key, TSoundRepeat& target) {
  QString text;
  if (!ReadText(ini, key, text)) return false;
  text = text.toLower();
  if (text == kOnce) {
    target = srOnce;
  } else if (text == kUntilClosed) {
    target = srUntilClosed;
  } else {
    return false;
  }
  return true;
}

bool ReadLanguage(const QSettings& ini, const QString& key, TInterfaceLanguage& target) {
  QString text;
  if (!ReadText(ini, key, text)) return false;
  text = text.toLower();
  for (const TInterfaceLanguage language :
       {TInterfaceLanguage::System, TInterfaceLanguage::Chinese, TInterfaceLanguage::English}) {
    if (text == LanguageText(language)) {
      target = language;
      return true;
    }
  }
  return false;
}

// A line that is neither blank, a comment, a section nor a key with a value:
// a file cut short or written by something else. The INI reader passes over
// some of these without a word.
bool HasStrayLine(const QByteArray& file) {
  for (const QByteArray& raw : file.split('\n')) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
    if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('=')) return true;
  }
  return false;
}

}  // namespace

TSettingsStore::TSettingsStore(QString path) : FPath(std::move(path)) {
  Load();
}

void TSettingsStore::Load() {
  FValues = TSettings();
  FDamaged = false;
  FRefusal = NotARegularFile(FPath);
  if (!FRefusal.isEmpty() || !FileExists(FPath)) return;
  bool ok = true;
  try {
    ok = !HasStrayLine(LoadFileImage(FPath));
  } catch (const EPlatformError&) {
    ok = false;
  }
  const QSettings ini(FPath, QSettings::IniFormat);
  ok = ok && ini.status() == QSettings::NoError;
  const auto read = [&](const QString& key, auto reader, auto& target) {
    if (ini.contains(key) && !reader(ini, key, target)) ok = false;
  };
  read(kSoundOn, ReadBool, FValues.SoundOn);
  read(kSoundFile, ReadText, FValues.SoundFile);
  read(kSoundRepeat, ReadRepeat, FValues.Repeat);
  read(kRingMinutes, ReadRingMinutes, FValues.RingMinutes);
  read(kReRingMinutes, ReadRingMinutes, FValues.ReRingMinutes);
  read(kSnoozeMinutes, ReadMinutes, FValues.SnoozeMinutes);
  read(kNotifications, ReadBool, FValues.DesktopNotifications);
  read(kAutostart, ReadBool, FValues.Autostart);
  read(kTrayHintShown, ReadBool, FValues.TrayHintShown);
  read(kSortColumn, ReadSortColumn, FValues.ListSortColumn);
  read(kSortOrder, ReadSortOrder, FValues.ListSortDescending);
  read(kShowTimeLeft, ReadBool, FValues.ListShowTimeLeft);
  read(kWindowWidth, ReadWindowSide, FValues.WindowWidth);
  read(kWindowHeight, ReadWindowSide, FValues.WindowHeight);
  read(kLanguage, ReadLanguage, FValues.Language);
  FDamaged = !ok;
  if (FDamaged) qCDebug(lcStore) << "settings file damaged, defaults kept for what cannot be read:" << FPath;
}

void TSettingsStore::Save(const TSettings& values) {
  // The INI writer reads the file first, and would wait on a FIFO for ever.
  if (!NotARegularFile(FPath).isEmpty()) throw EFCreateError(FPath);
  // What could not be read may still mean something to a person; keep it.
  if (FDamaged && FileExists(FPath)) SaveFileImage(BackupPath(), LoadFileImage(FPath));
  {
    QSettings ini(FPath, QSettings::IniFormat);
    ini.setValue(kSoundOn, values.SoundOn);
    ini.setValue(kSoundFile, values.SoundFile);
    ini.setValue(kSoundRepeat, values.Repeat == srOnce ? kOnce : kUntilClosed);
    ini.setValue(kRingMinutes, values.RingMinutes);
    ini.setValue(kReRingMinutes, values.ReRingMinutes);
    ini.setValue(kSnoozeMinutes, values.SnoozeMinutes);
    ini.setValue(kNotifications, values.DesktopNotifications);
    ini.setValue(kAutostart, values.Autostart);
    ini.setValue(kTrayHintShown, values.TrayHintShown);
    ini.setValue(kSortColumn, values.ListSortColumn);
    ini.setValue(kSortOrder, values.ListSortDescending ? kDescending : kAscending);
    ini.setValue(kShowTimeLeft, values.ListShowTimeLeft);
    ini.setValue(kWindowWidth, values.WindowWidth);
    ini.setValue(kWindowHeight, values.WindowHeight);
    ini.setValue(kLanguage, LanguageText(values.Language));
    ini.sync();
    // A syntax error of the old file stays in the status after the rewrite;
    // only a failed write counts here.
    if (ini.status() == QSettings::AccessError) throw EFCreateError(FPath);
  }
  const TSettings before = FValues;
  FValues = values;
  FDamaged = false;
  if (OnChange) OnChange(before, FValues);
}
