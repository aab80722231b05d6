/*
 * Plans an ISO 9660 image, builds its header area in memory and streams the result.
 * GenerateStuffsForHeaders queues the directories in isoDirs and, for Joliet, jolietDirs, and
 * works out their sizes in plan. PrepareAll then gives each directory its sector, fills headerBuf
 * and clears the queues, after which FillImage serves zeros, headerBuf or file data according to
 * position. In a hybrid the file location table and the data start come from outside and must be
 * set between those two steps, since the first one overwrites the data start.
 */
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Base/DateSource.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/OversizedFiles.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

using namespace iso9660;

constexpr uint32_t kBlankSectorsBytes = kFirstDescriptorSector * kSectorBytes;
constexpr char kDefaultSystemId[] = "Apple Computer, Inc., Type:0001";
constexpr char kVideoCDSystemId[] = "CD-RTOS CD-BRIDGE";

std::string VolumeTitle(const FS_Tree* tree) {
    const char* title = tree ? tree->GetTreeTitle() : nullptr;
    return title ? title : "Untitled";
}

}  // namespace

DPM_FS_ISO9660::DPM_FS_ISO9660(FS_Tree* tree, ISOFormat format, uint32_t sessionStart,
                               bool appleExt, bool versionSuffix, bool xa)
    : DPM_FileSystem_Base(tree),
      volumeID(VolumeTitle(tree)),
      systemID(kDefaultSystemId),
      bAppleExt(appleExt),
      bVersionSuffix(versionSuffix),
      bXA(xa),
      isoFormat(format) {
    sessionStartLBA = sessionStart;
    // The bridge is kept as Joliet plus a flag, so the later tests for kJoliet cover it too.
    if (format == ISOFormat::kJolietBridge) {
        isoFormat = ISOFormat::kJoliet;
        bUDFBridge = true;
        bVersionSuffix = false;
        bXA = false;
    }
    // One reading of the date for the whole image, so its dates agree with each other.
    creationTime = engine::LocalDateNow();
    modificationTime = creationTime;
    folderTime = creationTime;
}

DPM_FS_ISO9660::~DPM_FS_ISO9660() {
    Term();
}

int DPM_FS_ISO9660::Init() {
    return 0;
}

// plan and bPrepared are left as they are, so an object that was prepared still refuses a second
// PrepareAll after this.
void DPM_FS_ISO9660::Term() {
    isoDirs.Clear();
    jolietDirs.Clear();
    headerBuf = {};
    fileLocTable.Clear();
}

void DPM_FS_ISO9660::SetVCD(bool on) {
    bVCD = on;
}

void DPM_FS_ISO9660::SetVolumeNames(const iso9660::VolumeNames& names) {
    volumeNames = names;
}

// Only the pointer is kept: the table must stay alive while this object plans and streams with it.
void DPM_FS_ISO9660::SetFileLocTable(FS_FileLocTable* table) {
    externalLocTable = table;
}

// Counts whole sectors: 1048576 bytes give 512, and a remainder is dropped. Call it after
// GenerateStuffsForHeaders, which sets dataAreaStart itself.
void DPM_FS_ISO9660::SetDataAreaOffset(uint32_t bytes) {
    dataAreaStart = bytes / kSectorBytes;
}

uint32_t DPM_FS_ISO9660::GetISO9660HeaderSize() const {
    return plan.headerSectors * kSectorBytes;
}

const uint8_t* DPM_FS_ISO9660::GetISO9660AllHeaders() const {
    return headerBuf.empty() ? nullptr : headerBuf.data();
}

// Here format picks a tree, not the form of the image: the ISO tree goes by kIsoOnly even in a
// sector 17 image, and codes other than kIsoOnly and kJoliet give 0. PrepareAll fills in the
// extents and clears the queues before it returns, so folders are found only until then.
uint32_t DPM_FS_ISO9660::GetNodeLBN(const FS_Node* folder, uint32_t* sectors,
                                    ISOFormat format) const {
    const DirQueue* queue = format == ISOFormat::kIsoOnly  ? &isoDirs
                            : format == ISOFormat::kJoliet ? &jolietDirs
                                                           : nullptr;
    const isoDirData* dir = queue ? queue->Find(folder) : nullptr;
    if (sectors)
        *sectors = dir ? dir->sectors : 0;
    return dir ? dir->extent : 0;
}

RecordOptions DPM_FS_ISO9660::Options() const {
    return {bXA, bAppleExt, bUDFBridge};
}

