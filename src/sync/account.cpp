// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/account.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTimer>

#include "platform/errors.h"
#include "platform/filestream.h"

namespace {

const QString kGroup = QStringLiteral("Sync");
const QString kKeyService = QStringLiteral("Koravel");
// How often a wait for the password looks whether the sync was stopped.
constexpr int kStopPollMs = 20;

}  // namespace

TSyncSettings LoadSyncSettings(const QString& iniPath) {
  TSyncSettings settings;
  // The INI reader would wait for ever on a FIFO.
  if (QFileInfo(iniPath).exists() && !QFileInfo(iniPath).isFile()) return settings;
  QSettings ini(iniPath, QSettings::IniFormat);
  ini.beginGroup(kGroup);
  settings.Url = ini.value(QStringLiteral("Url")).toString().trimmed();
  settings.User = ini.value(QStringLiteral("User")).toString();
  settings.Calendar = ini.value(QStringLiteral("Calendar")).toString().trimmed();
  bool ok = false;
  const int interval = ini.value(QStringLiteral("Interval"), TSyncSettings::kDefaultInterval).toInt(&ok);
  if (ok && interval >= 0 && interval <= TSyncSettings::kMaxInterval) settings.Interval = interval;
  settings.PasswordCommand = ini.value(QStringLiteral("PasswordCommand")).toString();
  settings.Trusted = ini.value(QStringLiteral("Trusted")).toStringList();
  return settings;
}

void SaveSyncSettings(const QString& iniPath, const TSyncSettings& settings) {
  if (QFileInfo(iniPath).exists() && !QFileInfo(iniPath).isFile()) throw EFCreateError(iniPath);
  {
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup(kGroup);
    ini.setValue(QStringLiteral("Url"), settings.Url);
    ini.setValue(QStringLiteral("User"), settings.User);
    ini.setValue(QStringLiteral("Calendar"), settings.Calendar);
    ini.setValue(QStringLiteral("Interval"), settings.Interval);
    ini.setValue(QStringLiteral("PasswordCommand"), settings.PasswordCommand);
    if (settings.Trusted.isEmpty())
      ini.remove(QStringLiteral("Trusted"));
    else
      ini.setValue(QStringLiteral("Trusted"), settings.Trusted);
    ini.endGroup();
    ini.sync();
    if (ini.status() == QSettings::AccessError) throw EFCreateError(iniPath);
  }
}

QString RunPasswordCommand(const QString& command, QString& error, int timeoutMs, const std::atomic_bool* stop) {
  QStringList words = QProcess::splitCommand(command);
  if (words.isEmpty()) {
    error = QCoreApplication::translate("account", "取密码的命令是空的");
    return {};
  }
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  const QString program = words.takeFirst();
  process.start(program, words);
  if (!process.waitForStarted(timeoutMs)) {
    error = QCoreApplication::translate("account", "无法运行取密码的命令“%1”").arg(program);
    return {};
  }
  // Waited for in short steps, so that a stop ends it at once.
  const QDeadlineTimer deadline(timeoutMs);
  while (!process.waitForFinished(stop ? kStopPollMs : timeoutMs) && process.state() != QProcess::NotRunning) {
    const bool stopped = stop && stop->load();
    if (!stopped && !deadline.hasExpired()) continue;
    process.kill();
    process.waitForFinished(timeoutMs);
    error = stopped ? StoppedError() : QCoreApplication::translate("account", "取密码的命令“%1”没有结束").arg(program);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    error = QCoreApplication::translate("account", "取密码的命令“%1”失败（退出码 %2）")
                .arg(program)
                .arg(process.exitCode());
    return {};
  }
  const QByteArray out = process.readAllStandardOutput();
  const qsizetype end = out.indexOf('\n');
  QByteArray line = end < 0 ? out : out.left(end);
  if (line.endsWith('\r')) line.chop(1);
  if (line.isEmpty()) error = QCoreApplication::translate("account", "取密码的命令“%1”没有输出密码").arg(program);
  return QString::fromUtf8(line);
}

QString StoredPasswordKey(const TSyncSettings& settings) {
  return settings.User + QLatin1Char('@') + QUrl(settings.Url).host();
}

namespace {

// Runs a key store job to its end, in a local loop, for at most ten seconds
// or until stop is set. A job left without its answer is abandoned, not
// destroyed under the store's pending call: it goes once this thread's loop
// runs again, or when the thread ends.
TKeyStore::TResult RunJob(QKeychain::Job* job, QString& detail, const std::atomic_bool* stop) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  bool finished = false;
  QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  QTimer stopWatch;
  if (stop) {
    QObject::connect(&stopWatch, &QTimer::timeout, &loop, [&] {
      if (stop->load()) loop.quit();
    });
    stopWatch.start(kStopPollMs);
  }
  job->setAutoDelete(false);
  job->start();
  deadline.start(10000);
  if (!finished && !(stop && stop->load())) loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (!finished) {
    QObject::disconnect(job, nullptr, &loop, nullptr);
    job->deleteLater();
    return TKeyStore::TResult::NoAnswer;
  }
  TKeyStore::TResult result = TKeyStore::TResult::Unavailable;
  if (job->error() == QKeychain::NoError)
    result = TKeyStore::TResult::Ok;
  else if (job->error() == QKeychain::EntryNotFound)
    result = TKeyStore::TResult::Missing;
  else
    detail = job->errorString();
  return result;
}

