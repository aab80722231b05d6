#include "Engine/DPMs/ISO9660/SectorPlan.h"

#include "Engine/DPMs/ISO9660/PathTable.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"

namespace iso9660 {
namespace {

uint32_t SectorsFor(uint32_t bytes) {
    return (bytes + kSectorBytes - 1) / kSectorBytes;
}

// Path tables at `typeL`, then the directories one after the other.
TreeLayout LayOutTree(std::span<const DirectoryShape> dirs, uint32_t typeL) {
    TreeLayout t;
    for (const auto& d : dirs)
        t.pathTableBytes += PathRecordBytes(d.identifierLength);
    t.pathTableSectors = SectorsFor(t.pathTableBytes);
    t.typeL = typeL;
    t.typeM = typeL + t.pathTableSectors;
    t.firstDirectory = t.typeM + t.pathTableSectors;
    t.extents.reserve(dirs.size());
    uint32_t next = t.firstDirectory;
    for (const auto& d : dirs) {
        t.extents.push_back(next);
        next += d.sectors;
    }
    t.directorySectors = next - t.firstDirectory;
    return t;
}

}  // namespace

uint32_t DirRecSize(std::span<const ChildShape> children, const RecordOptions& options) {
    const uint32_t dotRecord = CountADirRecSize(1, false, true, options);
    uint32_t size = 2 * dotRecord;
    for (const auto& c : children) {
        if (options.apple && c.associated)
            size = Round_Up(size, kSectorBytes,
                            CountADirRecSize(c.identifierLength, true, false, options));
        size = Round_Up(size, kSectorBytes,
                        CountADirRecSize(c.identifierLength, options.apple, false, options));
    }
    return SectorsFor(size);
}

SectorPlan PlanSectors(std::span<const DirectoryShape> isoDirs,
                       std::span<const DirectoryShape> jolietDirs, const PlanForm& form) {
    SectorPlan plan;
    const bool twoDescriptors = form.joliet || form.sector17Zero;
    plan.terminatorSector = twoDescriptors ? 18 : 17;
    const uint32_t typeL = form.bridge ? kBridgeTypeL : plan.terminatorSector + 1;
    plan.iso = LayOutTree(isoDirs, typeL);
    uint32_t h = 2 * plan.iso.pathTableSectors + plan.iso.directorySectors + 2;
    if (form.bridge)
        h += kBridgeExtraSectors;
    if (form.sector17Zero)
        h += 1;
    if (form.joliet) {
        plan.hasJoliet = true;
        plan.joliet = LayOutTree(jolietDirs, plan.iso.firstDirectory + plan.iso.directorySectors);
        h += 2 * plan.joliet.pathTableSectors + plan.joliet.directorySectors + 1;
    }
    plan.headerSectors = h;
    plan.dataAreaStart = kFirstDescriptorSector + h;
    return plan;
}

}  // namespace iso9660
