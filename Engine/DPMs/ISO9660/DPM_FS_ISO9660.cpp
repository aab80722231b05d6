#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Engine/Base/Diagnostics.h"
#include "Engine/Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

using namespace iso9660;

constexpr uint32_t kBlankSectorsBytes = kFirstDescriptorSector * kSectorBytes;
constexpr uint64_t kMaxRecordedFork = 0xFFFFFFFFull;  // the records' 32-bit length field
constexpr char kDefaultSystemId[] = "Apple Computer, Inc., Type:0001";
constexpr char kVideoCDSystemId[] = "CD-RTOS CD-BRIDGE";

}  // namespace

DPM_FS_ISO9660::DPM_FS_ISO9660(FS_Tree* tree, ISOFormat format, uint32_t sessionStart,
                               bool appleExt, bool versionSuffix, bool xa)
    : DPM_FileSystem_Base(tree),
      volumeID(tree ? tree->GetTreeTitle() : "Untitled"),
      systemID(kDefaultSystemId),
      bAppleExt(appleExt),
      bVersionSuffix(versionSuffix),
      bXA(xa),
      isoFormat(format) {
    sessionStartLBA = sessionStart;
    if (format == ISOFormat::kJolietBridge) {
        isoFormat = ISOFormat::kJoliet;
        bUDFBridge = true;
        bVersionSuffix = false;
        bXA = false;
    }
    creationTime = LocalTimeNow();
    modificationTime = creationTime;
}

DPM_FS_ISO9660::~DPM_FS_ISO9660() {
    Term();
}

int DPM_FS_ISO9660::Init() {
    return 0;
}

void DPM_FS_ISO9660::Term() {
    isoDirs.Clear();
    jolietDirs.Clear();
    headerBuf = {};
    fileLocTable.Clear();
}

void DPM_FS_ISO9660::SetVCD(bool on) {
    bVCD = on;
}

void DPM_FS_ISO9660::SetFileLocTable(FS_FileLocTable* table) {
    externalLocTable = table;
}

void DPM_FS_ISO9660::SetDataAreaOffset(uint32_t bytes) {
    dataAreaStart = bytes / kSectorBytes;
}

uint32_t DPM_FS_ISO9660::GetISO9660HeaderSize() const {
    return plan.headerSectors * kSectorBytes;
}

const uint8_t* DPM_FS_ISO9660::GetISO9660AllHeaders() const {
    return headerBuf.empty() ? nullptr : headerBuf.data();
}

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

FS_FileLocTable* DPM_FS_ISO9660::LocTable() {
    return bHybrid ? externalLocTable : &fileLocTable;
}

const FS_FileLoc* DPM_FS_ISO9660::FindLoc(const FS_Node* node) {
    FS_FileLocTable* table = LocTable();
    if (!table)
        return nullptr;
    auto it = table->index.find(const_cast<FS_Node*>(node));
    if (it == table->index.end() || it->second >= table->entries.size())
        return nullptr;
    return &table->entries[it->second];
}

// The length fields of a record hold 32 bits; a larger fork would wrap.
int DPM_FS_ISO9660::CheckForkSizes() const {
    for (const DirQueue* queue : {&isoDirs, &jolietDirs})
        for (const isoDirData& dir : queue->dirs)
            for (const NamedChild& child : dir.children) {
                FS_Node* n = child.node;
                if (n->IsFolder() ||
                    (n->dataSize() <= kMaxRecordedFork && n->rsrcSize() <= kMaxRecordedFork))
                    continue;
                engine::DiagLine(
                    "iso9660: '%s' has a fork of 4 GiB or more, which a directory "
                    "record cannot describe",
                    n->GetFullPathName());
                return engine_error::kHfsTooManyItems;
            }
    return 0;
}

void DPM_FS_ISO9660::CalculateTablesSize() {
    auto shapes = [this](const DirQueue& queue) {
        std::vector<DirectoryShape> dirs;
        dirs.reserve(queue.dirs.size());
        std::vector<ChildShape> children;
        for (const isoDirData& dir : queue.dirs) {
            children.clear();
            for (const NamedChild& c : dir.children)
                children.push_back(
                    {static_cast<uint16_t>(c.identifier.size()), HasAssociatedRecord(c.node)});
            dirs.push_back(
                {static_cast<uint16_t>(dir.identifier.size()), DirRecSize(children, Options())});
        }
        return dirs;
    };
    const bool joliet = isoFormat == ISOFormat::kJoliet;
    const auto isoShapes = shapes(isoDirs);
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
    if (bVCD) {
        bAppleExt = false;
        bVersionSuffix = true;
        isoFormat = ISOFormat::kIsoOnly;
        systemID = kVideoCDSystemId;
    }
    headerResult = BuildDirQueue();
    if (headerResult == 0 && isoFormat == ISOFormat::kJoliet)
        headerResult = BuildDirQueue_Joliet();
    if (headerResult == 0)
        headerResult = CheckForkSizes();
    if (headerResult != 0)
        return headerResult;
    try {
        CalculateTablesSize();
    } catch (const std::bad_alloc&) {
        return headerResult = engine_error::kNoMemory;
    }
    dataAreaStart = kFirstDescriptorSector + plan.headerSectors;
    return 0;
}

