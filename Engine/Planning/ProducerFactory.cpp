/*
 * Builds the producers that a plan puts in its tracks: file-system generators for data, and the
 * audio and Video CD producers, plus the raw CD-Text kept in the handle. A single-format data
 * generator is constructed, given its volume names where it takes them, and then started through
 * Init; one that fails to start is destroyed here and the caller gets null. Hybrids come from
 * MakeDataDiscHybrid instead. The Video CD producers are handed over as constructed, and the
 * planning calls PrepareAll on them itself.
 */
#include "Engine/Planning/ProducerFactory.h"

#include <new>
#include <utility>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/DPMs/HFS/DPM_FS_HFS.h"
#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/ISO9660/JolietNames.h"
#include "Engine/DPMs/Tracks/DPM_Audio_Base.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/DPMs/UDF/FileEntry.h"

namespace {

// Each value is a single bit. The ISO 9660 and Joliet bits lie in the high byte and the rest in
// the low byte, so one number can name a pair: 257 is 256 + 1, ISO 9660 with HFS. The masks in
// OversizedFileOfFormat depend on this split.
constexpr DataDiscFormat kHfs = 1;
constexpr DataDiscFormat kHfsPlus = 2;
constexpr DataDiscFormat kUdf102 = 16;
constexpr DataDiscFormat kUdf150 = 32;
constexpr DataDiscFormat kDvdVideo = 64;
constexpr DataDiscFormat kIso9660 = 256;
constexpr DataDiscFormat kJoliet = 512;

// `generator` when it is ready for PrepareAll; null when it cannot start.
std::unique_ptr<DPM_FileSystem_Base> Started(std::unique_ptr<DPM_FileSystem_Base> generator) {
    // The generator is owned by this function, so returning null on a failed Init also destroys
    // it.
    if (generator->Init() != 0) {
        engine::DiagLine("planning: the data track's generator cannot start");
        return nullptr;
    }
    return generator;
}

// Fits only generators that need nothing set between construction and Init; those that take volume
// names are built step by step.
template <typename Generator, typename... Args>
std::unique_ptr<DPM_FileSystem_Base> Make(Args&&... args) {
    return Started(std::make_unique<Generator>(std::forward<Args>(args)...));
}

std::unique_ptr<DPM_FileSystem_Base> MakeIso(FS_Tree* tree, iso9660::ISOFormat format,
                                             uint32_t start, bool appleExt, bool xa,
                                             const iso9660::VolumeNames& names) {
    auto generator =
        std::make_unique<DPM_FS_ISO9660>(tree, format, start, appleExt, kDataDiscVersionSuffix, xa);
    // The names go in before Started runs Init, as they do for the DVD-Video bridge.
    generator->SetVolumeNames(names);
    return Started(std::move(generator));
}

}  // namespace

bool IsWrittenDataFormat(DataDiscFormat format) {
    switch (format) {
        case kHfs:
        case kHfsPlus:
        case kUdf102:
        case kUdf150:
        case kDvdVideo:
        case kIso9660:
        case kJoliet:
            return true;
        default:
            // A value that is none of the single formats can still be a valid pair, so the hybrid
            // test has the last word.
            return IsDataDiscHybridFormat(format);
    }
}

std::optional<OversizedFile> OversizedFileOfFormat(FS_Tree* tree, DataDiscFormat format,
                                                   const std::atomic<bool>* stop) {
    // Unknown numbers are turned away first, because the masks below look at only part of the
    // value and would match some of them.
    if (tree == nullptr || !IsWrittenDataFormat(format))
        return std::nullopt;
    std::vector<ForkLimit> limits;
    // DVD-Video is 64, with nothing in the high byte, so it must be named here to get the ISO 9660
    // limit as well as its UDF one. Joliet with HFS, 513, leaves 512 under this mask and 1 under
    // the low one, so it collects both the ISO 9660 and the HFS limit.
    if ((format & 0xFF00) != 0 || format == kDvdVideo)  // ISO 9660 or Joliet, or the bridge
        limits.push_back({"ISO 9660", kIso9660LargestFork, format != kDvdVideo});
    // HFS+ adds no limit of its own: plain HFS+ passes an empty list on, and a hybrid with it is
    // held only to the ISO 9660 limit.
    if (format == kHfs || (IsDataDiscHybridFormat(format) && (format & 0xFF) == kHfs))
        limits.push_back({"HFS", kHfsLargestFork, tree->MAC_UseResourceFork()});
    if (format == kUdf102 || format == kUdf150 || format == kDvdVideo)
        limits.push_back({"UDF", udf::LargestOneEntryFile(format == kDvdVideo), false});
    return FindOversizedFile(tree, limits, stop);
}