class TSystemKeyStore : public TKeyStore {
 public:
  TResult Read(const QString& key, QString& password, QString& detail, const std::atomic_bool* stop) override {
    auto* job = new QKeychain::ReadPasswordJob(kKeyService);
    job->setKey(key);
    const TResult result = RunJob(job, detail, stop);
    if (result == TResult::NoAnswer) return result;
    if (result == TResult::Ok) password = job->textData();
    delete job;
    return result;
  }
  TResult Write(const QString& key, const QString& password, QString& detail) override {
    auto* job = new QKeychain::WritePasswordJob(kKeyService);
    job->setKey(key);
    job->setTextData(password);
    const TResult result = RunJob(job, detail, nullptr);
    if (result != TResult::NoAnswer) delete job;
    return result;
  }
};

// Why the store gave no password, in words for the person.
QString KeyStoreError(TKeyStore::TResult result, const QString& detail) {
  switch (result) {
    case TKeyStore::TResult::Missing:
      return QCoreApplication::translate("account", "密钥库里没有这个帐号的密码");
    case TKeyStore::TResult::NoAnswer:
      return QCoreApplication::translate("account", "密钥库没有回答");
    case TKeyStore::TResult::Unavailable:
      return QCoreApplication::translate("account", "无法使用密钥库：%1").arg(detail);
    case TKeyStore::TResult::Ok:
      break;
  }
  return {};
}

}  // namespace

TKeyStore& SystemKeyStore() {
  static TSystemKeyStore store;
  return store;
}

QString ReadStoredPassword(TKeyStore& store, const QString& key, QString& error) {
  QString password, detail;
  const TKeyStore::TResult result = store.Read(key, password, detail, nullptr);
  if (result != TKeyStore::TResult::Ok) {
    error = KeyStoreError(result, detail);
    return {};
  }
  return password;
}

bool WriteStoredPassword(TKeyStore& store, const QString& key, const QString& password, QString& error) {
  QString detail;
  const TKeyStore::TResult result = store.Write(key, password, detail);
  if (result == TKeyStore::TResult::Ok) return true;
  // Nothing was found to be missing: a write that fails is the store failing.
  error = KeyStoreError(result == TKeyStore::TResult::Missing ? TKeyStore::TResult::Unavailable : result, detail);
  return false;
}

QString AccountPassword(const TSyncSettings& settings, TKeyStore& store, QString& error, const std::atomic_bool* stop,
                        int commandTimeoutMs) {
  if (settings.User.isEmpty()) return {};
  if (!settings.PasswordCommand.trimmed().isEmpty())
    return RunPasswordCommand(settings.PasswordCommand, error, commandTimeoutMs, stop);
  QString password, detail;
  const TKeyStore::TResult result = store.Read(StoredPasswordKey(settings), password, detail, stop);
  if (stop && stop->load()) {
    error = StoppedError();
    return {};
  }
  if (result == TKeyStore::TResult::Ok) return password;
  error = KeyStoreError(result, detail);
  // Without a store the sync can still get its password: say how.
  if (result != TKeyStore::TResult::Missing)
    error += QCoreApplication::translate("TSyncSettings",
                                         "（可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令）");
  return {};
}

TSyncAccount AccountOf(const TSyncSettings& settings, const QString& password) {
  TSyncAccount account;
  account.Url = QUrl(settings.Url);
  account.User = settings.User;
  account.Password = password;
  account.Calendar = settings.Calendar;
  account.Trusted = settings.Trusted;
  return account;
}

TActionResult SyncAction(const TExchangeContext& context) {
  const QString iniPath = context.Dir.SettingsPath();
  TSyncSettings settings = LoadSyncSettings(iniPath);
  if (!settings.Configured())
    return {1, {},
            QCoreApplication::translate("account",
                                        "还没有设置同步：在“设置”的“同步”里填服务器地址，或在 %1 的 [Sync] 里写 Url\n")
                .arg(iniPath)};
  QString error;
  const QString password = AccountPassword(settings, SystemKeyStore(), error);
  if (!error.isEmpty()) return {1, {}, QCoreApplication::translate("account", "同步失败：%1\n").arg(error)};
  const TSyncContext syncContext{context.Dir, context.Clock, context.Zone, context.Ids, {}, {}, {}};
  const TSyncReport report = RunSync(syncContext, AccountOf(settings, password));
  if (report.Ok && settings.Calendar.isEmpty() && !report.Calendar.isEmpty()) {
    settings.Calendar = report.Calendar;
    try {
      SaveSyncSettings(iniPath, settings);
    } catch (const EPlatformError& e) {
      return {1, {}, QCoreApplication::translate("account", "同步好了，但无法保存设置：%1\n").arg(e.Message())};
    }
  }
  QString text = report.Summary();
  if (!report.UntrustedFingerprint.isEmpty())
    text += QCoreApplication::translate("account",
                                        "\n要信任这个证书，在“设置”的“同步”里确认，或在 %1 的 [Sync] 里写 Trusted=%2")
                .arg(iniPath, report.UntrustedFingerprint);
  return {report.Ok ? 0 : 1, {}, text + QLatin1Char('\n')};
}
