// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <memory>

#include "platform/errors.h"
#include "store/settings.h"
#include "version.h"

namespace {

QString Usage(const QString& program) {
  return QStringLiteral(
             "用法：%1 [选项]\n"
             "Koravel：按设定的时间响铃的提醒与闹钟。\n"
             "\n"
             "选项：\n"
             "  -h, --help              显示这段说明后退出\n"
             "  -v, --version           显示版本后退出\n"
             "  --minimized             启动时只在通知区域显示图标（没有通知区域时最小化）\n"
             "  --data-dir <文件夹>     把提醒（Vesk.Dat）和设置保存在这个文件夹\n"
             "\n"
             "不指定 --data-dir 时，程序所在的文件夹里已有 Vesk.Dat 就用那里，\n"
             "否则用 ~/.local/share/Koravel。\n")
      .arg(program);
}

TCommandLine Failure(const QString& program, const QString& message) {
  TCommandLine result;
  result.Run = false;
  result.ExitCode = kUsageExitCode;
  result.Err = QStringLiteral("%1：%2\n\n").arg(program, message) + Usage(program);
  return result;
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
  const QString program =
      arguments.isEmpty() ? QStringLiteral("koravel") : QFileInfo(arguments.constFirst()).fileName();
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  const QCommandLineOption minimized(QStringLiteral("minimized"));
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("dir"));
  QCommandLineParser parser;
  parser.addOptions({help, version, minimized, dataDir});

  if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
    if (!parser.unknownOptionNames().isEmpty()) {
      const QString name = parser.unknownOptionNames().constFirst();
      return Failure(
          program,
          QStringLiteral("未知的选项“%1%2”").arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name));
    }
    return Failure(program, QStringLiteral("选项有误（%1）").arg(parser.errorText()));
  }
  if (!parser.positionalArguments().isEmpty())
    return Failure(program, QStringLiteral("多余的参数“%1”").arg(parser.positionalArguments().constFirst()));

  TCommandLine result;
  if (parser.isSet(help)) {
    result.Run = false;
    result.Out = Usage(program);
    return result;
  }
  if (parser.isSet(version)) {
    result.Run = false;
    result.Out = QStringLiteral("Koravel %1\n").arg(QLatin1String(KORAVEL_VERSION));
    return result;
  }
  if (parser.isSet(dataDir)) {
    result.DataDir = parser.value(dataDir);
    if (result.DataDir.isEmpty()) return Failure(program, QStringLiteral("--data-dir 后面要写一个文件夹"));
  }
  result.Minimized = parser.isSet(minimized);
  return result;
}

QStringList AutostartArguments(const QString& givenDataDir) {
  QStringList arguments{QStringLiteral("--minimized")};
  if (!givenDataDir.isEmpty()) arguments << QStringLiteral("--data-dir") << givenDataDir;
  return arguments;
}

void SetStartAtLogin(TAutostart& autostart, bool enabled, const QString& givenDataDir) {
  if (enabled)
    autostart.Enable(QCoreApplication::applicationFilePath(), AutostartArguments(givenDataDir));
  else
    autostart.Disable();
}

void FollowAutostartSetting(TSettingsStore& settings, TAutostart& autostart, const QString& givenDataDir) {
  settings.OnChange = nullptr;
  const bool enabled = autostart.IsEnabled();
  if (settings.Values().Autostart != enabled) {
    TSettings values = settings.Values();
    values.Autostart = enabled;
    // Only what the dialog shows is at stake: it can still be read from the entry next time.
    try {
      settings.Save(values);
    } catch (const EPlatformError&) {
    }
  }
  // Putting the setting back is a change too; it must not come round again.
  auto reverting = std::make_shared<bool>(false);
  settings.OnChange = [&settings, &autostart, givenDataDir, reverting](const TSettings& before,
                                                                       const TSettings& after) {
    if (*reverting || before.Autostart == after.Autostart) return;
    try {
      SetStartAtLogin(autostart, after.Autostart, givenDataDir);
    } catch (...) {
      TSettings back = after;
      back.Autostart = before.Autostart;
      *reverting = true;
      try {
        settings.Save(back);
      } catch (...) {
        // The first error is the one to tell.
      }
      *reverting = false;
      throw;
    }
  };
}
