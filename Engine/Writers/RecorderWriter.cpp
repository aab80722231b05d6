#include "Engine/Writers/RecorderWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnPlan.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/MMC/ModePage.h"
#include "Engine/Writers/RecorderHelpers.h"
#include "Engine/Writers/WriteParametersPage.h"

namespace recorder {

namespace {

using namespace media_profile;
using writeparameters::kBufe;

constexpr uint8_t kLinkSizeValid = 0x20;
constexpr uint8_t kTestWrite = 0x10;
constexpr uint8_t kWriteTypePacket = 0;
constexpr uint8_t kWriteTypeTrackAtOnce = 1;
constexpr uint8_t kWriteTypeSessionAtOnce = 2;
constexpr uint8_t kNextSessionAllowed = 0xC0;
constexpr uint8_t kTrackModeData = 4;
constexpr uint8_t kFixedPackets = 0x20;
constexpr uint8_t kTrackModeIncremental = 5;
constexpr uint8_t kAudioPause = 150;
constexpr uint32_t kPacketBlocks = 32;
constexpr uint32_t kDvdEccPacketBlocks = 16;
constexpr uint8_t kDvdLinkSize = 16;
constexpr uint32_t kChunkBytes = 65'536;
constexpr uint16_t kFastDvdSpeed = 4;
constexpr uint64_t kRetryWindowMs = 240'000;
constexpr uint32_t kRetryPauseMs = 500;
constexpr uint8_t kIllegalRequest = 5;
constexpr uint8_t kDataProtect = 7;
constexpr uint8_t kCloseTrack = 1;
constexpr uint8_t kCloseSession = 2;
constexpr uint8_t kFinaliseMinimalRadius = 5;
constexpr uint8_t kFinalise = 6;
constexpr uint32_t kCloseWaitSeconds = 300;
constexpr uint8_t kCommandSequenceError = 0x2C;

bool IsAudio(uint8_t mode) {
    return mode == kTrackAudio;
}

// Data block type of the page by track mode; other modes keep the drive's.
void SetDataBlockType(ModePage& page, uint8_t mode) {
    switch (mode) {
        case kTrackAudio:
        case kTrackMode1:
        case kTrackMode2:
        case kTrackMode2Form1:
        case kTrackMode2Form2:
        case kTrackMode2Form2SubHeader:
            page[4] = mode;
            break;
        default:
            break;
    }
}

void SetSessionFormat(ModePage& page, uint8_t format) {
    if (format == kSessionCdRom || format == kSessionCdI || format == kSessionCdRomXA)
        page[8] = format;
}

void SetAudioPause(ModePage& page, uint16_t pause) {
    byteorder::StoreBE16(&page[14], pause);
}

constexpr size_t kCatalogueAt = 16;  // MCVAL, then N1 to N13
constexpr size_t kIsrcAt = 32;       // TCVAL, then I1 to I12
constexpr size_t kCatalogueDigits = 13;
constexpr size_t kIsrcCharacters = 12;
constexpr uint8_t kCodeValid = 0x80;

// One code field of the page: valid with the code, or cleared (a code of an earlier track must
// not pass on to the next one).
void SetCode(ModePage& page, size_t at, const char* code, size_t length) {
    if (page.Size() < at + 1 + length)
        return;
    const bool valid = code != nullptr && std::strlen(code) >= length;
    page[at] = valid ? kCodeValid : 0;
    for (size_t i = 0; i < length; ++i)
        page[at + 1 + i] = valid ? static_cast<uint8_t>(code[i]) : 0;
}

// The Q sub-channel codes of a track written at once: the disc's catalogue number and, on an
// audio track, its ISRC.
void SetTrackCodes(ModePage& page, const std::string& mcn, const char* isrc, bool audio) {
    SetCode(page, kCatalogueAt, mcn.empty() ? nullptr : mcn.c_str(), kCatalogueDigits);
    SetCode(page, kIsrcAt, audio ? isrc : nullptr, kIsrcCharacters);
}

void SetTestAndBufe(const myBurnEng_Pack& h, ModePage& page) {
    page[2] = static_cast<uint8_t>(h.bTestWrite ? page[2] | kTestWrite : page[2] & ~kTestWrite);
    if (h.burnProofType == kBurnProofBufe)
        page[2] = static_cast<uint8_t>(h.bBurnProof ? page[2] | kBufe : page[2] & ~kBufe);
}

void SetWriteType(ModePage& page, uint8_t type) {
    page[2] = static_cast<uint8_t>((page[2] & 0xF0) | type);
}

bool LastSessionToClose(const myBurnEng_Pack& h) {
    return h.sessionsOpened == h.sessionCount && h.bFinalize;
}

uint16_t CurrentProfile(deviceRef ref) {
    uint8_t config[1024] = {};
    if (MMC_GetConfiguration(ref, 0, 0, config, sizeof config, nullptr) != 0)
        return 0;
    const uint16_t profile = byteorder::LoadBE16(config + 6);
    return profile > kDvdRom && profile <= kDvdPlusRDl ? profile : 0;
}

void SetSpeeds(myBurnEng_Pack& h, uint16_t speed, uint16_t* speedOut) {
    MMC_Util_SetReadWriteSpeed(h.deviceRef, kHighestSpeed, speed, speedOut);
    if (speedOut == nullptr) {
        h.currentSpeed = speed;
        return;
    }
    if (h.dvdProfile == 0)
        if (const uint16_t inForce = getCurrentSpeed(h.deviceRef, false); inForce != 0)
            *speedOut = inForce;
    h.currentSpeed = *speedOut;
}

// Kept for the write thread's log, a failure met again at once counted with the one before.
const RecorderFailure& Note(myBurnEng_Pack& h, const RecorderFailure& f) {
    const MMC_SenseData& s = f.sense;
    engine::DiagLine("writer: %s failed (sense %02X/%02X/%02X) %s block %d", f.command, s.key,
                     s.code, s.qualifier, f.where == FailedBlock::kAfter ? "after" : "at", f.block);
    if (!h.failures.empty()) {
        RecorderFailure& last = h.failures.back();
        if (std::strcmp(last.command, f.command) == 0 && last.sense == f.sense &&
            last.where == f.where && last.block == f.block) {
            ++last.repeats;
            return last;
        }
    }
    h.failures.push_back(f);
    return h.failures.back();
}

int16_t Tell(myBurnEng_Pack& h, const RecorderFailure& f) {
    h.failure = f;
    h.failure.repeats = 1;
    h.sense = f.sense;
    return engine_error::kRecorderWriteFailed;
}

// A command that failed outside the blocks written: the block its sense names, else the last
// block written before it.
RecorderFailure CommandFailure(const myBurnEng_Pack& h, const char* command,
                               const MMC_SenseData& sense, FailedBlock where) {
    if (sense.informationValid)
        return {command, sense, FailedBlock::kAt, static_cast<int32_t>(sense.information)};
    // Before any block was written there is no last one to name.
    if (where == FailedBlock::kAfter && !h.wroteBlocks)
        return {command, sense, FailedBlock::kNone, 0};
    return {command, sense, where, where == FailedBlock::kAfter ? h.nextWriteAddr - 1 : 0};
}

int16_t Failed(myBurnEng_Pack& h, const MMC_SenseData& sense, const char* command,
               FailedBlock where = FailedBlock::kAfter) {
    return Tell(h, Note(h, CommandFailure(h, command, sense, where)));
}

// No WRITE carries more than the recorder takes in one command (one block at the least);
// restricted overwrite takes whole ECC blocks, so its chunks stay whole ones where they fit.
uint16_t ChunkBlocks(const myBurnEng_Pack& h, uint16_t blockSize) {
    uint32_t blocks = h.dvdProfile != 0 && h.currentSpeed > kFastDvdSpeed
                          ? kPacketBlocks
                          : std::max<uint32_t>(kChunkBytes / blockSize, 1);
    uint32_t fit = std::max<uint32_t>(engine::device::TransferLimit(h.deviceRef) / blockSize, 1);
    if (h.dvdProfile == kDvdMinusRwOverwrite && fit >= kDvdEccPacketBlocks)
        fit -= fit % kDvdEccPacketBlocks;
    return static_cast<uint16_t>(std::min(blocks, fit));
}

constexpr uint8_t kMediumError = 3;
constexpr uint8_t kHardwareError = 4;
constexpr uint8_t kInvalidAddress = 0x21;

// A medium or hardware error is no passing state, and after a loss of streaming (a medium
// error too) the drive has stopped recording: the same WRITE again only meets an address the
// drive no longer expects.
bool NoRetryCures(const MMC_SenseData& sense) {
    return sense.key == kMediumError || sense.key == kHardwareError ||
           sense.key == kIllegalRequest || sense.key == kDataProtect;
}

// How much a failure says of why the write failed: an address refused on a retry only
// follows from what failed before it; no sense at all, or a passing state (not ready, unit
// attention), says less than a failure no retry cures.
int Telling(const MMC_SenseData& sense) {
    if (sense.key == kIllegalRequest && sense.code == kInvalidAddress)
        return 0;
    if (sense == MMC_SenseData{})
        return 1;
    return NoRetryCures(sense) ? 3 : 2;
}

const char* WriteCommandName(const myBurnEng_Pack& h) {
    return h.bDiscAtOnce && h.bWriteContinue ? "WRITE CONTINUE" : "WRITE(10)";
}

// A WRITE of the blocks from nextWriteAddr: the block its sense names, else its first.
RecorderFailure WriteFailure(const myBurnEng_Pack& h, const MMC_SenseData& sense) {
    const int32_t block =
        sense.informationValid ? static_cast<int32_t>(sense.information) : h.nextWriteAddr;
    return {WriteCommandName(h), sense, FailedBlock::kAt, block};
}

int16_t SendChunk(myBurnEng_Pack& h, const uint8_t* data, uint16_t blocks, uint16_t blockSize,
                  MMC_SenseData* sense) {
    auto* bytes = const_cast<uint8_t*>(data);
    const auto lba = static_cast<uint32_t>(h.nextWriteAddr);
    if (h.bDiscAtOnce && h.bWriteContinue)
        return MMC_WriteContinue(h.deviceRef, lba, bytes, blockSize, blocks, sense);
    return MMC_WriteSectors(h.deviceRef, lba, bytes, blockSize, blocks, sense);
}

// A failed WRITE may have left some of its blocks recorded when no sense came back, or when
// the sense names a block past its first; a disc written at random takes them again.
bool MayHaveRecorded(const myBurnEng_Pack& h, const MMC_SenseData& sense, uint16_t blocks) {
    if (IsOverwritable(h.dvdProfile))
        return false;
    if (sense == MMC_SenseData{})
        return true;
    const auto at = static_cast<int64_t>(static_cast<int32_t>(sense.information));
    return sense.informationValid && at > h.nextWriteAddr && at < h.nextWriteAddr + blocks;
}

// The recorder's next writable address of its open track (READ TRACK INFORMATION of the
// invisible track); none when it does not say.
std::optional<int32_t> NextWritableAddress(const myBurnEng_Pack& h) {
    constexpr uint8_t kInvisibleTrack = 0xFF;
    constexpr uint8_t kNwaValid = 0x01;
    uint8_t info[28] = {};
    MMC_SenseData sense;
    if (MMC_GetTrackInfo(h.deviceRef, kInvisibleTrack, info, sizeof info, &sense) != 0 ||
        (info[7] & kNwaValid) == 0)
        return std::nullopt;
    return static_cast<int32_t>(byteorder::LoadBE32(info + 12));
}

// Moves nextWriteAddr to where the recorder expects the rest of the chunk ending before
// `end`; false when it does not say, or names an address outside the chunk (a blind resend
// would only be refused as an invalid address).
bool ResumeWhereExpected(myBurnEng_Pack& h, int32_t end) {
    const std::optional<int32_t> next = NextWritableAddress(h);
    if (!next || *next < h.nextWriteAddr || *next > end) {
        engine::DiagLine("writer: no next writable address within %d..%d to retry from",
                         h.nextWriteAddr, end);
        return false;
    }
    engine::DiagLine("writer: retrying from the next writable address %d", *next);
    h.nextWriteAddr = *next;
    return true;
}

// Writes the chunk and moves nextWriteAddr past it: 0 written, 1 stopped by the flag, else
// -1191 with its first failure told (a later one only when it says more).
int16_t WriteChunk(myBurnEng_Pack& h, const uint8_t* data, uint16_t blocks, uint16_t blockSize,
                   const std::atomic<bool>& forceQuit) {
    engine::Clock& clock = engine::CurrentClock();
    const int32_t end = h.nextWriteAddr + blocks;
    std::optional<RecorderFailure> first;
    uint64_t firstFailure = 0;
    for (;;) {
        if (forceQuit.load())
            return 1;
        // The time is read before the try: a thread held up past the window still gets one
        // more try, made after the hold.
        const uint64_t now = clock.NowMs();
        const auto left = static_cast<uint16_t>(end - h.nextWriteAddr);
        const uint8_t* from = data + size_t{static_cast<uint16_t>(blocks - left)} * blockSize;
        MMC_SenseData sense;
        if (SendChunk(h, from, left, blockSize, &sense) == 0) {
            h.nextWriteAddr = end;
            h.wroteBlocks = true;
            return 0;
        }
        const RecorderFailure failure = Note(h, WriteFailure(h, sense));
        if (!first) {
            first = failure;
            firstFailure = now;
        }
        const RecorderFailure& told = Telling(sense) > Telling(first->sense) ? failure : *first;
        if (NoRetryCures(sense) || now - firstFailure >= kRetryWindowMs)
            return Tell(h, told);
        if (MayHaveRecorded(h, sense, left) && !ResumeWhereExpected(h, end))
            return Tell(h, told);
        if (h.nextWriteAddr == end)
            return 0;
        clock.SleepMs(kRetryPauseMs);
    }
}

// Incremental recording in fixed packets: DVD-RW of 32 blocks; DVD-R and DVD-R DL of one
// ECC block, the only size drives take on them (and what other burning programs send).
void SetDvdPackets(ModePage& page, uint16_t profile) {
    page[2] =
        static_cast<uint8_t>((page[2] & (kBufe | kTestWrite)) | kLinkSizeValid | kWriteTypePacket);
    page[5] = kDvdLinkSize;
    page[3] = static_cast<uint8_t>((page[3] & 0xF0) | kTrackModeIncremental | kFixedPackets);
    const bool minusR = profile == kDvdMinusR || profile == kDvdMinusRDl;
    byteorder::StoreBE32(&page[10], minusR ? kDvdEccPacketBlocks : kPacketBlocks);
}

bool IsPacketWrittenDvd(uint16_t p) {
    return p == kDvdMinusR || p == kDvdMinusRwOverwrite || p == kDvdMinusRwSequential ||
           p == kDvdMinusRDl;
}

// Where the session put the writer: an overwritable disc has no next writable address, and a
// sequential DVD-RW is written at once from the start of its blank.
bool SessionGaveAddress(uint16_t p) {
    return IsOverwritable(p) || p == kDvdMinusRwSequential;
}

int16_t SendCueSheet(myBurnEng_Pack& h, const void* cueSheet, uint32_t bytes) {
    MMC_SenseData sense;
    if (MMC_SendCueSheet(h.deviceRef, const_cast<void*>(cueSheet), bytes, &sense) != 0)
        return Failed(h, sense, "SEND CUE SHEET", FailedBlock::kNone);
    return engine_error::kNone;
}

// The host writes the first track's pre-gap; a start below 0 (the CD-Text lead-in) wraps and
// counts as large.
int32_t FirstWriteAddress(uint32_t start) {
    return start <= 105 ? -150 : static_cast<int32_t>(start - 150);
}

uint8_t CloseFunction(const myBurnEng_Pack& h) {
    if (LastSessionToClose(h) && h.dvdProfile == kDvdPlusR)
        return kFinalise;
    if (LastSessionToClose(h) && h.dvdProfile == kDvdPlusRDl)
        return kFinaliseMinimalRadius;
    return kCloseSession;
}

}  // namespace

myBurnEng_Pack* Open(deviceRef ref, const OpenRequest& request) {
    auto h = std::make_unique<myBurnEng_Pack>();
    h->deviceRef = ref;
    h->bFinalize = request.finalize;
    h->bDiscAtOnce = !request.trackAtOnce;
    h->bTestWrite = request.testWrite;
    h->bBurnProof = request.burnProof;
    h->burnProofType = request.burnProofType;
    h->sessionCount = request.sessionCount;
    if (h->driveHold.emplace(ref).code() != engine_error::kNone)
        return nullptr;
    MMC_WaitTestUnitReady(ref, 60);
    h->dvdProfile = CurrentProfile(ref);
    setupBufferUnderrunType(ref, h.get());
    SetSpeeds(*h, request.speed, request.speedOut);
    ModePage page;
    if (writeparameters::Read(ref, kPageControlDefault, &page) != 0)
        return nullptr;
    page[2] =
        static_cast<uint8_t>((h->bDiscAtOnce ? kWriteTypeSessionAtOnce : kWriteTypeTrackAtOnce) |
                             (h->bTestWrite ? kTestWrite : 0));
    if (h->burnProofType == kBurnProofBufe && h->bBurnProof)
        page[2] |= kBufe;
    else if (h->burnProofType == kBurnProofVendorPage)
        SetupJustLink(ref, h->bBurnProof);
    page[3] = kNextSessionAllowed | kTrackModeData;
    if (h->dvdProfile == kDvdPlusRw) {
        const uint8_t byte2 = page[2];
        page[2] = 0;
        page.Select(ref, nullptr);
        formatDVDPlusRW(ref, false);
        page[2] = byte2;
    }
    if (page.Select(ref, nullptr) != 0)
        return nullptr;
    h->bWriteContinue = MMC_isSONYWriteContinueDrive(ref);
    return h.release();
}

int16_t OpenSession(myBurnEng_Pack& h, uint8_t format, uint8_t firstTrackMode, uint32_t start,
                    const void* cueSheet, uint32_t cueSheetBytes, const char* mcn) {
    ++h.sessionsOpened;
    h.mcn = mcn != nullptr && std::strlen(mcn) == kCatalogueDigits ? mcn : "";
    MMC_Util_WaitDiscInfoReady(h.deviceRef, 120, 1);
    ModePage page;
    if (int16_t rc = writeparameters::Read(h.deviceRef, kPageControlDefault, &page))
        return rc;
    const bool audio = IsAudio(firstTrackMode);
    const uint8_t multiSession = LastSessionToClose(h) ? 0 : kNextSessionAllowed;
    SetTestAndBufe(h, page);
    SetSessionFormat(page, format);
    if (h.bDiscAtOnce) {
        SetWriteType(page, kWriteTypeSessionAtOnce);
        const bool noNext = h.bWriteContinue && !audio;
        page[3] = static_cast<uint8_t>((noNext ? 0 : multiSession) | kTrackModeData);
    } else {
        SetWriteType(page, kWriteTypeTrackAtOnce);
        page[3] = static_cast<uint8_t>(multiSession | (audio ? 0 : kTrackModeData));
        SetDataBlockType(page, firstTrackMode);
        if (audio)
            page[15] = kAudioPause;
    }
    if (int16_t rc = page.Select(h.deviceRef, nullptr))
        return rc;
    h.nextWriteAddr = static_cast<int32_t>(start);
    // A DVD session starts where the plan put it: 0 on a blank disc, the next writable
    // address on an appendable one.
    if (!h.bDiscAtOnce || h.dvdProfile != 0)
        return engine_error::kNone;
    if (cueSheet == nullptr || cueSheetBytes == 0)
        return engine_error::kBadArgument;
    if (int16_t rc = SendCueSheet(h, cueSheet, cueSheetBytes))
        return rc;
    h.nextWriteAddr = FirstWriteAddress(start);
    return engine_error::kNone;
}

int16_t OpenTrack(myBurnEng_Pack& h, uint8_t number, uint8_t mode, uint16_t preGap,
                  const char* isrc) {
    ModePage page;
    if (int16_t rc = writeparameters::Read(h.deviceRef, kPageControlCurrent, &page))
        return rc;
    const bool audio = IsAudio(mode);
    page[3] = static_cast<uint8_t>((page[3] & 0xF0) | (audio ? 0 : kTrackModeData));
    SetDataBlockType(page, mode);
    SetAudioPause(page, audio ? preGap : 0);
    if (h.dvdProfile == 0)
        SetTrackCodes(page, h.mcn, isrc, audio);
    if (IsPacketWrittenDvd(h.dvdProfile))
        SetDvdPackets(page, h.dvdProfile);
    if (int16_t rc = page.Select(h.deviceRef, nullptr))
        return rc;
    if (!SessionGaveAddress(h.dvdProfile))
        h.nextWriteAddr = getNextWriteAddr(h.deviceRef, h.dvdProfile);
    h.trackNumber = number;
    return engine_error::kNone;
}

int16_t CloseTrack(myBurnEng_Pack& h) {
    if (h.bDiscAtOnce)
        return engine_error::kNone;
    MMC_SenseData sense;
    if (MMC_SynchronizeCache(h.deviceRef, &sense) != 0)
        return Failed(h, sense, "SYNCHRONIZE CACHE");
    if (IsOverwritable(h.dvdProfile))  // no tracks to close
        return engine_error::kNone;
    if (MMC_CloseSessionTrack(h.deviceRef, kCloseTrack, h.trackNumber, 0, &sense) != 0)
        return Failed(h, sense, "CLOSE TRACK");
    return engine_error::kNone;
}

int16_t CloseSession(myBurnEng_Pack& h) {
    MMC_SenseData sense;
    if (h.bDiscAtOnce && MMC_SynchronizeCache(h.deviceRef, &sense) != 0)
        return Failed(h, sense, "SYNCHRONIZE CACHE");
    MMC_WaitTestUnitReady(h.deviceRef, kCloseWaitSeconds);
    const int16_t rc = MMC_CloseSessionTrack(h.deviceRef, CloseFunction(h), 0, 1, &sense);
    // A session written at once (CD, or DVD-R/-RW disc at once) closes with its last block or
    // the flush after it.
    const bool closedItself =
        h.bDiscAtOnce && sense.key == kIllegalRequest && sense.code == kCommandSequenceError;
    if (rc != 0 && !closedItself)
        return Failed(h, sense, "CLOSE SESSION");
    MMC_WaitTestUnitReady(h.deviceRef, kCloseWaitSeconds);
    return engine_error::kNone;
}

int16_t Write(myBurnEng_Pack& h, const uint8_t* buffer, uint16_t blocks, uint16_t blockSize,
              const std::atomic<bool>& forceQuit) {
    // A block the host cannot carry in one command is refused before it is sent: no retry
    // would get it there.
    if (const uint32_t largest = engine::device::TransferLimit(h.deviceRef); blockSize > largest) {
        engine::DiagLine(
            "writer: the recorder takes at most %u bytes a command, less than one "
            "block of %u",
            largest, blockSize);
        return Tell(h, Note(h, {WriteCommandName(h), {}, FailedBlock::kAt, h.nextWriteAddr}));
    }
    const uint16_t chunk = ChunkBlocks(h, blockSize);
    for (uint32_t done = 0; done < blocks;) {
        const auto count = static_cast<uint16_t>(std::min<uint32_t>(chunk, blocks - done));
        const int16_t rc =
            WriteChunk(h, buffer + size_t{done} * blockSize, count, blockSize, forceQuit);
        if (rc == 1)
            return engine_error::kNone;
        if (rc != 0)
            return rc;
        done += count;
    }
    return engine_error::kNone;
}

void Close(myBurnEng_Pack& h) {
    ModePage page;
    if (writeparameters::Read(h.deviceRef, kPageControlDefault, &page) == 0)
        page.Select(h.deviceRef, nullptr);
}

}  // namespace recorder
