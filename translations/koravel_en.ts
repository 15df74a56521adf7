<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>QCommandLineParser</name>
    <message>
        <source>Missing value after &apos;%1&apos;.</source>
        <translation>Missing value after &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unexpected value after &apos;%1&apos;.</source>
        <translation>Unexpected value after &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>TAboutFrm</name>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>如果您也经常忘事儿的话，那么也献给您。别让媳妇们成天唠叨。烦啊......</source>
        <translation>For you too, if you often forget things. Spare yourself the nagging......</translation>
    </message>
    <message>
        <source>版本：</source>
        <translation>Version: </translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>作者：Koravel 开发者</source>
        <translation>Authors: the Koravel developers</translation>
    </message>
    <message>
        <source>作者Email:</source>
        <translation>Authors&apos; email:</translation>
    </message>
</context>
<context>
    <name>TAddFrm</name>
    <message>
        <source>超出长度的文字已略去</source>
        <translation>Text beyond the length limit was left out</translation>
    </message>
    <message>
        <source>添加提醒</source>
        <translation>Add reminder</translation>
    </message>
    <message>
        <source>提醒设置</source>
        <translation>Reminder</translation>
    </message>
    <message>
        <source>题&#x3000;&#x3000;目：</source>
        <translation>Title:</translation>
    </message>
    <message>
        <source>题目</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>保存(&amp;S)</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>提醒方式</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>仅此一次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>每时提醒</source>
        <translation>Hourly</translation>
    </message>
    <message>
        <source>每天提醒</source>
        <translation>Daily</translation>
    </message>
    <message>
        <source>每周提醒</source>
        <translation>Weekly</translation>
    </message>
    <message>
        <source>每月提醒</source>
        <translation>Monthly</translation>
    </message>
    <message>
        <source>每年提醒</source>
        <translation>Yearly</translation>
    </message>
    <message>
        <source>更多…</source>
        <translation>More…</translation>
    </message>
    <message>
        <source>更多重复方式</source>
        <translation>More ways to repeat</translation>
    </message>
    <message>
        <source>时间设定</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>月</source>
        <translation>month</translation>
    </message>
    <message>
        <source>日</source>
        <translation>day</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>hour</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>minute</translation>
    </message>
    <message>
        <source>秒</source>
        <translation>second</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>提醒内容：</source>
        <translation>Text:</translation>
    </message>
    <message>
        <source>提醒内容</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>还可输入 %1 个字</source>
        <translation>%1 more characters allowed</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>星期</source>
        <translation>Weekday</translation>
    </message>
    <message>
        <source>提醒方式：</source>
        <translation>Repeat:</translation>
    </message>
    <message>
        <source>月</source>
        <comment>one letter after the field</comment>
        <translation>M</translation>
    </message>
    <message>
        <source>日</source>
        <comment>one letter after the field</comment>
        <translation>D</translation>
    </message>
    <message>
        <source>时</source>
        <comment>one letter after the field</comment>
        <translation>h</translation>
    </message>
    <message>
        <source>分</source>
        <comment>one letter after the field</comment>
        <translation>m</translation>
    </message>
    <message>
        <source>秒</source>
        <comment>one letter after the field</comment>
        <translation>s</translation>
    </message>
    <message>
        <source>提前提醒</source>
        <translation>Advance notice</translation>
    </message>
    <message>
        <source>到时间之前先提醒一次</source>
        <translation>Remind once before the time</translation>
    </message>
    <message>
        <source>不提前提醒</source>
        <translation>No advance notice</translation>
    </message>
    <message>
        <source>%1无法保存：提醒只能存 GBK 编码里有的字，已略去</source>
        <translation>%1 cannot be saved: a reminder holds only characters GBK has; left out</translation>
    </message>
    <message>
        <source>提前 %1 天</source>
        <translation>%1 day(s) before</translation>
    </message>
    <message>
        <source>提前 %1 小时</source>
        <translation>%1 h before</translation>
    </message>
    <message>
        <source>提前 %1 分钟</source>
        <translation>%1 min before</translation>
    </message>
</context>
<context>
    <name>TAlarmPopups</name>
    <message>
        <source>另有 %1 个提醒</source>
        <translation>%1 more reminders</translation>
    </message>
</context>
<context>
    <name>TAralmFrm</name>
    <message>
        <source>Koravel－提醒窗</source>
        <translation>Koravel - Reminder</translation>
    </message>
    <message>
        <source>双击关闭</source>
        <translation>Double-click to close</translation>
    </message>
    <message>
        <source>稍后提醒</source>
        <translation>Snooze</translation>
    </message>
    <message>
        <source>选择稍后提醒的时间</source>
        <translation>Choose how long to snooze</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关闭提醒</source>
        <translation>Close the reminder</translation>
    </message>
    <message>
        <source>%1再提醒（右击可选时间）</source>
        <translation>Remind me again %1 (right-click to choose)</translation>
    </message>
    <message>
        <source>%1后</source>
        <translation>in %1</translation>
    </message>
