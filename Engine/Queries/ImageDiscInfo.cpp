// Disc descriptions of disc-image files chosen as a copy source.

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/Queries/QueryHelpers.h"

using namespace engine::queries;

namespace {

constexpr uint32_t kFirstSessionOverhead = 11'402;  // lead-in, lead-out and gap of session 1
constexpr uint32_t kLaterSessionOverhead = 6'902;
constexpr uint32_t kDataBlock = 2048;

// Gives the codes a TOC carries with point A0, which FillFromToc stores in the same field: 0x20
// for CD-ROM XA, 0x10 for CD-i and 0x00 for the rest.
uint8_t DiscTypeOfSessionFormat(uint16_t format) {
    switch (format) {
        case 2:
            return 0x20;
        case 3:
            return 0x10;
        default:
            return 0x00;
    }
}

// Mode 0 is audio, as FillFromToc counts it. A code not listed falls to 8, the mode DataImageInfo
// gives its data track.
uint16_t ModeOfQrzTrack(uint16_t modeCode) {
    switch (modeCode) {
        case 0:
            return 0;
        case 3:
            return 10;
        case 4:
            return 12;
        case 5:
            return 9;
        default:
            return 8;
    }
}

// Files the session's tracks under their own numbers and adds their lengths to usedBlocks. A
// session or track that cannot be read is skipped, and its entry keeps the zeros NewDiscInfo left
// there; HoldsBlocks later tells whether anything was found at all.
void AddQrzSession(CDImageFile& file, uint16_t session, GDT_DiscInfo* info) {
    QRZSESSION s;
    if (file.GetSessionInfo(session, &s) != engine_error::kNone)
        return;
    if (session == 1)
        info->discType = DiscTypeOfSessionFormat(s.sessionFormat);
    for (uint16_t i = 0; i < s.trackCount; ++i) {
        // Added in 32 bits so that a large first track cannot wrap round to a valid number: 65535
        // + 2 stays 65537 and fails the bound below, where 16 bits would give track 1.
        const uint32_t number = uint32_t{s.firstTrack} + i;
        QRZTRACK t;
        // The header's own tables bound the entries: a session may not name tracks it lacks.
        if (number == 0 || number > info->trackCount || file.GetTrackInfo(number, &t) != 0)
            continue;
        // dataSize counts only when dataSize32 is zero. A zero block size yields no blocks instead
        // of a division by zero, and a part block is dropped: 5000 bytes in blocks of 2048 make 2.
        const uint64_t bytes = t.dataSize32 != 0 ? t.dataSize32 : t.dataSize;
        const uint64_t blocks = t.blockSize != 0 ? bytes / t.blockSize : 0;
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
        info->tracks[number - 1] = {
            session, static_cast<uint16_t>(number), ModeOfQrzTrack(t.modeCode), 0, t.startAddress,
            length};
        info->usedBlocks += length;
    }
}

int16_t QrzImageInfo(const char* path, GDT_DiscInfo** out) {
    CDImageFile file(false);
    if (const int rc = file.Open(path, false); rc != engine_error::kNone)
        return static_cast<int16_t>(rc);
    uint16_t sessions = 0;
    uint16_t tracks = 0;
    file.CDImageInfo(&sessions, &tracks);
    GDT_DiscInfo* info = NewDiscInfo(tracks);
    if (info == nullptr)
        return engine_error::kNoMemory;
    info->mediaType = kGdtMediaQrzImage;
    info->discStatus = 1;
    info->sessionCount = sessions;
    for (uint16_t s = 1; s <= sessions; ++s) {
        AddQrzSession(file, s, info);
        // Each session but the last adds its overhead. Three sessions add 11,402 + 6,902 = 18,304
        // blocks to the tracks' own, and a single session adds none.
        if (s == 1 && sessions > 1)
            info->usedBlocks += kFirstSessionOverhead;
        else if (s > 1 && s < sessions)
            info->usedBlocks += kLaterSessionOverhead;
    }
    *out = info;
    return engine_error::kNone;
}

int16_t DataImageInfo(const char* path, GDT_DiscInfo** out) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return engine_error::kBadArgument;
    // Rounds up, so 2049 bytes make 2 blocks and an empty file makes 0, still with success. Copy
    // sources never get that far with such files, because CheckPlainImageSize refuses them first.
    const uint64_t blocks = (uint64_t(st.st_size) + kDataBlock - 1) / kDataBlock;
    // The record holds lengths in 32 bits; a larger count is refused here, not cut off by the cast
    // below.
    if (blocks > UINT32_MAX)
        return engine_error::kBadArgument;
    GDT_DiscInfo* info = NewDiscInfo(1);
    if (info == nullptr)
        return engine_error::kNoMemory;
    const auto length = static_cast<uint32_t>(blocks);
    info->usedBlocks = info->maxSessionBlocks = info->maxTrackBlocks = length;
    info->discStatus = 1;
    info->mediaType = kGdtMediaDataImage;
    info->sessionCount = 1;
    info->tracks[0] = {1, 1, 8, 0, 0, length};
    *out = info;
    return engine_error::kNone;
}

uint16_t ModeOfCueTrack(uint16_t mode) {
    return mode == 0 ? 0 : (mode == 2 ? 13 : 8);
}

