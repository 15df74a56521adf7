// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Deleting a record and the archive of deleted reminders.
//
// An archive entry, GBK with LF line ends:
//   ------------------------------------   (36 hyphens)
//   建立时间 : 03-11 14:20:05
//   删除时间 : 2026-12-15 09:30:00
//   标题 : <title>
//   <empty line>
//   内容 :
//   <content>
//   ------------------------------------

#include <QByteArray>
#include <QString>
#include <functional>

#include "platform/datetime.h"
#include "store/datafile.h"

// SetTime with "-", " ", ":", ":" inserted at positions 3, 6, 9, 12.
QByteArray ArchiveTimeText(const QByteArray& setTime);
QByteArray ArchiveEntry(const TReminderRecord& record, TDateTime deletionTime);
// Appends the entry, creating the archive on first use. False when the archive
// cannot be opened, created or fully written, and when it is a symbolic link
// to anything but a file in the same folder.
bool AppendArchiveEntry(const QString& archivePath, const TReminderRecord& record, TDateTime deletionTime);
// The same for an entry composed elsewhere (a sync's conflict).
bool AppendArchiveText(const QString& archivePath, const QByteArray& entry);

// ListChanged: the file no longer holds the list's rows (another program
// changed it); nothing was deleted or archived.
enum class TDeleteResult { Deleted, ArchiveFailed, ListChanged };

// Removes record row of a list of rowCount rows: later records move down one place,
// Count drops by one and the file loses its last 320 bytes, all composed in the
// file's image and saved whole, so a failure leaves the file as it was. With
// an archive path the record is archived first and kept when that fails; a
// save that fails after the archive was written takes the entry back.
// With shown (record row as the list showed it), the file must still hold rowCount
// records with that one at row; otherwise the result is ListChanged.
TDeleteResult DeleteRecord(const QString& dataPath, const QString* archivePath, uint32_t row, uint32_t rowCount,
                           TDataHeader& header, TReminderRecord& record, const TClock& clock,
                           const TReminderRecord* shown = nullptr);

// Removes every record for which which holds, later ones moving down, in one
// save; with an archive path they are archived first, in the file's order,
// and nothing is removed when that fails (archiveFailed). Returns how many
// went.
int DeleteRecordsWhere(const QString& dataPath, const QString* archivePath,
                       const std::function<bool(const TReminderRecord&)>& which, const TClock& clock,
                       bool& archiveFailed);
