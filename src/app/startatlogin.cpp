// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startatlogin.h"

#include <QCoreApplication>
#include <memory>

#include "platform/errors.h"
#include "store/settings.h"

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