// An associated record is written only for a resource fork that the data area holds (or an
// imported one): a record that could not be written would leave a hole that ends the
// directory's sector for every reader.
bool DPM_FS_ISO9660::HasAssociatedRecord(const FS_Node* file) const {
    return bAppleExt && !file->IsFolder() && file->rsrcSize() != 0 &&
           (file->IsISO9660ImportItem() || tree->MAC_UseResourceFork());
}

// In a hybrid this is null until SetFileLocTable has been called, and PrepareAll then returns 0.
FS_FileLocTable* DPM_FS_ISO9660::LocTable() {
    return bHybrid ? externalLocTable : &fileLocTable;
}

const FS_FileLoc* DPM_FS_ISO9660::FindLoc(const FS_Node* node) {
    const FS_FileLocTable* table = LocTable();
    return table ? table->Find(node) : nullptr;
}

// The length fields of a record hold 32 bits; a larger fork would wrap.
int DPM_FS_ISO9660::CheckForkSizes() const {
    constexpr ForkLimit kRecords{"ISO 9660", kIso9660LargestFork, true};
    // Walks the queued children, so it has to run after the directories are built. A fork of
    // 4294967297 bytes, for example, would be recorded as 1 byte long.
    for (const DirQueue* queue : {&isoDirs, &jolietDirs})
        for (const isoDirData& dir : queue->dirs)
            for (const NamedChild& child : dir.Children())
                if (auto file = OversizedForkOf(child.node, kRecords))
                    return RefuseOversizedFile(*file);
    return 0;
}

void DPM_FS_ISO9660::CalculateTablesSize() {
    // Reduces a queue to the lengths that planning needs, one shape per directory in queue order.
    // The loop that writes the sectors back relies on the equal indexes.
    auto shapes = [this](const DirQueue& queue) {
        std::vector<DirectoryShape> dirs;
        dirs.reserve(queue.dirs.size());
        std::vector<ChildShape> children;
        for (const isoDirData& dir : queue.dirs) {
            children.clear();
            for (const NamedChild& c : dir.Children())
                children.push_back(
                    {static_cast<uint16_t>(c.identifier.size()), HasAssociatedRecord(c.node)});
            dirs.push_back(
                {static_cast<uint16_t>(dir.identifier.size()), DirRecSize(children, Options())});
        }
        return dirs;
    };
    const bool joliet = isoFormat == ISOFormat::kJoliet;
    const auto isoShapes = shapes(isoDirs);
    // Empty without Joliet, so the loop below leaves jolietDirs alone.
    const auto jolietShapes = joliet ? shapes(jolietDirs) : std::vector<DirectoryShape>{};
    plan = PlanSectors(isoShapes, jolietShapes,
                       {joliet, isoFormat == ISOFormat::kIsoSector17Zero, bUDFBridge});
    for (DirQueue* queue : {&isoDirs, &jolietDirs}) {
        const auto& s = queue == &isoDirs ? isoShapes : jolietShapes;
        for (size_t i = 0; i < s.size(); ++i)
            queue->dirs[i].sectors = s[i].sectors;
    }
}

int DPM_FS_ISO9660::GenerateStuffsForHeaders() {
    if (!tree)
        return engine_error::kGeneratorNoSource;
    bHeadersGenerated = true;
    // The Video CD form overrides the constructor's choices, and does so before the directories
    // are built and sized. Setting kIsoOnly also switches off Joliet and the sector 17 form.
    if (bVCD) {
        bAppleExt = false;
        bVersionSuffix = true;
        isoFormat = ISOFormat::kIsoOnly;
        systemID = kVideoCDSystemId;
        volumeNames = {};
    }
    nameChanges.Clear();
    headerResult = BuildDirQueue();
    if (headerResult == 0 && isoFormat == ISOFormat::kJoliet)
        headerResult = BuildDirQueue_Joliet();
    if (headerResult == 0)
        headerResult = CheckForkSizes();
    // headerResult stays set, which makes PrepareAll refuse the image later.
    if (headerResult != 0)
        return layoutError_ = headerResult;
    try {
        CalculateTablesSize();
    } catch (const std::bad_alloc&) {
        return headerResult = engine_error::kNoMemory;
    }
    // With 20 header sectors the data begins at sector 16 + 20 = 36. A hybrid replaces this value
    // through SetDataAreaOffset.
    dataAreaStart = kFirstDescriptorSector + plan.headerSectors;
    return 0;
}

