// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>
#include <utility>

#include "exchange/actions.h"
#include "platform/datadir.h"
#include "platform/datetime.h"
#include "store/recordid.h"
#include "store/rulebook.h"
#include "sync/account.h"
#include "version.h"

namespace {

// The whole help is one translatable string with the program's name as %1; --help prints it on
// standard output, and Failure appends it to every usage error.
QString Usage(const QString& program) {
  return QCoreApplication::translate(
             "commandline",
             "用法：%1 [选项]\n"
             "Koravel：按设定的时间响铃的提醒与闹钟。\n"
             "\n"
             "选项：\n"
             "  -h, --help              显示这段说明后退出\n"
             "  -v, --version           显示版本后退出\n"
             "  --minimized             启动时只在通知区域显示图标（没有通知区域时最小化）\n"
             "  --data-dir <文件夹>     把提醒（Vesk.Dat）和设置保存在这个文件夹\n"
             "\n"
             "不开窗口、不需要图形桌面的操作（程序正在运行时也可以用）：\n"
             "  --add <标题> --at \"yyyy-MM-dd hh:mm:ss\" [--repeat once|hourly|daily|weekly|monthly|yearly|RRULE]\n"
             "        [--text <内容>]  添加一条提醒，在标准输出写出它的 UID\n"
             "        [--notice <分钟>]  每次到时间前这么多分钟先提前提醒一次\n"
             "  --list [--json]         列出提醒：下次时间、重复方式、标题（用制表符分开）\n"
             "  --delete <UID>          删除这条提醒（不存入备忘录）\n"
             "  --export <文件>         把全部提醒导出为 iCalendar（.ics）文件\n"
             "  --import <文件>         从 iCalendar（.ics）文件导入提醒\n"
             "  --sync                  用“设置”里的帐号和 CalDAV 服务器同步一次\n"
             "\n"
             "退出状态：0 完成，1 出错（原因写在标准错误），2 选项不对。\n"
             "\n"
             "不指定 --data-dir 时，程序所在的文件夹里已有 Vesk.Dat 就用那里，\n"
             "否则用 ~/.local/share/Koravel。\n")
      .arg(program);
}

// Each line of an action's error, after the program's name.
QString ErrorLines(const QString& program, const QString& text) {
  QString lines;
  // SkipEmptyParts drops blank lines, so a trailing newline adds no bare "program：" line; for
  // example "a\nb\n" from koravel gives "koravel：a" and "koravel：b".
  for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts))
    lines += QCoreApplication::translate("commandline", "%1：%2\n").arg(program, line);
  return lines;
}

TCommandLine Failure(const QString& program, const QString& message) {
  // Every usage error stops the program with kUsageExitCode, and puts the message, a blank line
  // and the full help on standard error.
  TCommandLine result;
  result.Run = false;
  result.ExitCode = kUsageExitCode;
  result.Err = QCoreApplication::translate("commandline", "%1：%2\n\n").arg(program, message) + Usage(program);
  return result;
}

}  // namespace

