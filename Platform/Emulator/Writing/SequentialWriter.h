#pragma once
// Writing a sequential medium (CD-R/RW, DVD-R/RW, DVD+R): blocks only at the next writable
// address, tracks opened by their first block and closed, sessions closed.

#include <cstdint>
#include <optional>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/Sense.h"
#include "Platform/Emulator/Writing/WriteParameters.h"

namespace platform::emulator {

namespace sense {
inline const Sense kInvalidAddressForWrite{kIllegalRequest, 0x21, 0x02, {}, {}};
inline const Sense kNoMoreTracks{kIllegalRequest, 0x72, 0x05, {}, {}};  // no more tracks allowed
inline const Sense kCommandSequenceError{kIllegalRequest, 0x2C, 0x00, {}, {}};
inline const Sense kCannotWriteIncompatible{kIllegalRequest, 0x30, 0x05, {}, {}};
inline const Sense kWriteError{kMediumError, 0x0C, 0x00, {}, {}};
}  // namespace sense

// One WRITE: `count` blocks at `lba` of `bytes` bytes in all.
struct WriteRequest {
    uint32_t lba = 0;
    uint32_t count = 0;
    const uint8_t* data = nullptr;
    uint32_t bytes = 0;
};

// Bytes one block of this medium takes from the host under these parameters.
uint32_t HostBlockBytes(const Medium& m, const WriteParameters& p);

std::optional<Sense> WriteSequential(Medium& m, const WriteParameters& p, const WriteRequest& w);

// RESERVE TRACK: the invisible track gets `blocks` (rounded up to whole ECC blocks on a DVD).
std::optional<Sense> ReserveTrack(Medium& m, const WriteParameters& p, uint32_t blocks);

// CLOSE TRACK of `number`: the open track becomes complete.
std::optional<Sense> CloseTrack(Medium& m, uint16_t number);
// CLOSE SESSION: the open session gets its lead-in and lead-out; `multiSession` (page 05h)
// says whether another may follow.
std::optional<Sense> CloseSession(Medium& m, uint8_t multiSession);
// SYNCHRONIZE CACHE after disc-at-once data on a DVD-R/-RW: the drive pads the reserved
// track and writes the lead-out, closing the session as page 05h says.
std::optional<Sense> FinishDiscAtOnce(Medium& m, const WriteParameters& p);
// SYNCHRONIZE CACHE after a CD track written at once: the drive writes its run-out and closes
// it, as hosts that send no CLOSE TRACK rely on. A reserved track stays the host's to fill.
void FinishTrackAtOnce(Medium& m, const WriteParameters& p);
// DVD+R: closes the open session (if any) and the disc.
std::optional<Sense> FinaliseDisc(Medium& m);

}  // namespace platform::emulator