</context>
<context>
    <name>TDBusNotifier</name>
    <message>
        <source>稍后提醒</source>
        <translation>Snooze</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TMainFrm</name>
    <message>
        <source>提醒项目</source>
        <translation>Reminders</translation>
    </message>
    <message>
        <source>   添加</source>
        <translation>   Add</translation>
    </message>
    <message>
        <source>   修改</source>
        <translation>   Edit</translation>
    </message>
    <message>
        <source>   删除</source>
        <translation>   Delete</translation>
    </message>
    <message>
        <source>   关于</source>
        <translation>   About</translation>
    </message>
    <message>
        <source>显示内容&gt;&gt;</source>
        <translation>Show text&gt;&gt;</translation>
    </message>
    <message>
        <source>显示内容</source>
        <translation>Show text</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>显示主窗口</source>
        <translation>Show main window</translation>
    </message>
    <message>
        <source>修改</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>新建提醒条</source>
        <translation>New reminder</translation>
    </message>
    <message>
        <source>撤销删除</source>
        <translation>Undo delete</translation>
    </message>
    <message>
        <source>清除已提醒</source>
        <translation>Clear rung reminders</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>导出…</source>
        <translation>Export…</translation>
    </message>
    <message>
        <source>导入…</source>
        <translation>Import…</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>删到备忘</source>
        <translation>Delete to archive</translation>
    </message>
    <message>
        <source>直接删除</source>
        <translation>Delete permanently</translation>
    </message>
    <message>
        <source>你没有选定要修改的提醒！</source>
        <translation>You have not selected a reminder to edit!</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>修改提醒</source>
        <translation>Edit reminder</translation>
    </message>
    <message>
        <source>你没有选择要删除的提醒条！</source>
        <translation>You have not selected a reminder to delete!</translation>
    </message>
    <message>
        <source>确实要将 %1 条已提醒的记事条</source>
        <translation>Really delete the %1 reminders that have rung</translation>
    </message>
    <message>
        <source>删除到备忘录中吗?</source>
        <translation> into the archive?</translation>
    </message>
    <message>
        <source>直接删除吗?</source>
        <translation> permanently?</translation>
    </message>
    <message>
        <source>iCalendar 文件 (*.ics);;所有文件 (*)</source>
        <translation>iCalendar files (*.ics);;All files (*)</translation>
    </message>
    <message>
        <source>导出提醒</source>
        <translation>Export reminders</translation>
    </message>
    <message>
        <source>已导出 %1 条提醒</source>
        <translation>Exported %1 reminders</translation>
    </message>
    <message>
        <source>导入提醒</source>
        <translation>Import reminders</translation>
    </message>
    <message>
        <source>隐藏内容&lt;&lt;</source>
        <translation>Hide text&lt;&lt;</translation>
    </message>
    <message>
        <source>隐藏内容</source>
        <translation>Hide text</translation>
    </message>
    <message>
        <source>Koravel 仍在运行</source>
        <translation>Koravel is still running</translation>
    </message>
    <message>
        <source>Koravel 在通知区域继续运行，到时间照常提醒。
要退出，请右击这个图标，选择“退出”。</source>
        <translation>Koravel keeps running in the notification area and reminds you on time.
To quit, right-click this icon and choose &quot;Quit&quot;.</translation>
    </message>
    <message>
        <source>显示剩余时间</source>
        <translation>Show time left</translation>
    </message>
</context>
<context>
    <name>TMissedFrm</name>
    <message>
        <source>错过的提醒</source>
        <translation>Missed reminders</translation>
    </message>
    <message>
        <source>Koravel 没有运行的时候，下面这些提醒到了时间。它们已经改到下一次提醒的时间：</source>
        <translation>These reminders came due while Koravel was not running. They have been moved to their next time:</translation>
    </message>
    <message>
        <source>记事条名</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>到期时间</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>到期次数</source>
        <translation>Times due</translation>
    </message>
    <message>
        <source>下次提醒</source>
        <translation>Next reminder</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TMoreFrm</name>
    <message>
        <source>全部稍后提醒</source>
        <translation>Snooze all</translation>
    </message>
    <message>
        <source>知道了</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>另有 %1 个提醒同时到期</source>
        <translation>%1 more reminders due</translation>
    </message>
</context>
<context>
    <name>TNoticeFrm</name>
    <message>
        <source>Koravel－提前提醒</source>
        <translation>Koravel – Advance notice</translation>
    </message>
    <message>
        <source>单击关闭</source>
        <translation>Click to close</translation>
    </message>
    <message>
        <source>还有 %1 天：%2</source>
        <translation>In %1 day(s): %2</translation>
    </message>
    <message>
        <source>还有 %1 小时：%2</source>
        <translation>In %1 h: %2</translation>
    </message>
    <message>
        <source>还有 %1 小时 %2 分钟：%3</source>
        <translation>In %1 h %2 min: %3</translation>
    </message>
    <message>
        <source>还有 %1 分钟：%2</source>
        <translation>In %1 min: %2</translation>
    </message>
</context>
<context>
    <name>TReminderListModel</name>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>记事条名</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>方式</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>还有 %1</source>
        <translation>%1 left</translation>
    </message>
    <message>
        <source>还有</source>
        <translation>Time left</translation>
    </message>
</context>
<context>
    <name>TRuleFrm</name>
    <message>
        <source>更多重复方式</source>
        <translation>More ways to repeat</translation>
    </message>
    <message>
        <source>每</source>
        <translation>Every</translation>
    </message>
    <message>
        <source>分钟</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>小时</source>
        <translation>hours</translation>
    </message>
    <message>
        <source>天</source>
        <translation>days</translation>
    </message>
    <message>
        <source>周</source>
        <translation>weeks</translation>
    </message>
    <message>
        <source>月</source>
        <translation>months</translation>
    </message>
    <message>
        <source>年</source>
        <translation>years</translation>
    </message>
    <message>
        <source>星期</source>
        <translation>Weekday</translation>
    </message>
    <message>
        <source>一</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>二</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>三</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>四</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>五</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>六</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>日</source>
        <translation>Sun</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>星期日</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>周一至周五</source>
        <translation>Monday to Friday</translation>
    </message>
    <message>
        <source>周末</source>
        <translation>Weekend</translation>
    </message>
    <message>
        <source>每月的</source>
        <translation>Monthly on the</translation>
    </message>
    <message>
        <source>第一个</source>
        <translation>first</translation>
    </message>
    <message>
        <source>第二个</source>
        <translation>second</translation>
    </message>
    <message>
        <source>第三个</source>
        <translation>third</translation>
    </message>
    <message>
        <source>第四个</source>
        <translation>fourth</translation>
    </message>
    <message>
        <source>最后一个</source>
        <translation>last</translation>
    </message>
    <message>
        <source>结束</source>
        <translation>Ends</translation>
    </message>
    <message>
        <source>不结束</source>
        <translation>Never</translation>
    </message>
    <message>
        <source>截止到</source>
        <translation>On</translation>
    </message>
    <message>
        <source>共</source>
        <translation>After</translation>
    </message>
    <message>
        <source>次</source>
        <translation>times</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>只用提醒方式</source>
        <translation>Plain repeat only</translation>
    </message>
    <message>
        <source>重复：</source>
        <translation>Repeats: </translation>
    </message>
