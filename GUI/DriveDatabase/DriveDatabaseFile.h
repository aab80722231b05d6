#pragma once
// The drive database file "Vuro32.bdb": where it is, its header, and whether a byte string is
// a whole database. The user's copy (written by the updater) wins over the shipped one, which
// is never written; removing the user's copy returns to the shipped one.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace gui {

inline constexpr int kBDBHeaderSize = 140;
inline constexpr int kBDBRecordSize = 129;
inline constexpr int kBDBVersionOffset = 6;
// Far more drives than were ever made; a larger file is no database.
inline constexpr qint64 kMaxBDBBytes = qint64(16) << 20;

// The installed database: the per-user copy first, else the shipped one; null when neither
// exists.
QString driveDatabasePath();

// Where an update is installed: the per-user copy; null when there is no per-user folder.
QString userDriveDatabasePath();

// Opens the installed database for reading: a regular file of at most kMaxBDBBytes only, so
// that a pipe or a device in its place neither hangs nor streams for ever.
bool openDriveDatabase(QFile& file);

// Writes `bytes` as the per-user copy, making its folder when needed; false, with the previous
// copy whole, when any step fails.
bool installUserDriveDatabase(const QByteArray& bytes);

// The version in the header of `bytes` (little-endian at offset 6); 0 when it has fewer than
// ten bytes. The magic is not compared.
uint32_t bdbVersionOfHeader(const QByteArray& bytes);

// The version of the installed database; 0 when it cannot be read.
uint32_t getCurrentBDBVersion();

// True when `bytes` is a whole database: magic 88 88 B7 BD, format word 00 10, and a header
// followed by whole records only.
bool isWholeBDBDatabase(const QByteArray& bytes);

}  // namespace gui