namespace {

// Qt's own options, which the application object takes out of the command
// line: those that take a value, then the switches.
const char* const kQtValueOptions[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry", "qwindowicon", "qwindowtitle",
    "display",  "geometry",           "style",         "stylesheet", "session",         "name",        "title",
    "visual",   "qmljsdebugger"};
// "sync" is registered here as Qt's switch. The "sync" option of ParseCommandLine is never added
// itself, so checking it reads this switch.
const char* const kQtSwitches[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// What stands for %1 when text is pattern filled in; empty when it is not.
QString OptionIn(const QString& text, const QString& pattern) {
  // Only the first %1 counts. The text must be strictly longer than the fixed parts, so the
  // filled-in part is never empty. For example, "Missing value after '--at'." against "Missing
  // value after '%1'." gives "--at".
  const qsizetype at = pattern.indexOf(QStringLiteral("%1"));
  if (at < 0) return {};
  const QStringView before = QStringView(pattern).left(at), after = QStringView(pattern).mid(at + 2);
  if (text.size() <= before.size() + after.size() || !text.startsWith(before) || !text.endsWith(after)) return {};
  return text.mid(before.size(), text.size() - before.size() - after.size());
}

// The parser's own complaint, in the program's language.
QString ParserError(const QCommandLineParser& parser) {
  // Only the first unknown name is reported, and its dashes come from its length: "x" becomes "-x"
  // and "foo" becomes "--foo".
  if (!parser.unknownOptionNames().isEmpty()) {
    const QString name = parser.unknownOptionNames().constFirst();
    return QCoreApplication::translate("commandline", "未知的选项“%1%2”")
        .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
  }
  // The parser's text is in whatever language Qt's own translation gives
  // it, so it is matched against Qt's text in that same language.
  const QString error = parser.errorText();
  if (const QString name = OptionIn(error, QCommandLineParser::tr("Missing value after '%1'.")); !name.isEmpty())
    return QCoreApplication::translate("commandline", "选项“%1”后面要写一个值").arg(name);
  if (const QString name = OptionIn(error, QCommandLineParser::tr("Unexpected value after '%1'.")); !name.isEmpty())
    return QCoreApplication::translate("commandline", "选项“%1”不带值").arg(name);
  // Any other complaint, or a Qt text that neither pattern matches, ends in this general message.
  return QCoreApplication::translate("commandline", "选项不对");
}

}  // namespace

TCommandLine ParseCommandLine(const QStringList& arguments) {
  // Only the last path part of the first argument is used, so "/usr/bin/koravel" gives "koravel";
  // an empty list falls back to "koravel".
  const QString program =
      arguments.isEmpty() ? QStringLiteral("koravel") : QFileInfo(arguments.constFirst()).fileName();
  const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
  const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
  const QCommandLineOption minimized(QStringLiteral("minimized"));
  // Options given a value name take a value; the rest are switches.
  const QCommandLineOption dataDir(QStringLiteral("data-dir"), QString(), QStringLiteral("dir"));
  const QCommandLineOption add(QStringLiteral("add"), QString(), QStringLiteral("title"));
  const QCommandLineOption at(QStringLiteral("at"), QString(), QStringLiteral("moment"));
  const QCommandLineOption repeat(QStringLiteral("repeat"), QString(), QStringLiteral("mode"));
  const QCommandLineOption text(QStringLiteral("text"), QString(), QStringLiteral("text"));
  const QCommandLineOption notice(QStringLiteral("notice"), QString(), QStringLiteral("minutes"));
  const QCommandLineOption list(QStringLiteral("list"));
  const QCommandLineOption json(QStringLiteral("json"));
  const QCommandLineOption remove(QStringLiteral("delete"), QString(), QStringLiteral("uid"));
  const QCommandLineOption exportTo(QStringLiteral("export"), QString(), QStringLiteral("file"));
  const QCommandLineOption importFrom(QStringLiteral("import"), QString(), QStringLiteral("file"));
  // Qt's X11 switch "-sync" has the same name: ours is "--sync" alone.
  const QCommandLineOption sync(QStringLiteral("sync"));
  QCommandLineParser parser;
  // "-platform offscreen" is one of Qt's options, not "-p -l -a ...".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions(
      {help, version, minimized, dataDir, add, at, repeat, text, notice, list, json, remove, exportTo, importFrom});
  // Qt's options are registered only so that any left in the arguments are not refused as unknown;
  // their values are never read.
  for (const char* name : kQtValueOptions)
    parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
  for (const char* name : kQtSwitches) parser.addOption(QCommandLineOption(QString::fromLatin1(name)));