</context>
<context>
    <name>TSetFrm</name>
    <message>
        <source>直到提醒关闭</source>
        <translation>until closed</translation>
    </message>
    <message>
        <source>不再响</source>
        <translation>never</translation>
    </message>
    <message>
        <source>每 %1</source>
        <translation>every %1</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>提醒声音</source>
        <translation>Alarm sound</translation>
    </message>
    <message>
        <source>提醒时播放声音</source>
        <translation>Play a sound</translation>
    </message>
    <message>
        <source>Koravel 铃声</source>
        <translation>Koravel chime</translation>
    </message>
    <message>
        <source>试听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>声音文件（WAV）：</source>
        <translation>Sound file (WAV):</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>只响一次</source>
        <translation>Ring once</translation>
    </message>
    <message>
        <source>反复响铃，持续：</source>
        <translation>Ring repeatedly for:</translation>
    </message>
    <message>
        <source>停止后再响：</source>
        <translation>Then again:</translation>
    </message>
    <message>
        <source>稍后提醒</source>
        <translation>Snooze</translation>
    </message>
    <message>
        <source>单击“稍后提醒”推迟：</source>
        <translation>&quot;Snooze&quot; postpones by:</translation>
    </message>
    <message>
        <source>桌面</source>
        <translation>Desktop</translation>
    </message>
    <message>
        <source>开机时启动</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>同时显示桌面通知</source>
        <translation>Desktop notifications</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Interface language</translation>
    </message>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>重新启动 Koravel 后生效</source>
        <translation>Takes effect when Koravel restarts</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>这个声音文件无法播放：
%1

%2。请另选一个 WAV 文件。</source>
        <translation>This sound file cannot be played:
%1

%2. Please choose another WAV file.</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>选择提醒声音</source>
        <translation>Choose the alarm sound</translation>
    </message>
    <message>
        <source>WAV 声音 (*.wav *.WAV);;所有文件 (*)</source>
        <translation>WAV sounds (*.wav *.WAV);;All files (*)</translation>
    </message>
</context>
<context>
    <name>TSingleInstance</name>
    <message>
        <source>Koravel 无法锁定数据文件夹，为了不让两个 Koravel 同时提醒，这次没有启动：
%1

原因：%2</source>
        <translation>Koravel could not lock the data folder, and did not start so that two copies of Koravel never remind at once:
%1

Reason: %2</translation>
    </message>
    <message>
        <source>Koravel 无法取得数据文件夹的锁文件：
%1

原因：%2

请删除这个文件后重新启动 Koravel。</source>
        <translation>Koravel could not take the data folder&apos;s lock file:
%1

Reason: %2

Please delete this file, then start Koravel again.</translation>
    </message>
    <message>
        <source>另一个 Koravel%1正在使用这个数据文件夹，但没有响应：
%2

请等它恢复响应，或者结束它，然后重新启动 Koravel。</source>
        <translation>Another Koravel%1 is using this data folder but does not respond:
%2

Please wait until it responds again, or end it, then start Koravel again.</translation>
    </message>
    <message>
        <source>（进程 %1）</source>
        <translation> (process %1)</translation>
    </message>
</context>
<context>
    <name>TSyncGroup</name>
    <message>
        <source>同步</source>
        <translation>Sync</translation>
    </message>
    <message>
        <source>服务器：</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>https://（CalDAV 服务器）</source>
        <translation>https:// (CalDAV server)</translation>
    </message>
    <message>
        <source>用户名：</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>密码：</source>
        <translation>Pass:</translation>
    </message>
    <message>
        <source>日历：</source>
        <translation>Calendar:</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>每隔：</source>
        <translation>Every:</translation>
    </message>
    <message>
        <source>分钟同步一次</source>
        <translation>minutes</translation>
    </message>
    <message>
        <source>立即同步</source>
        <translation>Sync now</translation>
    </message>
    <message>
        <source>信任此证书</source>
        <translation>Trust this certificate</translation>
    </message>
    <message>
        <source>由命令取得</source>
        <translation>from a command</translation>
    </message>
    <message>
        <source>（已在密钥库）</source>
        <translation>(in the key store)</translation>
    </message>
    <message>
        <source>服务器上还没有日历：同步时会新建“Koravel”</source>
        <translation>No calendar on the server yet: a sync creates &quot;Koravel&quot;</translation>
    </message>
    <message>
        <source>找到 %1 个日历</source>
        <translation>Found %1 calendars</translation>
    </message>
    <message>
        <source>还没有同步过</source>
        <translation>Not synced yet</translation>
    </message>
    <message>
        <source>没有设置同步</source>
        <translation>Sync is not set up</translation>
    </message>
    <message>
        <source>密码没能存入密钥库：%1
可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令。</source>
        <translation>The password could not be stored in the key store: %1
A command that gives the password can be set with PasswordCommand in [Sync] of Koravel.ini.</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>正在查找日历…</source>
        <translation>Looking for calendars…</translation>
    </message>
    <message>
        <source>停止同步</source>
        <translation>Stop sync</translation>
    </message>
</context>
<context>
    <name>TSyncReport</name>
    <message>
        <source>同步已停止</source>
        <translation>Sync stopped</translation>
    </message>
</context>
<context>
    <name>TSyncScheduler</name>
    <message>
        <source>正在同步…</source>
        <translation>Syncing…</translation>
    </message>
    <message>
        <source>正在同步，稍后再找</source>
        <translation>Syncing; look again later</translation>
    </message>
    <message>
        <source>正在停止同步…</source>
        <translation>Stopping the sync…</translation>
    </message>
</context>
<context>
    <name>TSyncSettings</name>
    <message>
        <source>（可以在 Koravel.ini 的 [Sync] 里用 PasswordCommand 给出取密码的命令）</source>
        <translation> (PasswordCommand in [Sync] of Koravel.ini can name a command that prints the password)</translation>
    </message>
</context>
<context>
    <name>account</name>
    <message>
        <source>取密码的命令是空的</source>
        <translation>The password command is empty</translation>
    </message>
    <message>
        <source>无法运行取密码的命令“%1”</source>
        <translation>Cannot run the password command &quot;%1&quot;</translation>
    </message>
    <message>
        <source>取密码的命令“%1”没有结束</source>
        <translation>The password command &quot;%1&quot; did not finish</translation>
    </message>
    <message>
        <source>取密码的命令“%1”失败（退出码 %2）</source>
        <translation>The password command &quot;%1&quot; failed (exit code %2)</translation>
    </message>
    <message>
        <source>取密码的命令“%1”没有输出密码</source>
        <translation>The password command &quot;%1&quot; gave no password</translation>
    </message>
    <message>
        <source>密钥库没有回答</source>
        <translation>The key store did not answer</translation>
    </message>
    <message>
        <source>密钥库里没有这个帐号的密码</source>
        <translation>The key store has no password for this account</translation>
    </message>
    <message>
        <source>无法使用密钥库：%1</source>
        <translation>Cannot use the key store: %1</translation>
    </message>
    <message>
        <source>还没有设置同步：在“设置”的“同步”里填服务器地址，或在 %1 的 [Sync] 里写 Url
