// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting Koravel when the user logs in: a desktop entry in the autostart
// folder of the XDG configuration home (~/.config/autostart), which every
// freedesktop.org session starts at login.

#include <QString>
#include <QStringList>

class TAutostart {
 public:
  // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart.
  TAutostart();
  // configHome/autostart.
  explicit TAutostart(const QString& configHome);

  QString EntryPath() const;
  // Writes the entry that runs program with arguments; EFCreateError when it
  // cannot be written.
  void Enable(const QString& program, const QStringList& arguments);
  // Removes the entry; nothing to do when there is none. EOSError when it
  // cannot be removed.
  void Disable();
  // An entry is there and not switched off by the desktop's own settings
  // (Hidden=true, X-GNOME-Autostart-enabled=false).
  // Never opens anything but a file: a FIFO at the entry's path would block.
  bool IsEnabled() const;
  // The entry's path holds something else than a file: a message naming it,
  // else empty. Enable then raises, and the entry counts as off.
  QString Refusal() const;

 private:
  QString FDir;
};

// One argument as the Exec key of a desktop entry holds it: quoted when it
// has a reserved character, "%" doubled, then escaped as a string value.
QString DesktopExecArgument(const QString& argument);
// The whole entry.
QString AutostartEntry(const QString& program, const QStringList& arguments);