  // The parser treats the first element as the program, so an empty list is replaced by the name
  // alone.
  if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments))
    return Failure(program, ParserError(parser));
  // Any positional argument is refused, and only the first one is named.
  if (!parser.positionalArguments().isEmpty())
    return Failure(
        program,
        QCoreApplication::translate("commandline", "多余的参数“%1”").arg(parser.positionalArguments().constFirst()));

  TCommandLine result;
  result.Program = program;
  // Help and version return before any other check, so "--help --list" prints the help without
  // checking --list.
  if (parser.isSet(help)) {
    result.Run = false;
    result.Out = Usage(program).toUtf8();
    return result;
  }
  if (parser.isSet(version)) {
    result.Run = false;
    result.Out = QStringLiteral("Koravel %1\n").arg(QLatin1String(KORAVEL_VERSION)).toUtf8();
    return result;
  }
  // An explicitly empty value, as in --data-dir "", is refused. When the option is absent, DataDir
  // stays empty and ChooseDataDir decides.
  if (parser.isSet(dataDir)) {
    result.DataDir = parser.value(dataDir);
    if (result.DataDir.isEmpty())
      return Failure(program, QCoreApplication::translate("commandline", "--data-dir 后面要写一个文件夹"));
  }
  result.Minimized = parser.isSet(minimized);

  const std::pair<const QCommandLineOption*, TCommandAction> actions[] = {
      {&add, TCommandAction::Add},         {&list, TCommandAction::List},         {&remove, TCommandAction::Delete},
      {&exportTo, TCommandAction::Export}, {&importFrom, TCommandAction::Import}, {&sync, TCommandAction::Sync}};
  for (const auto& [option, action] : actions) {
    // Because single-dash words parse as long options, Qt's "-sync" also sets this switch, so only
    // a literal "--sync" argument selects the action. A second action of any kind is refused,
    // whatever the order.
    if (!parser.isSet(*option) || (option == &sync && !arguments.contains(QStringLiteral("--sync")))) continue;
    if (result.Action != TCommandAction::None)
      return Failure(program, QCoreApplication::translate(
                                  "commandline", "--add、--list、--delete、--export、--import、--sync 一次只能用一个"));
    result.Action = action;
  }
  // --minimized only concerns the window, so it is refused together with any action.
  if (result.Action != TCommandAction::None && result.Minimized)
    return Failure(program, QCoreApplication::translate("commandline", "--minimized 只用于打开窗口"));
  const bool adding = result.Action == TCommandAction::Add;
  // Add-only options without --add are refused by their first name, giving for example "--at 只和
  // --add 一起用".
  for (const QCommandLineOption* option : {&at, &repeat, &text, &notice})
    if (parser.isSet(*option) && !adding)
      return Failure(
          program,
          QCoreApplication::translate("commandline", "--%1 只和 --add 一起用").arg(option->names().constFirst()));
  if (parser.isSet(json) && result.Action != TCommandAction::List)
    return Failure(program, QCoreApplication::translate("commandline", "--json 只和 --list 一起用"));
  if (adding) {
    result.Title = parser.value(add);
    result.At = parser.value(at);
    // Without --repeat, a reminder rings once.
    result.Repeat = parser.isSet(repeat) ? parser.value(repeat) : QStringLiteral("once");
    result.Text = parser.value(text);
    if (parser.isSet(notice)) {
      bool number = false;
      result.NoticeMinutes = parser.value(notice).toInt(&number);
      // The value must be a whole number from 0 to kMaxNoticeMinutes inclusive; "abc" fails the
      // conversion and "-5" fails the range.
      if (!number || result.NoticeMinutes < 0 || result.NoticeMinutes > kMaxNoticeMinutes)
        return Failure(
            program,
            QCoreApplication::translate("commandline", "--notice 要写 0 到 %1 之间的分钟数").arg(kMaxNoticeMinutes));
    }
    // The order of these checks decides which error is shown: a bad --notice is reported before a
    // missing --at.
    if (!parser.isSet(at))
      return Failure(program, QCoreApplication::translate("commandline", "--add 要用 --at 写出时间"));
    // The string is only checked here and is kept as typed; an impossible date such as "2026-02-30
    // 10:00:00" is invalid and refused.
    if (!QDateTime::fromString(result.At, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid())
      return Failure(
          program,
          QCoreApplication::translate("commandline", "时间“%1”不对，要写成 yyyy-MM-dd hh:mm:ss").arg(result.At));
    static const QStringList kRepeats{QStringLiteral("once"),   QStringLiteral("hourly"),  QStringLiteral("daily"),
                                      QStringLiteral("weekly"), QStringLiteral("monthly"), QStringLiteral("yearly")};
    // An RRULE is read, and refused with its reason, by the action.
    if (!kRepeats.contains(result.Repeat) && !result.Repeat.startsWith(QLatin1String("FREQ="), Qt::CaseInsensitive))
      return Failure(program, QCoreApplication::translate(
                                  "commandline",
                                  "--repeat 只能是 once、hourly、daily、weekly、monthly、yearly 或一条 RRULE"
                                  "（如 \"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\"）"));
  }
  // These fields are filled whatever the action. File takes --export's value only for Export, and
  // --import's otherwise, which is empty when it was not given.
  result.Json = parser.isSet(json);
  result.Uid = parser.value(remove);
  result.File = result.Action == TCommandAction::Export ? parser.value(exportTo) : parser.value(importFrom);
  // Values that are present but empty, as in --delete "", are refused here; the other actions need
  // none of these values.
  if ((result.Action == TCommandAction::Delete && result.Uid.isEmpty()) ||
      ((result.Action == TCommandAction::Export || result.Action == TCommandAction::Import) && result.File.isEmpty()))
    return Failure(program, QCoreApplication::translate("commandline", "选项后面的值不能是空的"));
  return result;
}

