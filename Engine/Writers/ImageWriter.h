#pragma once
// The image side of the writer interface: the same stream appended to an own disc image, or
// the one data track of a plain ISO image.

#include <cstdint>
#include <vector>

#include "Engine/Burn/ImageFailure.h"
#include "Engine/Writers/WriterHandle.h"

namespace imagewriter {

// Null without a path or when the file cannot be created.
myBurnEng_Pack* Open(deviceRef ref, const char* path, bool plainIso, bool trackAtOnce,
                     bool finalize);
// `mcn`: the disc's catalogue number (13 digits) or null; the image keeps it for the disc.
// Opening a session or a track gives -1377 once a write of the image failed.
int16_t OpenSession(myBurnEng_Pack& h, uint8_t format, uint8_t firstTrackMode, uint32_t start,
                    const void* cdText, uint32_t cdTextBytes, const char* mcn);
int16_t OpenTrack(myBurnEng_Pack& h, uint8_t number, uint8_t mode, uint16_t blockSize,
                  uint16_t preGap, const char* isrc, uint32_t start);
// The open track's index points 2, 3, ... in blocks from its start.
int16_t SetTrackIndexes(myBurnEng_Pack& h, const std::vector<uint32_t>& starts);
int16_t Write(myBurnEng_Pack& h, const void* buffer, uint16_t blocks);
// Writes the header and closes the file; -1377 when it could not be completed.
int16_t Close(myBurnEng_Pack& h);
// Kept: as Close, the image taking its name only when every write of it worked. Not kept: the
// file is dropped (a run that did not finish), 0.
int16_t Finish(myBurnEng_Pack& h, bool keep);
// The failed write of the image, if one failed.
ImageFailure Failure(const myBurnEng_Pack& h);
// The failed write that kept this thread's last Open from making a handle, if one did.
ImageFailure OpenFailure();

}  // namespace imagewriter