int16_t CueImageInfo(const char* path, GDT_DiscInfo** out) {
    BinCue_Parser parser;
    if (const int rc = parser.init(path); rc != engine_error::kNone)
        return static_cast<int16_t>(rc);
    BinQ_Session* table = nullptr;
    // A sheet that parses but gives no table counts as success with *out untouched, so the caller
    // has to test the pointer as well as the code.
    if (parser.getSessionInfo(&table) != engine_error::kNone || table == nullptr)
        return engine_error::kNone;
    // Frees the parser's table on every return below, the out-of-memory one included.
    std::unique_ptr<BinQ_Session, decltype(&std::free)> owned(table, &std::free);
    GDT_DiscInfo* info = NewDiscInfo(table->trackCount);
    if (info == nullptr)
        return engine_error::kNoMemory;
    for (uint16_t i = 0; i < table->trackCount; ++i) {
        const BinQ_Track& t = table->tracks[i];
        // Tracks are numbered by their place in the table, counting from 1, and all belong to
        // session 1.
        info->tracks[i] = {
            1, static_cast<uint16_t>(i + 1), ModeOfCueTrack(t.mode), 0, t.startBlock, t.length};
        info->maxTrackBlocks = std::max(info->maxTrackBlocks, t.length);
    }
    info->usedBlocks = info->maxSessionBlocks = table->totalBlocks;
    // A single mode 2 track is enough to make the whole disc type 0x20.
    info->discType = table->mode2Tracks > 0 ? 0x20 : 0x00;
    info->reserved = 1;
    info->discStatus = 1;
    info->mediaType = kGdtMediaCueImage;
    info->audioTrackCount = table->audioTracks;
    info->sessionCount = 1;
    *out = info;
    return engine_error::kNone;
}

// A plain image is the disc's blocks and nothing else: an empty file or a part block at its
// end is a file cut short, or no disc image.
int16_t CheckPlainImageSize(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        engine::DiagLine("disk image: %s is no readable file", path);
        return engine_error::kImageCannotOpen;
    }
    // Needs its own test: 0 is a whole multiple of 2048 and would pass the one below.
    if (st.st_size == 0) {
        engine::DiagLine("disk image: %s is empty", path);
        return engine_error::kImageIoFailed;
    }
    // For example, 4097 bytes leave a remainder of 1 and are refused.
    if (uint64_t(st.st_size) % kDataBlock != 0) {
        engine::DiagLine(
            "disk image: %s is damaged: its %llu bytes are not a whole number of "
            "%u-byte blocks",
            path, static_cast<unsigned long long>(st.st_size), kDataBlock);
        return engine_error::kImageIoFailed;
    }
    return engine_error::kNone;
}

// Also false for a record with trackCount 0, whose one spare entry is not looked at.
bool HoldsBlocks(const GDT_DiscInfo& info) {
    return std::any_of(info.tracks, info.tracks + info.trackCount,
                       [](const GDT_OneTrack& t) { return t.length > 0; });
}

// The reader's description; a description without one track of blocks gives nothing to copy.
int16_t DescribeCopySource(const char* path, int imageType, GDT_DiscInfo** info) {
    // Has to come before the description, which would round a part block up and accept the file.
    // The other image types have no such size check here.
    if (imageType == kGdtImageData)
        if (const int16_t rc = CheckPlainImageSize(path); rc != engine_error::kNone)
            return rc;
    // Starts as null because GDT_GetCDImageInfo can succeed without setting it; the test below
    // then takes the refusal path.
    GDT_DiscInfo* found = nullptr;
    if (const int16_t rc = GDT_GetCDImageInfo(path, &found, imageType); rc != engine_error::kNone)
        return rc;
    if (found != nullptr && HoldsBlocks(*found)) {
        *info = found;
        return engine_error::kNone;
    }
    // The refused record is still owned here, and freeing null does nothing. On success it has
    // gone to the caller instead.
    std::free(found);
    engine::DiagLine("%s: %s holds no track to copy",
                     imageType == kGdtImageCue ? "cue sheet" : "image file", path);
    return imageType == kGdtImageCue ? engine_error::kCueSheetInvalid
                                     : engine_error::kImageBadMagic;
}

}  // namespace

// Describes the image and, when it is refused, hands back as text the diagnostics written on the
// way. On success the caller owns *info and releases it with free; on failure past the argument
// check it is null.
int16_t GDT_CheckCopySourceImage(const char* path, int imageType, GDT_DiscInfo** info, char* reason,
                                 size_t reasonSize) {
    if (reason != nullptr && reasonSize > 0)
        reason[0] = '\0';
    if (path == nullptr || path[0] == '\0' || info == nullptr)
        return engine_error::kBadArgument;
    *info = nullptr;
    std::string said;
    int16_t rc = engine_error::kNone;
    {
        // Lives only in this inner block, so that capturing has ended before `said` is read below.
        const engine::ScopedDiagCapture capture(&said);
        rc = DescribeCopySource(path, imageType, info);
    }
    if (rc != engine_error::kNone && reason != nullptr && reasonSize > 0) {
        // One byte is kept for the closing NUL, so a 16-byte buffer takes at most 15 characters
        // and a longer text is cut.
        const size_t n = std::min(said.size(), reasonSize - 1);
        std::memcpy(reason, said.data(), n);
        reason[n] = '\0';
    }
    return rc;
}

// A type other than the three gives success and leaves *info as it was, so callers should set it
// to null beforehand.
int16_t GDT_GetCDImageInfo(const char* path, GDT_DiscInfo** info, int imageType) {
    if (path == nullptr || path[0] == '\0' || info == nullptr)
        return engine_error::kBadArgument;
    switch (imageType) {
        case kGdtImageQrz:
            return QrzImageInfo(path, info);
        case kGdtImageData:
            return DataImageInfo(path, info);
        case kGdtImageCue:
            return CueImageInfo(path, info);
        default:
            return engine_error::kNone;
    }
}