uint32_t DPM_FS_ISO9660::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (!blockSize || !tree)
        return 0;
    if (bPrepared) {
        engine::DiagLine("ISO 9660: the image was planned already; a producer is prepared once");
        return 0;
    }
    // A failed plan makes no image: better no track than one with a broken directory.
    if (BeginPrepare(blockSize) != 0 || headerResult != 0)
        return 0;
    // A hybrid skips this because its files are already placed by the table it was given.
    if (!bHybrid) {
        fileLocTable.Clear();
        if (tree->GenerateFileLocTable(kSectorBytes, &fileLocTable, tree->MAC_UseResourceFork(),
                                       stop_))
            return 0;
    }
    FS_FileLocTable* table = LocTable();
    if (!table)
        return 0;
    // Each directory gets its extent before a record is written, because a folder's record in its
    // parent names a directory that may lie further on.
    for (DirQueue* queue : {&isoDirs, &jolietDirs}) {
        const auto& extents = queue == &isoDirs ? plan.iso.extents : plan.joliet.extents;
        for (size_t i = 0; i < extents.size(); ++i)
            queue->dirs[i].extent = extents[i];
    }
    try {
        headerBuf.assign(size_t{plan.headerSectors} * kSectorBytes, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Converts table blocks to sectors: a 4096-byte block is 4096 / 2048 = 2 sectors, so 1000
    // blocks add 2000. The division comes first, so the block size has to be a whole multiple of a
    // sector.
    const uint32_t dataBlocks = table->blockSize / kSectorBytes * table->totalBlocks;
    SetTotalBlocks(dataAreaStart + dataBlocks);
    CreatePVD();
    CreateVDT();
    CreatePT(isoDirs, plan.iso);
    int rc = CreateDT(isoDirs, ISOFormat::kIsoOnly);
    if (rc == 0 && isoFormat == ISOFormat::kJoliet) {
        CreateSVD();
        CreatePT(jolietDirs, plan.joliet);
        rc = CreateDT(jolietDirs, ISOFormat::kJoliet);
    }
    // The queues have served their purpose once the records are written; streaming needs just
    // headerBuf and the table.
    isoDirs.Clear();
    jolietDirs.Clear();
    if (rc != 0) {
        // An empty buffer is how GetISO9660AllHeaders and NextBlocks tell that there is no image.
        headerBuf.clear();
        return 0;
    }
    bPrepared = true;
    return TotalBlocks();
}

int DPM_FS_ISO9660::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                               uint32_t* blocksDelivered) {
    return StreamPrepared(!headerBuf.empty(), buffer, bufferBytes, blockCount, blocksDelivered);
}

// Sectors 0-15 zero, the header area, zeros up to the data area, then the file data.
uint32_t DPM_FS_ISO9660::FillImage(uint64_t position, uint8_t* out, uint32_t bytes) {
    const uint64_t headerStart = kBlankSectorsBytes;
    const uint64_t headerEnd = headerStart + headerBuf.size();
    const uint64_t dataStart = uint64_t{dataAreaStart} * kSectorBytes;
    uint32_t placed = 0;
    // Gives the bytes of the request that lie before upTo, or 0 once position has reached it,
    // which also avoids an unsigned wrap. With a 40960-byte header, a request for 4096 bytes at
    // 30720 takes 2048 zeros and then the first 2048 header bytes.
    auto take = [&](uint64_t upTo) {
        return static_cast<uint32_t>(
            std::min<uint64_t>(upTo > position ? upTo - position : 0, bytes - placed));
    };
    if (uint32_t n = take(headerStart)) {
        std::memset(out, 0, n);
        placed += n;
        position += n;
    }
    if (uint32_t n = take(headerEnd)) {
        std::memcpy(out + placed, headerBuf.data() + (position - headerStart), n);
        placed += n;
        position += n;
    }
    // A stand-alone image has no gap here, as its data follows the header directly; a data area
    // moved by SetDataAreaOffset can leave one.
    if (uint32_t n = take(dataStart)) {
        std::memset(out + placed, 0, n);
        placed += n;
        position += n;
    }
    if (placed < bytes) {
        uint32_t got = 0;
        // The reader is given no position, so the image has to be requested from front to back. It
        // may deliver less than asked, and the returned count then falls short of bytes.
        GetBlockFromFiles(LocTable(), out + placed, bytes - placed, &got);
        placed += got;
    }
    return placed;
}

// Locations count from the start of the disc, not of the session: session start 10000 and data
// start 36 give 10036. The list comes from this object's own table, which PrepareAll does not fill
// in a hybrid; there the HFS part supplies the list.
int DPM_FS_ISO9660::GetFileLocList(FS_FileLocList** list) {
    if (!list)
        return engine_error::kBadArgument;
    *list = FS_MakeFileLocList(fileLocTable, {sessionStartLBA + dataAreaStart, 1});
    return *list ? 0 : engine_error::kNoMemory;
}