</source>
        <translation>Sync is not set up yet: enter the server address under &quot;Sync&quot; in &quot;Settings&quot;, or write Url in [Sync] of %1
</translation>
    </message>
    <message>
        <source>同步失败：%1
</source>
        <translation>Sync failed: %1
</translation>
    </message>
    <message>
        <source>同步好了，但无法保存设置：%1
</source>
        <translation>Synced, but the settings could not be saved: %1
</translation>
    </message>
    <message>
        <source>
要信任这个证书，在“设置”的“同步”里确认，或在 %1 的 [Sync] 里写 Trusted=%2</source>
        <translation>
To trust this certificate, confirm it under &quot;Sync&quot; in &quot;Settings&quot;, or write Trusted=%2 in [Sync] of %1</translation>
    </message>
</context>
<context>
    <name>actions</name>
    <message>
        <source>数据文件格式不对!</source>
        <translation>The data file&apos;s format is wrong!</translation>
    </message>
    <message>
        <source>不认识的重复方式“%1”</source>
        <translation>Unknown repeat &quot;%1&quot;</translation>
    </message>
    <message>
        <source>时间“%1”不对，要写成 yyyy-MM-dd hh:mm:ss</source>
        <translation>The time &quot;%1&quot; is wrong; write it as yyyy-MM-dd hh:mm:ss</translation>
    </message>
    <message>
        <source>标题太长：最多 %1 个字节（GBK 编码），现在有 %2 个</source>
        <translation>The title is too long: at most %1 bytes (GBK), it has %2</translation>
    </message>
    <message>
        <source>内容太长：最多 %1 个字节（GBK 编码，换行算 2 个），现在有 %2 个</source>
        <translation>The text is too long: at most %1 bytes (GBK, a line break counts 2), it has %2</translation>
    </message>
    <message>
        <source>时间 %1 已经过去了</source>
        <translation>The time %1 has passed</translation>
    </message>
    <message>
        <source>（时间已损坏）</source>
        <translation>(time damaged)</translation>
    </message>
    <message>
        <source>没有 UID 为“%1”的提醒</source>
        <translation>No reminder has the UID &quot;%1&quot;</translation>
    </message>
    <message>
        <source>已导出 %1 条提醒
</source>
        <translation>Exported %1 reminders
</translation>
    </message>
    <message>
        <source>标题里有 GBK 无法保存的字符：%1</source>
        <translation>The title has characters GBK cannot hold: %1</translation>
    </message>
    <message>
        <source>内容里有 GBK 无法保存的字符：%1</source>
        <translation>The text has characters GBK cannot hold: %1</translation>
    </message>
    <message>
        <source>提前提醒的分钟数要在 0 到 %1 之间</source>
        <translation>The notice must be 0 to %1 minutes</translation>
    </message>
</context>
<context>
    <name>alarmview</name>
    <message>
        <source>到期：</source>
        <translation>Due: </translation>
    </message>
    <message>
        <source>%1 小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 分钟</source>
        <translation>%1 min</translation>
    </message>
</context>
<context>
    <name>commandline</name>
    <message>
        <source>%1：%2
</source>
        <translation>%1: %2
</translation>
    </message>
    <message>
        <source>%1：%2

</source>
        <translation>%1: %2

</translation>
    </message>
    <message>
        <source>未知的选项“%1%2”</source>
        <translation>Unknown option &quot;%1%2&quot;</translation>
    </message>
    <message>
        <source>选项“%1”后面要写一个值</source>
        <translation>The option &quot;%1&quot; needs a value</translation>
    </message>
    <message>
        <source>选项“%1”不带值</source>
        <translation>The option &quot;%1&quot; takes no value</translation>
    </message>
    <message>
        <source>选项不对</source>
        <translation>Wrong options</translation>
    </message>
    <message>
        <source>多余的参数“%1”</source>
        <translation>Unexpected argument &quot;%1&quot;</translation>
    </message>
    <message>
        <source>--data-dir 后面要写一个文件夹</source>
        <translation>--data-dir needs a folder</translation>
    </message>
    <message>
        <source>--add、--list、--delete、--export、--import、--sync 一次只能用一个</source>
        <translation>Only one of --add, --list, --delete, --export, --import, --sync at a time</translation>
    </message>
    <message>
        <source>--minimized 只用于打开窗口</source>
        <translation>--minimized is only for opening the window</translation>
    </message>
    <message>
        <source>--%1 只和 --add 一起用</source>
        <translation>--%1 goes only with --add</translation>
    </message>
    <message>
        <source>--json 只和 --list 一起用</source>
        <translation>--json goes only with --list</translation>
    </message>
    <message>
        <source>--add 要用 --at 写出时间</source>
        <translation>--add needs the time given with --at</translation>
    </message>
    <message>
        <source>时间“%1”不对，要写成 yyyy-MM-dd hh:mm:ss</source>
        <translation>The time &quot;%1&quot; is wrong; write it as yyyy-MM-dd hh:mm:ss</translation>
    </message>
    <message>
        <source>--repeat 只能是 once、hourly、daily、weekly、monthly、yearly 或一条 RRULE（如 &quot;FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR&quot;）</source>
        <translation>--repeat is one of once, hourly, daily, weekly, monthly, yearly or an RRULE (such as &quot;FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR&quot;)</translation>
    </message>
    <message>
        <source>选项后面的值不能是空的</source>
        <translation>An option&apos;s value cannot be empty</translation>
    </message>
    <message>
        <source>Koravel 的窗口需要图形桌面，这里没有（DISPLAY 和 WAYLAND_DISPLAY 都没有设置）。
</source>
        <translation>Koravel&apos;s window needs a graphical desktop, and there is none here (neither DISPLAY nor WAYLAND_DISPLAY is set).
</translation>
    </message>
    <message>
        <source>用法：%1 [选项]
Koravel：按设定的时间响铃的提醒与闹钟。

选项：
  -h, --help              显示这段说明后退出
  -v, --version           显示版本后退出
  --minimized             启动时只在通知区域显示图标（没有通知区域时最小化）
  --data-dir &lt;文件夹&gt;     把提醒（Vesk.Dat）和设置保存在这个文件夹

