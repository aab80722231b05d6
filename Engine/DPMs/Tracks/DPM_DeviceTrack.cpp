#include "Engine/DPMs/Tracks/DPM_DeviceTrack.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DriveBlockReads.h"
#include "Engine/DPMs/Tracks/TrackRunOut.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

constexpr uint32_t kKeepTrackLength = 0xFFFFFFFF;
// A data track written at once ends in run-out, and may run on through the next track's
// pre-gap, which does not read as its blocks.
constexpr uint32_t kRunOutBlocks = 152;
constexpr int kSpinUpReads = 300;
constexpr uint8_t kSenseMediumError = 0x03;
constexpr uint8_t kSenseIllegalRequest = 0x05;
constexpr uint32_t kReadyWaitSeconds = 30;
constexpr uint32_t kStartWaitSeconds = 120;
constexpr uint16_t kTrackInfoBytes = 32;
constexpr uint16_t kConfigurationBytes = 64;
constexpr uint16_t kFullTocBytes = 2048;
constexpr uint8_t kDataModeUnknown = 0x0F;

// The mode an unknown data track has by its session's disc type (A0 PSEC of the full TOC).
uint8_t DataModeOfDiscType(const uint8_t* toc, size_t length, uint8_t session) {
    constexpr size_t kDescriptorBytes = 11;
    for (size_t at = 4; at + kDescriptorBytes <= length; at += kDescriptorBytes) {
        const uint8_t* d = toc + at;
        if (d[0] != session || d[3] != 0xA0)
            continue;
        if (d[9] == 0x10 || d[9] == 0x20)
            return 2;
        return d[9] == 0x00 ? 1 : kDataModeUnknown;
    }
    return kDataModeUnknown;
}

}  // namespace

DPM_DeviceTrack::DPM_DeviceTrack(deviceRef device, uint16_t track, uint32_t blockCount)
    : device_(device), track_(track) {
    DPM_DeviceTrack::Init();
    if (blockCount != kKeepTrackLength)
        totalBlocks_ = blockCount;
}

bool DPM_DeviceTrack::UsesDvdReads() {
    uint8_t answer[kConfigurationBytes] = {};
    int16_t result = DC_MacX_GetConfiguration(device_, 0, 0, answer, sizeof answer, nullptr);
    if (result == kQuerySendItYourself)
        result = MMC_GetConfiguration(device_, 0, 0, answer, sizeof answer, nullptr);
    return result == engine_error::kNone &&
           media_profile::IsDvdProfile(byteorder::LoadBE16(answer + 6));
}

uint8_t DPM_DeviceTrack::DataModeFromToc(uint8_t session) {
    std::vector<uint8_t> toc(kFullTocBytes);
    int16_t result = DC_MacX_ReadTOC(device_, 1, 2, 0, toc.data(), kFullTocBytes, nullptr);
    if (result == kQuerySendItYourself)
        result = MMC_GetTOC(device_, toc.data(), kFullTocBytes, 2, 0, 1, nullptr);
    if (result != engine_error::kNone)
        return kDataModeUnknown;
    const size_t length = std::min<size_t>(byteorder::LoadBE16(toc.data()) + 2u, toc.size());
    return DataModeOfDiscType(toc.data(), length, session);
}

int DPM_DeviceTrack::Init() {
    blockSize_ = 0;
    totalBlocks_ = 0;
    if (device_ == kNoDeviceRef || track_ == 0)
        return -1;
    sense_ = MMC_SenseData{};
    useRead12_ = UsesDvdReads();
    uint8_t info[kTrackInfoBytes] = {};
    MMC_SenseData sense;
    int16_t result = DC_MacX_ReadTrackInfo(device_, 1, track_, info, sizeof info, &sense);
    if (result == kQuerySendItYourself && track_ <= 0xFF)
        result = MMC_GetTrackInfo(device_, static_cast<uint8_t>(track_), info, sizeof info, &sense);
    if (result != engine_error::kNone || sense.key != 0 || sense.code != 0) {
        sense_ = sense;
        return -1;
    }
    const bool data = (info[5] & 0x04) != 0;
    uint8_t dataMode = info[6] & 0x0F;
    if (data && useRead12_)
        dataMode = 1;  // READ(12) returns 2048-byte user data whatever the track says
    else if (dataMode == kDataModeUnknown)
        dataMode = DataModeFromToc(info[3]);
    prepareReadCDParams(!data, dataMode);
    session_ = info[3];
    nextLBA_ = byteorder::LoadBE32(info + 8);
    totalBlocks_ = byteorder::LoadBE32(info + 24);
    if (blockSize_ != 0 && totalBlocks_ != 0)
        return 0;
    blockSize_ = 0;
    return -1;
}

