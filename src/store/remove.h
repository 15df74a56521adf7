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

#include "platform/datetime.h"
#include "store/datafile.h"

// SetTime with "-", " ", ":", ":" inserted at positions 3, 6, 9, 12.
QByteArray ArchiveTimeText(const QByteArray& setTime);
QByteArray ArchiveEntry(const TReminderRecord& record, TDateTime deletionTime);
// Appends the entry, creating the archive on first use. False when the archive
// cannot be opened, created or fully written.
bool AppendArchiveEntry(const QString& archivePath, const TReminderRecord& record, TDateTime deletionTime);

enum class TDeleteResult { Deleted, ArchiveFailed };

// Removes record k of a list of n rows. With an archive path the record is
// archived first and kept when that fails. Later records move down one at a
// time before the header is lowered and the file cut by 320 bytes, so a
// failure part-way can leave a duplicate record but never lose one.
TDeleteResult DeleteRecord(const QString& dataPath, const QString* archivePath, uint32_t k, uint32_t n,
                           TDataHeader& header, TReminderRecord& record, const TClock& clock);