不开窗口、不需要图形桌面的操作（程序正在运行时也可以用）：
  --add &lt;标题&gt; --at &quot;yyyy-MM-dd hh:mm:ss&quot; [--repeat once|hourly|daily|weekly|monthly|yearly|RRULE]
        [--text &lt;内容&gt;]  添加一条提醒，在标准输出写出它的 UID
        [--notice &lt;分钟&gt;]  每次到时间前这么多分钟先提前提醒一次
  --list [--json]         列出提醒：下次时间、重复方式、标题（用制表符分开）
  --delete &lt;UID&gt;          删除这条提醒（不存入备忘录）
  --export &lt;文件&gt;         把全部提醒导出为 iCalendar（.ics）文件
  --import &lt;文件&gt;         从 iCalendar（.ics）文件导入提醒
  --sync                  用“设置”里的帐号和 CalDAV 服务器同步一次

退出状态：0 完成，1 出错（原因写在标准错误），2 选项不对。

不指定 --data-dir 时，程序所在的文件夹里已有 Vesk.Dat 就用那里，
否则用 ~/.local/share/Koravel。
</source>
        <translation>Usage: %1 [options]
Koravel: reminders and an alarm clock that ring at the times you set.

Options:
  -h, --help              show this help and exit
  -v, --version           show the version and exit
  --minimized             start as an icon in the notification area only (minimised without one)
  --data-dir &lt;folder&gt;     keep the reminders (Vesk.Dat) and the settings in this folder

Actions without a window or a graphical desktop (also while the program runs):
  --add &lt;title&gt; --at &quot;yyyy-MM-dd hh:mm:ss&quot; [--repeat once|hourly|daily|weekly|monthly|yearly|RRULE]
        [--text &lt;text&gt;]  add a reminder and write its UID to standard output
        [--notice &lt;minutes&gt;]  a notice this many minutes before each moment
  --list [--json]         list the reminders: next time, repeat, title (tab-separated)
  --delete &lt;UID&gt;          delete this reminder (not into the archive)
  --export &lt;file&gt;         export all reminders to an iCalendar (.ics) file
  --import &lt;file&gt;         import reminders from an iCalendar (.ics) file
  --sync                  sync once with the CalDAV server of the account in &quot;Settings&quot;

Exit status: 0 done, 1 error (the reason goes to standard error), 2 wrong options.

Without --data-dir, the program&apos;s own folder is used if it holds Vesk.Dat,
else ~/.local/share/Koravel.
</translation>
    </message>
    <message>
        <source>--notice 要写 0 到 %1 之间的分钟数</source>
        <translation>--notice takes minutes from 0 to %1</translation>
    </message>
</context>
<context>
    <name>datadir</name>
    <message>
        <source>Koravel 需要在这个文件夹里保存提醒，否则到时间也无法提醒。
请修改该文件夹的权限，或者用 --data-dir 指定一个可以写入的文件夹，然后重新启动 Koravel。</source>
        <translation>Koravel needs to keep its reminders in this folder, or it cannot remind you on time.
Please change the folder&apos;s permissions, or name a writable folder with --data-dir, then start Koravel again.</translation>
    </message>
    <message>
        <source>找不到保存提醒的数据文件夹。

</source>
        <translation>No data folder for the reminders was found.

</translation>
    </message>
    <message>
        <source>无法创建数据文件夹：
%1

</source>
        <translation>Cannot create the data folder:
%1

</translation>
    </message>
    <message>
        <source>数据文件夹不能写入：
%1

</source>
        <translation>The data folder cannot be written:
%1

</translation>
    </message>
</context>
<context>
    <name>datafile</name>
    <message>
        <source>数据文件看起来已损坏（读到的 %1 条提醒中有 %2 条是空的），Koravel 不会改写它</source>
        <translation>The data file looks damaged (%2 of the %1 reminders read are empty); Koravel will not rewrite it</translation>
    </message>
    <message>
        <source>无法保存 %1：%2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
</context>
<context>
    <name>davclient</name>
    <message>
        <source>服务器地址“%1”不对</source>
        <translation>The server address &quot;%1&quot; is wrong</translation>
    </message>
    <message>
        <source>服务器地址要用 https（http 只用于本机）：%1</source>
        <translation>The server address must use https (http only for this computer): %1</translation>
    </message>
    <message>
        <source>服务器地址“%1”不是 https 地址</source>
        <translation>The server address &quot;%1&quot; is not an https address</translation>
    </message>
    <message>
        <source>服务器要把请求转到另一个地址（%1），为保护密码没有跟去</source>
        <translation>The server redirects to another address (%1); not followed, to protect the password</translation>
    </message>
    <message>
        <source>服务器转了太多次地址</source>
        <translation>The server redirected too many times</translation>
    </message>
    <message>
        <source>服务器的回答太大（超过 %1 MB）</source>
        <translation>The server&apos;s answer is too large (over %1 MB)</translation>
    </message>
    <message>
        <source>服务器 %1 秒内没有回答</source>
        <translation>The server did not answer within %1 seconds</translation>
    </message>
    <message>
        <source>服务器的证书不受信任（SHA-256 指纹 %1）</source>
        <translation>The server&apos;s certificate is not trusted (SHA-256 fingerprint %1)</translation>
    </message>
    <message>
        <source>连不上服务器：%1</source>
        <translation>Cannot reach the server: %1</translation>
    </message>
    <message>
        <source>连接中断：%1</source>
        <translation>Connection lost: %1</translation>
    </message>
</context>
<context>
    <name>davxml</name>
    <message>
        <source>服务器的回答不是 multistatus</source>
        <translation>The server&apos;s answer is not a multistatus</translation>
    </message>
    <message>
        <source>服务器的回答不是可读的 XML：%1</source>
        <translation>The server&apos;s answer is not readable XML: %1</translation>
    </message>
    <message>
        <source>服务器的回答是空的</source>
        <translation>The server&apos;s answer is empty</translation>
    </message>
</context>
<context>
    <name>desktop</name>
    <message>
        <source>是(&amp;Y)</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>否(&amp;N)</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>errors</name>
    <message>
        <source>磁盘已满</source>
        <translation>The disk is full</translation>
    </message>
    <message>
        <source>超出了磁盘配额</source>
        <translation>The disk quota is exceeded</translation>
    </message>
    <message>
        <source>没有权限</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>磁盘是只读的</source>
        <translation>The disk is read-only</translation>
    </message>
    <message>
        <source>磁盘读写出错</source>
        <translation>Disk input/output error</translation>
    </message>
    <message>
        <source>文件太大</source>
        <translation>The file is too large</translation>
    </message>
    <message>
        <source>文件或文件夹不存在</source>
        <translation>No such file or folder</translation>
    </message>
    <message>
        <source>文件正被其他程序使用</source>
        <translation>The file is in use by another program</translation>
    </message>
    <message>
        <source>打开的文件太多</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>内存不足</source>
        <translation>Out of memory</translation>
    </message>