void DPM_DeviceTrack::prepareReadCDParams(bool audio, uint8_t dataMode) {
    struct Params {
        uint8_t sectorType, fieldByte;
        uint16_t size;
        uint8_t trackMode;
    };
    Params p{0, 0, 0, 0};  // an unusable data mode
    if (audio)
        p = {0x04, 0x10, 2352, 0};
    else if (dataMode == 1)
        p = {0x08, 0x10, 2048, 8};
    else if (dataMode == 2 || dataMode == kDataModeUnknown)
        p = {0x00, 0x58, 2336, 9};  // sub-header, user data and EDC/ECC
    sectorType_ = p.sectorType;
    fieldByte_ = p.fieldByte;
    blockSize_ = p.size;
    readSize_ = p.size;
    trackMode_ = p.trackMode;
    blockOffset_ = 0;
}

uint32_t DPM_DeviceTrack::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (blockSize != nullptr && *blockSize == 2332) {
        blockSize_ = 2332;  // sub-header and user data of each 2336-byte Mode 2 sector
        blockOffset_ = 0;
    } else if (blockSize != nullptr) {
        *blockSize = static_cast<uint16_t>(blockSize_);
    }
    delivered_ = 0;
    return totalBlocks_;
}

int16_t DPM_DeviceTrack::readData(uint32_t lba, uint8_t* buffer, uint32_t count) {
    const DriveReadCommand command{useRead12_, sectorType_, fieldByte_, readSize_};
    MMC_SenseData sense;
    const int16_t result = ReadDriveBlocks(device_, command, lba, count, buffer, &sense);
    if (result != engine_error::kNone)
        sense_ = sense;
    return result;
}

bool DPM_DeviceTrack::ReadsBlocks(uint32_t lba, uint32_t count, bool* blank) {
    if (readSize_ == 0 || count == 0)
        return false;
    std::vector<uint8_t> blocks(size_t{count} * readSize_);
    const MMC_SenseData kept = sense_;  // a probe is no failure of the track
    const bool read = readData(lba, blocks.data(), count) == engine_error::kNone;
    sense_ = kept;
    if (blank != nullptr)
        *blank = read && std::all_of(blocks.begin(), blocks.end(), [](uint8_t b) { return b == 0; });
    return read;
}

void DPM_DeviceTrack::SpinUp(uint8_t* buffer, uint32_t count) {
    MMC_WaitTestUnitReady(device_, kReadyWaitSeconds);
    MMC_Util_SetReadWriteSpeed(device_, kHighestSpeed, kHighestSpeed, nullptr);
    MMC_StartUnit(device_, 0, nullptr);
    MMC_WaitTestUnitReady(device_, kStartWaitSeconds);
    // The data is read again afterwards; these reads only wait for the disc to turn. A medium
    // error or a refused read does not pass with waiting: the blocks are read one by one then.
    for (int i = 0; i < kSpinUpReads && readData(nextLBA_, buffer, count) != 0; ++i) {
        if (sense_.key == kSenseMediumError || sense_.key == kSenseIllegalRequest)
            break;
    }
}

uint32_t DPM_DeviceTrack::TrackEnd() const {
    return nextLBA_ + (totalBlocks_ - std::min(delivered_, totalBlocks_));
}

void DPM_DeviceTrack::SetRunOutEnd(std::optional<uint32_t> end) {
    runOutPossible_ = end.has_value();
    runOutEnd_ = end;
    runOutStart_.reset();
    runOutUnread_.reset();
}

std::optional<uint32_t> DPM_DeviceTrack::RunOutEnd() const {
    if (!runOutPossible_)
        return std::nullopt;
    if (runOutEnd_)
        return runOutEnd_;
    // A data track's last blocks may be data read on through the next track's pre-gap.
    return trackMode_ == 0 ? std::optional<uint32_t>(TrackEnd()) : std::nullopt;
}

// Each run-out block is read once, when the first of them fails; one delivered before read.
uint32_t DPM_DeviceTrack::UnreadRunOutBlocks(uint32_t end, uint32_t failed) {
    if (runOutUnread_)
        return *runOutUnread_;
    uint32_t unread = 0;
    for (uint32_t lba = end - std::min(end, kTrackRunOutBlocks); lba < end; ++lba)
        unread += lba == failed || (lba >= nextLBA_ && !ReadsBlocks(lba, 1)) ? 1 : 0;
    runOutUnread_ = unread;
    if (RunOutTakesUnread(trackMode_ != 0, unread))
        engine::DiagLine("device track %u: %u of the run-out blocks before %u do not read", track_,
                         unread, end);
    return unread;
}

// Two or more blocks a data track ends in that do not read, up to the next track's pre-gap
// and the run-out before it, which a track written at once can run on through. Where the plan
// sets the run-out's end, the blocks before the run-out are the track's own, however many
// beside them do not read: zeros there would make a copy that ends "successfully" corrupt.
uint32_t DPM_DeviceTrack::RunOutStart(uint32_t end) {
    if (runOutStart_)
        return *runOutStart_;
    const uint32_t own =
        runOutEnd_ ? std::max(nextLBA_, *runOutEnd_ - std::min(*runOutEnd_, kTrackRunOutBlocks))
                   : nextLBA_;
    uint32_t unreadable = 0;
    while (unreadable < kRunOutBlocks && end - unreadable > own &&
           !ReadsBlocks(end - unreadable - 1, 1))
        ++unreadable;
    runOutStart_ = unreadable >= kTrackRunOutBlocks ? end - unreadable : end;
    if (*runOutStart_ != end)
        engine::DiagLine("device track %u: blocks %u-%u are run-out", track_, *runOutStart_,
                         end - 1);
    return *runOutStart_;
}

