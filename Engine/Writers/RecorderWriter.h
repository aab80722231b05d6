#pragma once
// The recorder side of the writer interface: write parameters in mode page 05h, the cue sheet
// of a session written at once, WRITE commands in chunks with retries.

#include <atomic>
#include <cstdint>

#include "Engine/Writers/WriterHandle.h"

namespace recorder {

struct OpenRequest {
    bool testWrite, trackAtOnce, finalize, burnProof;
    uint16_t speed;
    uint8_t sessionCount;
    uint32_t burnProofType;
    uint16_t* speedOut;
};

myBurnEng_Pack* Open(deviceRef ref, const OpenRequest& request);
// `mcn`: the disc's catalogue number (13 digits) or null; a session written at once carries it
// in its cue sheet, tracks written at once in the page.
int16_t OpenSession(myBurnEng_Pack& h, uint8_t format, uint8_t firstTrackMode, uint32_t start,
                    const void* cueSheet, uint32_t cueSheetBytes, const char* mcn);
int16_t CloseSession(myBurnEng_Pack& h);
// `isrc`: the track's ISRC (12 characters, NUL-padded to 14 bytes) or null.
int16_t OpenTrack(myBurnEng_Pack& h, uint8_t number, uint8_t mode, uint16_t preGap,
                  const char* isrc);
int16_t CloseTrack(myBurnEng_Pack& h);
int16_t Write(myBurnEng_Pack& h, const uint8_t* buffer, uint16_t blocks, uint16_t blockSize,
              const std::atomic<bool>& forceQuit);
void Close(myBurnEng_Pack& h);

}  // namespace recorder