</context>
<context>
    <name>filestream</name>
    <message>
        <source>这不是一个普通文件，Koravel 没有打开它：
%1</source>
        <translation>This is not a regular file; Koravel did not open it:
%1</translation>
    </message>
</context>
<context>
    <name>ical</name>
    <message>
        <source>不认识的时区“%1”</source>
        <translation>Unknown time zone &quot;%1&quot;</translation>
    </message>
    <message>
        <source>日期或时间无效</source>
        <translation>Invalid date or time</translation>
    </message>
    <message>
        <source>没有开始时间和截止时间</source>
        <translation>No start and no due time</translation>
    </message>
    <message>
        <source>没有开始时间</source>
        <translation>No start time</translation>
    </message>
    <message>
        <source>（无标题）</source>
        <translation>(no title)</translation>
    </message>
    <message>
        <source>只改了重复中的一次，无法保持</source>
        <translation>Changes one time of a series only, which cannot be kept</translation>
    </message>
    <message>
        <source>没有提醒（DISPLAY 或 AUDIO 的 VALARM）</source>
        <translation>No alarm (a DISPLAY or AUDIO VALARM)</translation>
    </message>
    <message>
        <source>重复规则无法保持：有 EXDATE 或不止一条 RRULE</source>
        <translation>The repeat cannot be kept: it has an EXDATE or more than one RRULE</translation>
    </message>
    <message>
        <source>重复规则无法保持：RDATE</source>
        <translation>The repeat cannot be kept: RDATE</translation>
    </message>
    <message>
        <source>重复规则无法保持：%1</source>
        <translation>The repeat cannot be kept: %1</translation>
    </message>
    <message>
        <source>重复规则无法保持：次数太多</source>
        <translation>The repeat cannot be kept: too many times</translation>
    </message>
    <message>
        <source>重复已经结束</source>
        <translation>The repeat has ended</translation>
    </message>
    <message>
        <source>一次性提醒的时间已过</source>
        <translation>The one-time reminder&apos;s time has passed</translation>
    </message>
    <message>
        <source>这不是 iCalendar 文件（没有 BEGIN:VCALENDAR）</source>
        <translation>This is not an iCalendar file (no BEGIN:VCALENDAR)</translation>
    </message>
    <message>
        <source>iCalendar 文件不完整（没有 END:VCALENDAR）</source>
        <translation>The iCalendar file is incomplete (no END:VCALENDAR)</translation>
    </message>
    <message>
        <source>这不是 iCalendar 文件（读不出 VCALENDAR）</source>
        <translation>This is not an iCalendar file (no readable VCALENDAR)</translation>
    </message>
    <message>
        <source>已导入 %1 条提醒</source>
        <translation>Imported %1 reminders</translation>
    </message>
    <message>
        <source>（%1 个字符 GBK 无法保存，换成了“?”）</source>
        <translation> (%1 characters GBK cannot store became &quot;?&quot;)</translation>
    </message>
    <message>
        <source>
跳过 %1 项：</source>
        <translation>
Skipped %1 items:</translation>
    </message>
    <message>
        <source>
%1：%2</source>
        <translation>
%1: %2</translation>
    </message>
</context>
<context>
    <name>itemmap</name>
    <message>
        <source>一次性提醒的时间已过</source>
        <translation>The one-time reminder&apos;s time has passed</translation>
    </message>
    <message>
        <source>重复已经结束</source>
        <translation>The repeat has ended</translation>
    </message>
    <message>
        <source>没有 UID</source>
        <translation>No UID</translation>
    </message>
</context>
<context>
    <name>mainlogic</name>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>无法写入备忘录，提醒条没有删除！</source>
        <translation>Cannot write the archive; the reminder was not deleted!</translation>
    </message>
    <message>
        <source>无法读取 %1：%2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>无法读取 %1：文件只有 %2 字节，不是完整的数据文件</source>
        <translation>Cannot read %1: the file has only %2 bytes and is no complete data file</translation>
    </message>
    <message>
        <source>数据文件 %1 看起来已损坏：读到的 %2 条提醒中有 %3 条是空的（没有标题和时间）。Koravel 只显示读到的提醒，不会改写这个文件。</source>
        <translation>The data file %1 looks damaged: %3 of the %2 reminders read are empty (no title and no time). Koravel shows the reminders it read and will not rewrite this file.</translation>
    </message>
    <message>
        <source>数据文件不完整：应有 %1 条提醒，只找到 %2 条。</source>
        <translation>The data file is incomplete: %1 reminders expected, only %2 found.</translation>
    </message>
    <message>
        <source>第 %1 条提醒的时间已损坏，已跳过</source>
        <translation>The time of reminder %1 is damaged; skipped</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>数据文件格式不对!</source>
        <translation>The data file&apos;s format is wrong!</translation>
    </message>
    <message>
        <source>确实要将记事条【</source>
        <translation>Really delete the reminder &quot;</translation>
    </message>
    <message>
        <source>】</source>
        <translation>&quot;</translation>
    </message>
    <message>
        <source>删除到备忘录中吗?</source>
        <translation> into the archive?</translation>
    </message>
    <message>
        <source>直接删除吗?</source>
        <translation> permanently?</translation>
    </message>
    <message>
        <source>提醒列表已被其他程序修改，请重新选择</source>
        <translation>Another program changed the reminder list; please choose again</translation>
    </message>
