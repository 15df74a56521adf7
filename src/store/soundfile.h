// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The person's own alarm sound: whether the player can play a WAV file as it
// is, and a copy it can play of one it cannot.
//
// The player (Qt's sound effect) plays 16-bit PCM WAV files and nothing else
// reliably: 24-bit, 32-bit and floating-point files load without a word and
// stay silent. So a file is looked at when it is chosen, converted to 16-bit
// PCM when it holds PCM or floating-point samples of another width, and
// refused, saying why, when it holds anything else. The player reads a sound
// whole into memory, so files beyond kMaxSoundFileBytes are refused too.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

enum class TSoundKind {
  Playable,     // 16-bit PCM, one or two channels
  Convertible,  // PCM of 8, 24 or 32 bits, floating point, more channels
  Unplayable,   // not a WAV file, damaged, compressed, too large, unreadable
};

struct TSoundCheck {
  TSoundKind Kind = TSoundKind::Unplayable;
  QString Problem;  // for the person, when unplayable: why
};

constexpr qint64 kMaxSoundFileBytes = qint64(32) << 20;
constexpr const char* kMaxSoundFileText = "32 MB";

// The WAV file's layout, from its first bytes and the length of the file.
TSoundCheck CheckWav(const QByteArray& head, qint64 fileSize);

// Looks at a file's first bytes; never reads more than a few kilobytes,
// never blocks on something that is not a regular file, never raises.
TSoundCheck CheckSoundFile(const QString& path);

// A 16-bit PCM WAV file with the samples of wav (a whole file), at most two
// channels (the first two of more); empty, with problem set, when wav cannot
// be converted.
QByteArray ConvertToPcm16(const QByteArray& wav, QString& problem);

// Reads a sound file whole, at most kMaxSoundFileBytes of it; empty, with
// problem set, when it cannot or must not be read.
QByteArray ReadSoundFile(const QString& path, QString& problem);
