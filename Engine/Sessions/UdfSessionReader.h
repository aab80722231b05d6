#pragma once
// A UDF session read back into a tree of imported nodes, and the file set descriptor that
// also names the session in the list.

#include <cstdint>
#include <optional>

#include "Engine/Sessions/BlockSource.h"
#include "Engine/Sessions/ImportedNodes.h"

namespace engine::sessions {

struct FileSet {
    Bytes descriptor;  // one block, tag 256
    uint32_t partitionStart = 0;
};

// The file set descriptor of the UDF volume whose session starts at `start`; nothing when
// the anchor, the recognition sequence or a descriptor is missing or unreadable.
std::optional<FileSet> FindFileSet(BlockSource& source, uint32_t start);

inline constexpr size_t kFileSetRecordingDate = 16;
inline constexpr size_t kFileSetVolumeId = 112;
inline constexpr size_t kFileSetVolumeIdBytes = 128;

// 0 with *tree; 0 without one when the session has no file set descriptor; -1361 or -1363
// (no tree) when a directory or file entry is unusable.
int16_t ImportUdfSession(BlockSource& source, uint32_t start, TreePtr* tree);

}  // namespace engine::sessions
