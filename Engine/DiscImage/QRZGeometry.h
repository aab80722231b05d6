#pragma once
// Whether a decoded own-image header can describe the file it heads. Every reader of the
// format (the disc description, the copy planning, the track producers) opens the file
// through CDImageFile, which refuses a header this check does not pass.

#include <cstdint>
#include <string>

#include "Engine/DiscImage/QRZFormat.h"

// The block sizes a track of `modeCode` can be stored in: what the image writer stores for
// that mode. False for an unknown mode or another size.
bool QRZBlockSizeFitsMode(uint16_t modeCode, uint32_t blockSize);

// Why `header` cannot describe a file of `fileSize` bytes: a block size its track's mode
// cannot have, track data outside the file's data area or not a whole number of blocks, two
// tracks' data sharing bytes of the file, or tracks of a session written at once that do not
// follow one another without overlap. Empty when it can.
std::string QRZGeometryFault(const QRZHeader& header, uint64_t fileSize);

// Why the header's catalogue number is no code a disc can carry: the image writer leaves the
// field zero or keeps 13 digits and a NUL there. Empty when it is one of those.
std::string QRZCatalogueFault(const QRZHeader& header);

// Why the header's CD-Text block cannot be raw CD-Text of the file: it begins inside the
// header, ends beyond the file, is not a whole number of packs or more than a lead-in carries,
// or shares bytes with a track's data. Empty when it can, or when the image has none (the
// writer sets neither field then).
std::string QRZCDTextPlaceFault(const QRZHeader& header, uint64_t fileSize);
