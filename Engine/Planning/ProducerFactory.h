#pragma once
// The one place where the planning makes its producers. Kinds whose producers are not part of
// the engine yet are refused, so a plan that needs them is refused too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/DPMs/FileSystem/OversizedFiles.h"
#include "Engine/DPMs/ISO9660/VolumeNames.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_AVTrack.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"
#include "Engine/FileTree/FS_Tree.h"

// A producer, none (it cannot be made for this source), or a kind not supported yet.
struct FactoryResult {
    std::unique_ptr<DPM_Base> producer;
    bool supported = true;
};

// Whether a generator writes `format`: one file system, or ISO 9660 or Joliet with HFS or HFS+.
bool IsWrittenDataFormat(DataDiscFormat format);

// The first file of `tree` that one of `format`'s file systems cannot record (the smallest
// limit that refuses it); none when every file fits or the format is unknown. The generators
// refuse such a file with -1220; the windows name it before a burn. None too once `stop` is set.
std::optional<OversizedFile> OversizedFileOfFormat(FS_Tree* tree, DataDiscFormat format,
                                                   const std::atomic<bool>* stop = nullptr);

// The file-system generator of `format` over `tree` for a session starting at `start`, ready
// for PrepareAll; null for an unknown format, a format without a generator yet, no tree or a
// generator that cannot start. `names` go into the ISO 9660 and Joliet volume descriptors of
// the formats that have them. Throws std::bad_alloc when memory runs out.
std::unique_ptr<DPM_FileSystem_Base> generateDataDPM(DataDiscFormat format, FS_Tree* tree,
                                                     uint32_t start, bool appleExt, bool xa,
                                                     const iso9660::VolumeNames& names = {});

// The audio producer of the file at `path`, played at `gain`; none without a path. Throws
// std::bad_alloc when memory runs out.
FactoryResult generateAudioDPM(const char* path, float gain);

// Builds the handle's raw CD-Text from the disc's and the tracks' texts, the first
// `trackOffset` entries standing for data tracks. 0 (also when no CD-Text can be built, which
// leaves it empty); -1001 without a track list or a session.
int16_t generateCDTEXTRawData(myBP_Pack* pack, uint16_t trackOffset);

// The AV track of one movie at `path` as track `number`, from its scanner record (copied).
// Throws std::bad_alloc when memory runs out.
std::unique_ptr<DPM_VCD_AVTrack> generateVCDAVTrackDPM(const char* path, bool sessionAtOnce,
                                                       uint16_t number, const MU_MPEG_Info& info);

// Track 1 of a Video CD (or Super Video CD) of `movies`, titled `title`, in a session of
// `volumeSize` blocks. Throws std::bad_alloc when memory runs out.
std::unique_ptr<DPM_VCD_DataTrack> generateVCDDataTrackDPM(const char* title, bool sessionAtOnce,
                                                           std::span<const MPEG_TrackInfo> movies,
                                                           uint32_t volumeSize, bool videoCD,
                                                           bool menus);