</context>
<context>
    <name>refresh</name>
    <message>
        <source>）</source>
        <extracomment>closes the bracket the column&apos;s text opened, after the moment</extracomment>
        <translation>)</translation>
    </message>
    <message>
        <source>（</source>
        <extracomment>opens the bracket before the moment, after the rule&apos;s words</extracomment>
        <translation> (</translation>
    </message>
    <message>
        <source>仅此一次（</source>
        <translation>Once (</translation>
    </message>
    <message>
        <source>每时提醒（</source>
        <translation>Hourly (</translation>
    </message>
    <message>
        <source>每天提醒（</source>
        <translation>Daily (</translation>
    </message>
    <message>
        <source>每周提醒（</source>
        <translation>Weekly (</translation>
    </message>
    <message>
        <source>每月提醒（</source>
        <translation>Monthly (</translation>
    </message>
    <message>
        <source>每年提醒（</source>
        <translation>Yearly (</translation>
    </message>
    <message>
        <source>时间已损坏）</source>
        <translation>time damaged)</translation>
    </message>
    <message>
        <source>已提醒（</source>
        <translation>Rung (</translation>
    </message>
    <message>
        <source>（时间已损坏）</source>
        <translation>(time damaged)</translation>
    </message>
    <message>
        <source>今天</source>
        <translation>today</translation>
    </message>
    <message>
        <source>明天</source>
        <translation>tomorrow</translation>
    </message>
    <message>
        <source>下一个提醒：</source>
        <translation>Next reminder: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>已到期</source>
        <translation>Due</translation>
    </message>
    <message>
        <source>不到 1 分</source>
        <translation>Under 1 min</translation>
    </message>
    <message>
        <source>%1 分</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>%1 小时</source>
        <translation>%1 h</translation>
    </message>
    <message>
        <source>%1 小时 %2 分</source>
        <translation>%1 h %2 min</translation>
    </message>
    <message>
        <source>%1 天</source>
        <translation>%1 d</translation>
    </message>
    <message>
        <source>%1 天 %2 小时</source>
        <translation>%1 d %2 h</translation>
    </message>
</context>
<context>
    <name>repeatrule</name>
    <message>
        <source>读不懂重复规则“%1”</source>
        <translation>Cannot read the repeat rule &quot;%1&quot;</translation>
    </message>
    <message>
        <source>重复规则最短每分钟一次</source>
        <translation>A repeat rule repeats at most once a minute</translation>
    </message>
    <message>
        <source>重复间隔须在 1 到 %1 之间</source>
        <translation>The repeat interval must be between 1 and %1</translation>
    </message>
    <message>
        <source>重复次数须在 1 到 %1 之间</source>
        <translation>The repeat count must be between 1 and %1</translation>
    </message>
    <message>
        <source>日</source>
        <comment>day in a list</comment>
        <translation>Sun</translation>
    </message>
    <message>
        <source>一</source>
        <comment>day in a list</comment>
        <translation>Mon</translation>
    </message>
    <message>
        <source>二</source>
        <comment>day in a list</comment>
        <translation>Tue</translation>
    </message>
    <message>
        <source>三</source>
        <comment>day in a list</comment>
        <translation>Wed</translation>
    </message>
    <message>
        <source>四</source>
        <comment>day in a list</comment>
        <translation>Thu</translation>
    </message>
    <message>
        <source>五</source>
        <comment>day in a list</comment>
        <translation>Fri</translation>
    </message>
    <message>
        <source>六</source>
        <comment>day in a list</comment>
        <translation>Sat</translation>
    </message>
    <message>
        <source>%1星期日</source>
        <translation>the %1 Sunday</translation>
    </message>
    <message>
        <source>%1星期一</source>
        <translation>the %1 Monday</translation>
    </message>
    <message>
        <source>%1星期二</source>
        <translation>the %1 Tuesday</translation>
    </message>
    <message>
        <source>%1星期三</source>
        <translation>the %1 Wednesday</translation>
    </message>
    <message>
        <source>%1星期四</source>
        <translation>the %1 Thursday</translation>
    </message>
    <message>
        <source>%1星期五</source>
        <translation>the %1 Friday</translation>
    </message>
    <message>
        <source>%1星期六</source>
        <translation>the %1 Saturday</translation>
    </message>
    <message>
        <source>1 月</source>
        <translation>in January</translation>
    </message>
    <message>
        <source>2 月</source>
        <translation>in February</translation>
    </message>
    <message>
        <source>3 月</source>
        <translation>in March</translation>
    </message>
    <message>
        <source>4 月</source>
        <translation>in April</translation>
    </message>
    <message>
        <source>5 月</source>
        <translation>in May</translation>
    </message>
    <message>
        <source>6 月</source>
        <translation>in June</translation>
    </message>
    <message>
        <source>7 月</source>
        <translation>in July</translation>
    </message>
    <message>
        <source>8 月</source>
        <translation>in August</translation>
    </message>
    <message>
        <source>9 月</source>
        <translation>in September</translation>
    </message>
    <message>
        <source>10 月</source>
        <translation>in October</translation>
    </message>
    <message>
        <source>11 月</source>
        <translation>in November</translation>
    </message>
    <message>
        <source>12 月</source>
        <translation>in December</translation>
    </message>
    <message>
        <source>第一个</source>
        <translation>first</translation>
    </message>
    <message>
        <source>第二个</source>
        <translation>second</translation>
    </message>
    <message>
        <source>第三个</source>
        <translation>third</translation>
    </message>
    <message>
        <source>第四个</source>
        <translation>fourth</translation>
    </message>
    <message>
        <source>第五个</source>
        <translation>fifth</translation>
    </message>
    <message>
        <source>每分钟</source>
        <translation>every minute</translation>
    </message>
    <message>
        <source>每 %1 分钟</source>
        <translation>every %1 minutes</translation>
    </message>
    <message>
        <source>每小时</source>
        <translation>every hour</translation>
    </message>
    <message>
        <source>每 %1 小时</source>
        <translation>every %1 hours</translation>
    </message>
    <message>
        <source>每天</source>
        <translation>every day</translation>
    </message>
    <message>
        <source>每 %1 天</source>
        <translation>every %1 days</translation>
    </message>
    <message>
        <source>每年</source>
        <translation>every year</translation>
    </message>
    <message>
        <source>每 %1 年</source>
        <translation>every %1 years</translation>
    </message>
    <message>
        <source>每月</source>
        <translation>every month</translation>
    </message>
    <message>
        <source>每 %1 个月</source>
        <translation>every %1 months</translation>
    </message>
    <message>
        <source>工作日</source>
        <translation>weekdays</translation>
    </message>
    <message>
        <source>周末</source>
        <translation>weekends</translation>
    </message>
    <message>
        <source>每周%1</source>
        <translation>every %1</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>最后一个</source>
        <translation>last</translation>
    </message>
    <message>
        <source>倒数第 %1 个</source>
        <translation>%1th from last</translation>
    </message>
    <message>
        <source>第 %1 个</source>
        <translation>%1th</translation>
    </message>
    <message>
        <source>每 %1 周的%2</source>
        <translation>every %1 weeks: %2</translation>
    </message>
    <message>
        <source>每 %1 天的%2</source>
        <translation>every %1 days: %2</translation>
    </message>
    <message>
        <source>%1工作日</source>
        <translation>the %1 weekday</translation>
    </message>
    <message>
        <source>最后一天</source>
        <translation>the last day</translation>
    </message>
    <message>
        <source>%1 日</source>
        <translation>day %1</translation>
    </message>
    <message>
        <source>%1%2</source>
        <translation>%1 on %2</translation>
    </message>
    <message>
        <source>，共 %1 次</source>
        <translation>, %1 times</translation>
    </message>
    <message>
        <source>，至 %1-%2-%3</source>
        <translation>, until %1-%2-%3</translation>
    </message>
</context>
<context>
    <name>rulebook</name>
    <message>
        <source>无法删除 %1</source>
        <translation>Cannot delete %1</translation>
    </message>
</context>
<context>
    <name>save</name>
    <message>
        <source>这个重复规则以后不会再响了（次数或截止日期已过）</source>
        <translation>This repeat rule will not ring again (its count or end date has passed)</translation>
    </message>
</context>
<context>
    <name>settime</name>
    <message>
        <source>星期天</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>星期一</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>星期二</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>星期三</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>星期四</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>星期五</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>星期六</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>%1年 </source>
        <translation>%1 </translation>
    </message>
</context>
<context>
    <name>singleinstance</name>
    <message>
        <source>Koravel 不能使用这个文件夹与另一个 Koravel 通信，因为它不是当前用户独占的文件夹（所有者、权限或者它是一个链接）：
%1

请删除这个文件夹，或者设置 XDG_RUNTIME_DIR，然后重新启动 Koravel。</source>
        <translation>Koravel cannot use this folder to talk to another Koravel, because it is not the current user&apos;s own (owner, permissions, or it is a link):
%1

Please delete this folder, or set XDG_RUNTIME_DIR, then start Koravel again.</translation>
    </message>
</context>
<context>
    <name>snoozes</name>
    <message>
        <source>这个文件太大（%1 字节），不是稍后提醒的列表，Koravel 没有读取它：
%2</source>
        <translation>This file is too large (%1 bytes) to be the list of snoozes; Koravel did not read it:
%2</translation>
    </message>
</context>
<context>
    <name>soundfile</name>
    <message>
        <source>不是能识别的 WAV 文件，或者文件已损坏</source>
        <translation>Not a WAV file Koravel knows, or the file is damaged</translation>
    </message>
    <message>
        <source>文件太大（超过 %1）</source>
        <translation>The file is too large (over %1)</translation>
    </message>
    <message>
        <source>文件不存在</source>
        <translation>The file does not exist</translation>
    </message>
    <message>
        <source>无法读取：%1</source>
        <translation>Cannot read: %1</translation>
    </message>
    <message>
        <source>不是普通文件</source>
        <translation>Not a regular file</translation>
    </message>
    <message>
        <source>这种编码的 WAV 文件无法播放（编码 %1，%2 位）</source>
        <translation>WAV files of this encoding cannot be played (encoding %1, %2 bits)</translation>
    </message>
    <message>
        <source>文件里没有声音</source>
        <translation>The file holds no sound</translation>
    </message>
</context>
<context>
    <name>startup</name>
    <message>
        <source>同步冲突：这些提醒在这台电脑和服务器上都改过了，保留了服务器上的版本；这台电脑上的版本存进了备忘录.rtf：

%1</source>
        <translation>Sync conflict: these reminders were changed both on this computer and on the server. The server&apos;s version was kept; this computer&apos;s version went into 备忘录.rtf:

%1</translation>
    </message>
    <message>
        <source>信息</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>sync</name>
    <message>
        <source>服务器不接受这个用户名和密码</source>
        <translation>The server does not accept this user name and password</translation>
    </message>
    <message>
        <source>服务器不允许%1</source>
        <translation>The server does not allow %1</translation>
    </message>
    <message>
        <source>服务器上没有这个日历</source>
        <translation>The server has no such calendar</translation>
    </message>
    <message>
        <source>服务器暂时不可用</source>
        <translation>The server is unavailable for now</translation>
    </message>
    <message>
        <source>%1时服务器回答 %2</source>
        <translation>The server answered %2 when %1</translation>
    </message>
    <message>
        <source>列出日历</source>
        <translation>listing calendars</translation>
    </message>
    <message>
        <source>取提醒</source>
        <translation>fetching reminders</translation>
    </message>
    <message>
        <source>数据文件格式不对!</source>
        <translation>The data file&apos;s format is wrong!</translation>
    </message>
    <message>
        <source>保存提醒</source>
        <translation>saving a reminder</translation>
    </message>
    <message>
        <source>删除提醒</source>
        <translation>deleting a reminder</translation>
    </message>
    <message>
        <source>日历“%1”不在服务器 %2 上</source>
        <translation>The calendar &quot;%1&quot; is not on the server %2</translation>
    </message>
    <message>
        <source>同步失败：%1</source>
        <translation>Sync failed: %1</translation>
    </message>
    <message>
        <source>上传 %1</source>
        <translation>%1 uploaded</translation>
    </message>
    <message>
        <source>在服务器上删除 %1</source>
        <translation>%1 deleted on the server</translation>
    </message>
    <message>
        <source>新增 %1</source>
        <translation>%1 added</translation>
    </message>
    <message>
        <source>更新 %1</source>
        <translation>%1 updated</translation>
    </message>
    <message>
        <source>删除 %1</source>
        <translation>%1 deleted</translation>
    </message>
    <message>
        <source>已同步，没有变化</source>
        <translation>Synced, nothing changed</translation>
    </message>
    <message>
        <source>已同步：</source>
        <translation>Synced: </translation>
    </message>
    <message>
        <source>，</source>
        <translation>, </translation>
    </message>
    <message>
        <source>；%1 条冲突，本机的版本存入了备忘录.rtf</source>
        <translation>; %1 conflicts, this computer&apos;s versions went into 备忘录.rtf</translation>
    </message>
    <message>
        <source>这个数据文件夹正在同步</source>
        <translation>This data folder is syncing</translation>
    </message>
    <message>
        <source>查找日历</source>
        <translation>looking for calendars</translation>
    </message>
    <message>
        <source>在 %1 上找不到日历（服务器没有说日历在哪里）</source>
        <translation>No calendar found on %1 (the server did not say where calendars are)</translation>
    </message>
    <message>
        <source>日历在另一个服务器上（%1），为保护密码没有去</source>
        <translation>The calendar is on another server (%1); not followed, to protect the password</translation>
    </message>
    <message>
        <source>新建日历</source>
        <translation>creating the calendar</translation>
    </message>
</context>
</TS>