TCommandLine RunCommandAction(const TCommandLine& commandLine) {
  // The parsed command line is copied, and Run is always false: after an action the window is
  // never opened.
  TCommandLine result = commandLine;
  result.Run = false;
  // The data folder is chosen from the explicit --data-dir, the executable's folder and the user
  // data folder. Any problem ends with exit status 1 before an action runs.
  const TDataDirChoice choice =
      ChooseDataDir(commandLine.DataDir, TDataDir::ExecutableDir().Dir(), TDataDir::UserDataDir());
  const QString program = commandLine.Program.isEmpty() ? QStringLiteral("koravel") : commandLine.Program;
  if (!choice.Problem.isEmpty()) {
    result.ExitCode = 1;
    result.Err = ErrorLines(program, choice.Problem + QLatin1Char('\n'));
    return result;
  }
  const TSystemClock clock;
  // Each action gets the chosen folder, the system clock, the system time zone's id, RandomId and
  // a lock that waits kActionLockWait.
  const TExchangeContext context{
      TDataDir(choice.Dir), clock, {QTimeZone::systemTimeZoneId()}, RandomId, LockWaitFor(kActionLockWait)};
  TActionResult done;
  switch (commandLine.Action) {
    case TCommandAction::Add:
      done = AddAction(context, commandLine.Title, commandLine.At, commandLine.Repeat, commandLine.Text,
                       commandLine.NoticeMinutes);
      break;
    case TCommandAction::List:
      done = ListAction(context, commandLine.Json);
      break;
    case TCommandAction::Delete:
      done = DeleteAction(context, commandLine.Uid);
      break;
    case TCommandAction::Export:
      done = ExportAction(context, commandLine.File);
      break;
    case TCommandAction::Import:
      done = ImportAction(context, commandLine.File);
      break;
    case TCommandAction::Sync:
      done = SyncAction(context);
      break;
    // With no action, done keeps its default values, and these are what is returned.
    case TCommandAction::None:
      break;
  }
  result.ExitCode = done.ExitCode;
  result.Out = done.Out;
  // On success the action's Err passes through untouched; on failure each line is prefixed with
  // the program's name.
  result.Err = done.ExitCode == 0 ? done.Err : ErrorLines(program, done.Err);
  return result;
}

QString NoDisplayMessage(const QStringList& arguments, const QString& display, const QString& waylandDisplay,
                         const QString& qpaPlatform) {
  // No message is given when any of DISPLAY, WAYLAND_DISPLAY or the platform variable is set, or
  // when a platform option appears in any of its four spellings, with or without "=".
  if (!display.isEmpty() || !waylandDisplay.isEmpty() || !qpaPlatform.isEmpty()) return QString();
  for (const QString& argument : arguments)
    if (argument == QLatin1String("-platform") || argument == QLatin1String("--platform") ||
        argument.startsWith(QLatin1String("-platform=")) || argument.startsWith(QLatin1String("--platform=")))
      return QString();
  // Otherwise this one-line message is returned for the caller to show before exiting.
  return QCoreApplication::translate(
      "commandline", "Koravel 的窗口需要图形桌面，这里没有（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。\n");
}
