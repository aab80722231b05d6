/*
 * Translates the writer calls into operations on a CDImageFile owned by the handle. Open creates
 * both; OpenSession and OpenTrack fill the image's own records, and Write appends blocks and moves
 * the handle's next address. Session and track calls learn their outcome from the image's write
 * error after the fact. Finish either completes or abandons the image, and Close is Finish with
 * keep set. Apart from Open and OpenFailure, the functions expect a handle whose image is not
 * null.
 */
#include "Engine/Writers/ImageWriter.h"

#include <cstring>
#include <memory>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnPlan.h"

namespace imagewriter {

namespace {

constexpr uint16_t kQrzCdDa = 0;
constexpr uint16_t kQrzCdRom = 1;
constexpr uint16_t kQrzCdRomXA = 2;
constexpr uint16_t kQrzCdI = 3;

uint16_t SessionFormatCode(uint8_t format, uint8_t firstTrackMode) {
    switch (format) {
        case kSessionCdI:
            return kQrzCdI;
        case kSessionCdRomXA:
            return kQrzCdRomXA;
        case kSessionCdRom:
            // The CD-ROM session format also covers audio, so the first track's mode decides:
            // audio gives code 0, any other mode gives 1.
            return firstTrackMode == kTrackAudio ? kQrzCdDa : kQrzCdRom;
        default:
            return kQrzCdRom;
    }
}

uint16_t ModeCode(uint8_t mode) {
    switch (mode) {
        case kTrackAudio:
            return 0;
        case kTrackMode2Form1:
            return 3;
        case kTrackMode2Form2:
            return 4;
        case kTrackMode2:
        // Two input modes share code 5, so the exact mode cannot be told from this code alone.
        case kTrackMode2Form2SubHeader:
            return 5;
        default:
            return 1;
    }
}

// A failed write of the image ends the run: nothing written after it could be kept.
int16_t WriteState(const myBurnEng_Pack& h) {
    return h.image->WriteError() != 0 ? engine_error::kImageIoFailed : engine_error::kNone;
}

}  // namespace

namespace {
// Why this thread's last image could not be opened: the handle that would hold it is gone.
thread_local ImageFailure openFailure;
}  // namespace

myBurnEng_Pack* Open(deviceRef ref, const char* path, bool plainIso, bool trackAtOnce,
                     bool finalize) {
    // Cleared first, so a null or empty path leaves an empty failure and not that of an earlier
    // attempt.
    openFailure = {};
    if (path == nullptr || path[0] == 0)
        return nullptr;
    auto h = std::make_unique<myBurnEng_Pack>();
    h->image = std::make_unique<CDImageFile>(plainIso);
    if (h->image->Open(path, true) != 0 || h->image->QRZHeader() == nullptr) {
        // The error is copied out before the return, because the unique_ptr then destroys the
        // handle and the image with it.
        openFailure = Failure(*h);
        return nullptr;
    }
    h->deviceRef = ref;
    h->bFinalize = finalize;
    h->bDiscAtOnce = !trackAtOnce;
    // From here the caller owns the handle; until this point every early return frees it.
    return h.release();
}

int16_t OpenSession(myBurnEng_Pack& h, uint8_t format, uint8_t firstTrackMode, uint32_t start,
                    const void* cdText, uint32_t cdTextBytes, const char* mcn) {
    if (cdText != nullptr && cdTextBytes != 0)
        h.image->WriteCDTextRawData(cdText, cdTextBytes);
    // A code of another length is left out, as a recorder leaves it out.
    if (mcn != nullptr)
        h.image->SetCatalogueNumber(mcn);
    QRZSESSION session;
    session.discAtOnce = h.bDiscAtOnce;
    session.reserved8 = 1;
    session.sessionFormat = SessionFormatCode(format, firstTrackMode);
    session.finalize = h.bFinalize;
    session.startAddress = start;
    h.image->NewSession(&session);
    // The calls above are not checked one by one; the image's recorded write error decides the
    // result.
    return WriteState(h);
}

int16_t OpenTrack(myBurnEng_Pack& h, uint8_t number, uint8_t mode, uint16_t blockSize,
                  uint16_t preGap, const char* isrc, uint32_t start) {
    QRZTRACK track;
    track.trackNumber = number;
    track.modeCode = ModeCode(mode);
    track.blockSize = blockSize;
    track.preGap = preGap;
    track.startAddress = start;
    // Copies a fixed number of bytes without looking for a terminator, so a non-null code must
    // have at least the size of textCode readable, even if the text is shorter.
    if (isrc != nullptr)
        std::memcpy(track.textCode, isrc, sizeof track.textCode);
    h.image->NewTrack(&track);
    h.trackNumber = number;
    return WriteState(h);
}

int16_t SetTrackIndexes(myBurnEng_Pack& h, const std::vector<uint32_t>& starts) {
    return static_cast<int16_t>(h.image->SetTrackIndexes(starts));
}

int16_t Write(myBurnEng_Pack& h, const void* buffer, uint16_t blocks) {
    const int rc = h.image->WriteData(buffer, blocks);
    // The address advances only on success, so after a failure it still names the first block of
    // the refused chunk. Writing 16 blocks at 100 moves it to 116.
    if (rc == 0)
        h.nextWriteAddr += blocks;
    return static_cast<int16_t>(rc);
}

int16_t Close(myBurnEng_Pack& h) {
    return Finish(h, true);
}

int16_t Finish(myBurnEng_Pack& h, bool keep) {
    // Abandoning reports success whatever was written before, since the caller chose to drop the
    // image.
    if (!keep) {
        h.image->Abandon();
        return engine_error::kNone;
    }
    // Any nonzero result of closing is folded into the one image error code; Failure gives the
    // detail while the handle lives.
    return h.image->Close() == 0 ? engine_error::kNone : engine_error::kImageIoFailed;
}

ImageFailure Failure(const myBurnEng_Pack& h) {
    // Without a write error the result is empty, so the destination is named only together with an
    // error.
    if (h.image->WriteError() == 0)
        return {};
    return {h.image->WriteError(), h.image->Destination()};
}

}  // namespace imagewriter

namespace imagewriter {

// Returns a copy, and the stored failure stays until the next Open on this thread resets it.
ImageFailure OpenFailure() {
    return openFailure;
}

}  // namespace imagewriter