bool DPM_DeviceTrack::IsRunOut(uint32_t lba) {
    const bool data = trackMode_ != 0;
    if (const std::optional<uint32_t> end = RunOutEnd();
        end && InTrackRunOut(lba, *end) && RunOutTakesUnread(data, UnreadRunOutBlocks(*end, lba)))
        return true;
    const uint32_t end = TrackEnd();
    return data && runOutPossible_ && lba < end && end - lba <= kRunOutBlocks &&
           lba >= RunOutStart(end);
}

int DPM_DeviceTrack::ReadOneByOne(uint8_t* buffer, uint32_t count) {
    uint32_t zeroed = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* block = buffer + size_t{i} * readSize_;
        const uint32_t lba = nextLBA_ + i;
        if (readData(lba, block, 1) == engine_error::kNone)
            continue;
        std::memset(block, 0, readSize_);
        if (IsRunOut(lba)) {
            if (runOutTaken_++ == 0)
                firstRunOutTaken_ = lba;
            continue;
        }
        if (trackMode_ != 0) {
            // Zeros in a data track would make a copy that ends "successfully" corrupt.
            engine::DiagLine("device track %u: block %u unreadable", track_, lba);
            failed_ = true;
            failedBlock_ = lba;
            return engine_error::kSourceReadFailed;
        }
        if (unreadable_ == 0 && zeroed == 0)
            firstUnreadable_ = lba;
        ++zeroed;
    }
    if (zeroed != 0) {
        unreadable_ += zeroed;
        engine::DiagLine("device track %u: %u unreadable audio blocks read as zeros (%u in all)",
                         track_, zeroed, unreadable_);
    }
    return engine_error::kNone;
}

// A failed read is cut before the track's last blocks, which may be run-out, and otherwise
// read again block by block: every block that reads is kept.
int DPM_DeviceTrack::ReadWithRetries(uint8_t* buffer, uint32_t* count) {
    if (readData(nextLBA_, buffer, *count) == engine_error::kNone)
        return engine_error::kNone;
    const uint32_t remaining = totalBlocks_ - delivered_;
    const uint32_t runOut = trackMode_ == 0 ? kTrackRunOutBlocks : kRunOutBlocks;
    if (remaining > runOut && *count > remaining - runOut) {
        *count = remaining - runOut;
        if (readData(nextLBA_, buffer, *count) == engine_error::kNone)
            return engine_error::kNone;
    }
    return ReadOneByOne(buffer, *count);
}

void DPM_DeviceTrack::Compact(uint8_t* buffer, uint32_t count) const {
    if (readSize_ == blockSize_)
        return;
    for (uint32_t i = 0; i < count; ++i)
        std::memmove(buffer + size_t{i} * blockSize_, buffer + size_t{i} * readSize_ + blockOffset_,
                     blockSize_);
}

int DPM_DeviceTrack::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                                uint32_t* blocksDelivered) {
    if (blocksDelivered != nullptr)
        *blocksDelivered = 0;
    if (buffer == nullptr)
        return engine_error::kNoMemory;
    if (readSize_ == 0 || blockSize_ > readSize_)
        return engine_error::kNone;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t n = std::min(
        {blockCount, totalBlocks_ - std::min(delivered_, totalBlocks_), bufferBytes / readSize_});
    if (n == 0)
        return engine_error::kNone;
    if (!spunUp_) {
        spunUp_ = true;
        SpinUp(out, n);
    }
    const int result = ReadWithRetries(out, &n);
    if (result != engine_error::kNone)
        return result;
    Compact(out, n);
    nextLBA_ += n;
    delivered_ += n;
    if (blocksDelivered != nullptr)
        *blocksDelivered = n;
    return engine_error::kNone;
}

int DPM_DeviceTrack::GetCurrentSenseCode(MMC_SenseData* sense) {
    if (sense == nullptr)
        return engine_error::kBadArgument;
    *sense = sense_;
    return engine_error::kNone;
}

bool DPM_DeviceTrack::GetFailedBlock(uint32_t* block) {
    if (!failed_ || block == nullptr)
        return false;
    *block = failedBlock_;
    return true;
}

int DPM_DeviceTrack::GetTrackParams(uint8_t* session, bool* audio, uint8_t* trackMode,
                                    uint32_t* startLBA, uint16_t* blockSize) {
    if (session != nullptr)
        *session = session_;
    if (audio != nullptr)
        *audio = blockSize_ == 2352 && sectorType_ == 0x04;
    if (trackMode != nullptr)
        *trackMode = trackMode_;
    if (startLBA != nullptr)
        *startLBA = nextLBA_;
    if (blockSize != nullptr)
        *blockSize = static_cast<uint16_t>(blockSize_);
    return engine_error::kNone;
}