uint32_t DPM_FS_ISO9660::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (!blockSize || !tree)
        return 0;
    if (!bHeadersGenerated)
        GenerateStuffsForHeaders();
    // A failed plan makes no image: better no track than one with a broken directory.
    if (headerResult != 0)
        return 0;
    if (*blockSize == 0)
        *blockSize = kSectorBytes;
    blockSize_ = *blockSize;
    if (!bHybrid) {
        fileLocTable.Clear();
        if (GenerateFileLocTable(tree, kSectorBytes, &fileLocTable, tree->MAC_UseResourceFork()))
            return 0;
    }
    FS_FileLocTable* table = LocTable();
    if (!table)
        return 0;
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
    const uint32_t dataBlocks = table->blockSize / kSectorBytes * table->totalBlocks;
    SetTotalBlocks(dataAreaStart + dataBlocks);
    folderTime = LocalTimeNow();
    CreatePVD();
    CreateVDT();
    CreatePT(isoDirs, plan.iso);
    CreateDT(isoDirs, ISOFormat::kIsoOnly);
    if (isoFormat == ISOFormat::kJoliet) {
        CreateSVD();
        CreatePT(jolietDirs, plan.joliet);
        CreateDT(jolietDirs, ISOFormat::kJoliet);
    }
    isoDirs.Clear();
    jolietDirs.Clear();
    // Streaming consumes the table; the verify pass asks for the locations afterwards.
    if (!bHybrid)
        fileLocations.assign(fileLocTable.entries.begin(), fileLocTable.entries.end());
    bytesDelivered = 0;
    return TotalBlocks();
}

int DPM_FS_ISO9660::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                               uint32_t* blocksDelivered) {
    if (blocksDelivered)
        *blocksDelivered = 0;
    const uint64_t imageBytes = uint64_t{TotalBlocks()} * kSectorBytes;
    if (!buffer || headerBuf.empty() || bytesDelivered >= imageBytes || blockSize_ == 0)
        return 0;
    const uint32_t fit = std::min(blockCount, bufferBytes / blockSize_);
    const auto wanted = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{fit} * kSectorBytes, imageBytes - bytesDelivered));
    // 2336-byte blocks: gather the sectors at the buffer's tail, then expand them forwards.
    const bool wrap = blockSize_ == kMode2BlockBytes;
    uint8_t* out = static_cast<uint8_t*>(buffer) + (wrap ? size_t{fit} * kWrapExtraBytes : 0);
    uint32_t placed = 0;
    auto zeros = [&](uint64_t upTo) {
        if (bytesDelivered >= upTo || placed == wanted)
            return;
        const auto n =
            static_cast<uint32_t>(std::min<uint64_t>(upTo - bytesDelivered, wanted - placed));
        std::memset(out + placed, 0, n);
        placed += n;
        bytesDelivered += n;
    };
    zeros(kBlankSectorsBytes);
    const uint64_t headerEnd = kBlankSectorsBytes + headerBuf.size();
    if (bytesDelivered < headerEnd && placed < wanted) {
        const auto n =
            static_cast<uint32_t>(std::min<uint64_t>(headerEnd - bytesDelivered, wanted - placed));
        std::memcpy(out + placed, headerBuf.data() + (bytesDelivered - kBlankSectorsBytes), n);
        placed += n;
        bytesDelivered += n;
    }
    zeros(uint64_t{dataAreaStart} * kSectorBytes);
    if (placed < wanted) {
        uint32_t got = 0;
        GetBlockFromFiles(LocTable(), out + placed, wanted - placed, &got);
        placed += got;
        bytesDelivered += got;
    }
    zeros(imageBytes);
    const uint32_t sectors = placed / kSectorBytes;
    if (wrap)
        WrapMode2(static_cast<uint8_t*>(buffer), out, sectors);
    if (blocksDelivered)
        *blocksDelivered = sectors;
    return 0;
}

int DPM_FS_ISO9660::GetFileLocList(FS_FileLocList** list) {
    if (!list)
        return engine_error::kBadArgument;
    const size_t count = fileLocations.size();
    const size_t bytes =
        offsetof(FS_FileLocList, entries) + (count ? count : 1) * sizeof(FS_FileLocListEntry);
    auto* out = static_cast<FS_FileLocList*>(std::malloc(bytes));
    if (!out)
        return engine_error::kNoMemory;
    out->count = static_cast<uint32_t>(count);
    out->blockSize = kSectorBytes;
    out->totalBlocks = fileLocTable.totalBlocks;
    out->useResourceForks = fileLocTable.useResourceForks;
    const uint32_t base = sessionStartLBA + dataAreaStart;
    for (size_t i = 0; i < count; ++i) {
        const FS_FileLoc& loc = fileLocations[i];
        out->entries[i] = {loc.node, loc.dataBlocks ? base + loc.dataStart : 0, loc.dataBlocks,
                           loc.rsrcBlocks ? base + loc.rsrcStart : 0, loc.rsrcBlocks};
    }
    *list = out;
    return 0;
}
