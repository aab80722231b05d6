#pragma once
// Expands a UDIF image into a plain disk file in a temporary folder through dmg2img, then
// proves the result ourselves: its exact size and every CRC32 the image carries.

#include <QString>

#include "GUI/DiskImage/DiskImageFailure.h"
#include "GUI/DiskImage/UdifImage.h"

class TempFolderMgr;

namespace gui::diskimage {

// The decoded disk's path; empty when it could not be made or failed a check (nothing is
// then left behind, and `failure` says why). Runs a tool: never on the main thread.
QString DecodeUdifImage(const QString& imagePath, const UdifImage& image, TempFolderMgr* temp,
                        DiskImageFailure* failure);

// Whether the file at `diskPath` is the decoded disk `image` describes: kNone, or what differs.
DiskImageFailure VerifyDecodedDisk(const QString& diskPath, const UdifImage& image);

// Whether the stored data fork matches the trailer's CRC32 (true without one).
bool VerifyDataFork(const QString& imagePath, const UdifImage& image);

// Logs a checksum type other than none and CRC32, which is then not checked.
bool IsCrc32(const UdifChecksum& checksum, const char* what);

}  // namespace gui::diskimage