std::unique_ptr<DPM_FileSystem_Base> generateDataDPM(DataDiscFormat format, FS_Tree* tree,
                                                     uint32_t start, bool appleExt, bool xa,
                                                     const iso9660::VolumeNames& names) {
    if (tree == nullptr)
        return nullptr;
    // Only the two ISO 9660 cases use appleExt and xa; the other formats ignore them.
    switch (format) {
        case kHfs:
            return Make<DPM_FS_HFS>(tree, start);
        case kHfsPlus:
            return Make<DPM_FS_HFSPlus>(tree, start);
        case kUdf102:
            return Make<DPM_UDF>(tree, start, 0u, DPM_UDF::kRevision102);
        case kUdf150:
            return Make<DPM_UDF>(tree, start, 0u, DPM_UDF::kRevision150);
        case kDvdVideo: {
            auto dvd = std::make_unique<DPM_UDF>(tree, start, 0u, DPM_UDF::kDVDVideo);
            // One UDF generator also writes the ISO 9660 side of the bridge, so the names are
            // handed to it rather than to a second generator.
            dvd->SetBridgeVolumeNames(names);
            return Started(std::move(dvd));
        }
        case kIso9660:
            return MakeIso(tree, iso9660::ISOFormat::kIsoOnly, start, appleExt, xa, names);
        case kJoliet:
            return MakeIso(tree, iso9660::ISOFormat::kJoliet, start, appleExt, xa, names);
        default:
            // Hybrids take neither setting: their ISO side always has Apple extensions.
            if (auto hybrid = MakeDataDiscHybrid(tree, format, start)) {
                // No Started call here: the hybrid is returned as MakeDataDiscHybrid delivers it,
                // with only the names added.
                hybrid->SetVolumeNames(names);
                return hybrid;
            }
            engine::DiagLine("planning: unknown data disc format %u", format);
            return nullptr;
    }
}

FactoryResult generateAudioDPM(const char* path, float gain) {
    auto producer = std::make_unique<DPM_Audio_Base>(path, gain);
    if (producer->Init() != 0) {
        engine::DiagLine("planning: no audio track for %s", path ? path : "-");
        // The empty result has a null producer but leaves supported true, which tells the caller
        // that this source gives no track, not that the kind is unsupported.
        return {};
    }
    return {std::move(producer)};
}

int16_t generateCDTEXTRawData(myBP_Pack* pack, uint16_t trackOffset) {
    // A session must already have been appended to the plan, so this runs after the tracks are
    // laid out.
    if (pack == nullptr || pack->trackList == nullptr || pack->sessions.empty())
        return engine_error::kBadArgument;
    const AudioCDText& disc = pack->discCDText;
    // The disc's own texts are passed one by one, while those of the tracks are reached through
    // the track list. The language is always the English code, whatever the texts are written in.
    // The result replaces any raw data the handle held.
    pack->cdTextRaw =
        CreateCDTextData(cdtext::kLanguageEnglish, pack->trackList, disc.title, disc.performer,
                         disc.songwriter, disc.composer, disc.arranger, trackOffset);
    if (pack->cdTextRaw.empty())
        engine::DiagLine("planning: no CD-Text, the burn goes on without it");
    return engine_error::kNone;
}

// Opening problems do not show here: AppendMovie learns of them from PrepareAll, where a length of
// 0 means the movie cannot be used.
std::unique_ptr<DPM_VCD_AVTrack> generateVCDAVTrackDPM(const char* path, bool sessionAtOnce,
                                                       uint16_t number, const MU_MPEG_Info& info) {
    return std::make_unique<DPM_VCD_AVTrack>(sessionAtOnce, path, number, &info);
}

// Called after all movies are placed, because the track records their start sectors and the final
// size of the session.
std::unique_ptr<DPM_VCD_DataTrack> generateVCDDataTrackDPM(const char* title, bool sessionAtOnce,
                                                           std::span<const MPEG_TrackInfo> movies,
                                                           uint32_t volumeSize, bool videoCD,
                                                           bool menus) {
    // The count fits 16 bits because prepareDPMs4VCD refuses more than 98 movies before it gets
    // here.
    return std::make_unique<DPM_VCD_DataTrack>(title, sessionAtOnce,
                                               static_cast<uint16_t>(movies.size()), movies.data(),
                                               volumeSize, videoCD, menus);
}
