#pragma once
// Where everything of the header area goes: descriptors, path tables and directory extents
// of the ISO 9660 tree and, with Joliet, of the Joliet tree. All sectors are relative to the
// session start.

#include <cstdint>
#include <span>
#include <vector>

#include "Engine/DPMs/ISO9660/DirectoryRecord.h"

namespace iso9660 {

// The form of an image (ISOFormat of the generator).
enum class ISOFormat : uint32_t {
    kIsoOnly = 0,          // terminator at 17
    kIsoSector17Zero = 1,  // sector 17 left zero, terminator at 18 (hybrid part)
    kJoliet = 2,           // Joliet descriptor at 17, terminator at 18
    kJolietBridge = 3,     // Joliet for the DVD-Video bridge; held as kJoliet plus a flag
};

inline constexpr uint32_t kBridgeTypeL = 257;  // sectors 19-256 belong to the UDF part
inline constexpr uint32_t kBridgeExtraSectors = 240;

// One child as its parent's directory counts it.
struct ChildShape {
    uint16_t identifierLength = 0;  // on-disc bytes in this tree
    bool associated = false;        // an associated record precedes its file record
};

// The extent length in sectors of a directory with these children. Folders are counted as
// files (with the Apple and bridge fields), so an extent may end in unused zero bytes.
uint32_t DirRecSize(std::span<const ChildShape> children, const RecordOptions& options);

// One directory of a tree, in queue order: its identifier length and extent length.
struct DirectoryShape {
    uint16_t identifierLength = 1;  // 1 for the root
    uint32_t sectors = 1;
};

struct TreeLayout {
    uint32_t pathTableBytes = 0;
    uint32_t pathTableSectors = 0;
    uint32_t typeL = 0;
    uint32_t typeM = 0;
    uint32_t firstDirectory = 0;
    uint32_t directorySectors = 0;
    std::vector<uint32_t> extents;  // first sector of each directory, queue order
};

struct SectorPlan {
    TreeLayout iso;
    TreeLayout joliet;  // empty without Joliet
    bool hasJoliet = false;
    uint32_t terminatorSector = 17;
    uint32_t headerSectors = 0;  // H, counted from sector 16
    uint32_t dataAreaStart = 0;  // 16 + H
};

struct PlanForm {
    bool joliet = false;
    bool sector17Zero = false;
    bool bridge = false;
};

SectorPlan PlanSectors(std::span<const DirectoryShape> isoDirs,
                       std::span<const DirectoryShape> jolietDirs, const PlanForm& form);

}  // namespace iso9660
