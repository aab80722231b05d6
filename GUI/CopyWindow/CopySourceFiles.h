#pragma once
// What the copy window decides about image files by their names and on disc: the kind an
// extension names, the partner of a bin/cue pair, whether two paths are one file, and the
// room a temporary image needs.

#include <QString>

#include <cstdint>

struct GDT_DiscInfo;

namespace gui {

enum class ImageFileKind { Own, DiskImage, BinCue, Other };

// The path's last extension in lower case.
QString lowerExtension(const QString& path);
// "qrz" Own; "dmg", "toast", "cdr", "iso", "img" DiskImage; "bin", "cue" BinCue.
ImageFileKind imageFileKind(const QString& path);
// The other file of a bin/cue pair beside `path`, its extension in lower case; empty for a
// path of another kind.
QString binCuePartnerPath(const QString& path);
// The cue sheet of a pair: a chosen sheet itself (its FILE line names the data file), or
// the sheet beside a chosen bin; empty when there is no such sheet.
QString cueSheetOfPair(const QString& chosen);
// Whether writing `destination` would write over `source`: the same file (device and inode)
// when the destination exists, else the same canonical path.
bool sameImageFile(const QString& source, const QString& destination);
// Bytes of the temporary image of a read pass: a CD's used blocks as 2352-byte sectors plus
// the own image's header, a DVD's as 2048-byte blocks.
uint64_t temporaryImageBytes(const GDT_DiscInfo& source);
// Whether the file lies inside one of the application's temporary folders.
bool liesInTempFolder(const QString& path);

}  // namespace gui
