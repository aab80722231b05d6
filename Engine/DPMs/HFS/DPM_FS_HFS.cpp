#include "Engine/DPMs/HFS/DPM_FS_HFS.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/AppleVolume/CatalogWalk.h"
#include "Engine/DPMs/AppleVolume/MacDate.h"
#include "Engine/DPMs/AppleVolume/PartitionMap.h"
#include "Engine/DPMs/AppleVolume/UniqueName.h"
#include "Engine/DPMs/AppleVolume/VolumeImage.h"
#include "Engine/DPMs/FileSystem/OversizedFiles.h"
#include "Engine/DPMs/FileSystem/StoppableSort.h"
#include "Engine/DPMs/HFS/HfsNames.h"
#include "Engine/DPMs/HFS/HfsRecords.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

using applevolume::BTreeRecord;
using applevolume::CatalogItem;
using applevolume::CatalogWalk;
using byteorder::StoreBE16;
using byteorder::StoreBE32;

constexpr uint32_t kBootBytes = 1024;
constexpr uint32_t kMdbBytes = 512;
constexpr uint16_t kPlainBitmapSectors = 16;
constexpr uint16_t kHybridBitmapSectors = 13;
constexpr uint32_t kSector512 = 512;
constexpr uint32_t kBlockStep = 2048;
constexpr uint32_t kMaxFiles = 65536;
constexpr uint32_t kMaxAllocBlocks = 65535;
constexpr uint32_t kSizeTries = 5;
constexpr uint16_t kLockedFlag = 0x0001;
constexpr uint16_t kMaxValence = 0xFFFF;

uint32_t CeilDiv(uint64_t a, uint64_t b) {
    return uint32_t((a + b - 1) / b);
}

// An item without a source takes the image's date.
hfs::Dates ItemDates(const CatalogItem& item, uint32_t imageDate) {
    if (!item.hasSource)
        return {imageDate, imageDate};
    return {applevolume::MacSecondsLocal(item.info.createDate),
            applevolume::MacSecondsLocal(item.info.contentModDate)};
}

}  // namespace

DPM_FS_HFS::DPM_FS_HFS(FS_Tree* tree_, uint32_t sessionStart)
    : DPM_FS_MacVolume(tree_, sessionStart) {}

DPM_FS_HFS::~DPM_FS_HFS() {
    Term();
}

void DPM_FS_HFS::Term() {
    DPM_FS_MacVolume::Term();
    leafRecords = {};
    sortedRecords = {};
}

void DPM_FS_HFS::Hybrid(bool hybrid) {
    DPM_FS_MacVolume::Hybrid(hybrid);
    layout.bitmapSectors = hybrid ? kHybridBitmapSectors : kPlainBitmapSectors;
}

int DPM_FS_HFS::GenerateStuffsForHeaders() {
    if (bHeadersGenerated)
        return headerResult;  // the walk's records would pile onto the first ones
    bHeadersGenerated = true;
    volumeOffset = applevolume::kVolumeOffset;
    if (tree == nullptr || tree->GetRootNode() == nullptr)
        return headerResult = engine_error::kHfsLayoutFailed;
    if (bHybrid && isoHeaderSize == 0)
        return headerResult = engine_error::kGeneratorNoSource;
    try {
        const CatalogWalk walk = applevolume::WalkCatalog(
            *tree, [this](FS_Node* node, FS_SourceProblemKind kind) { ReportLeftOut(node, kind); },
            stop_);
        if (walk.stopped)
            return headerResult = engine_error::kPrepareStopped;
        headerResult = CollectLeafRecs(walk);
        if (headerResult == 0)
            headerResult = determineAllocationBlockSize();
        if (headerResult == 0) {
            CompleteFileRecords();
            headerResult = BuildAreaFromWalk(walk);
        }
    } catch (const std::bad_alloc&) {
        headerResult = engine_error::kNoMemory;
    }
    leafRecords = {};
    sortedRecords = {};
    return headerResult;
}

int DPM_FS_HFS::CollectLeafRecs(const CatalogWalk& walk) {
    const hfs::MacRomanNames converter;
    volumeName = converter.Convert(tree->GetTreeTitle()).substr(0, hfs::kMaxVolumeNameBytes);
    auto add = [this](uint32_t parent, const std::string& name, uint32_t bytes, FS_Node* file) {
        leafRecords.push_back({hfs::MakeRecord(parent, name, bytes), parent, name, file});
        return hfs::RecordData(leafRecords.back().record);
    };
    // Valences are 16-bit: the root's too.
    auto overfull = [](uint32_t valence, const char* path) {
        if (valence <= kMaxValence)
            return false;
        engine::DiagLine("HFS: folder %s holds %u items; a folder holds at most %u", path, valence,
                         kMaxValence);
        return true;
    };
    if (overfull(walk.rootValence, "/"))
        return engine_error::kHfsTooManyItems;
    const uint32_t now = ImageDateLocal();
    hfs::WriteFolder(add(applevolume::kRootParentID, volumeName, hfs::kFolderRecordBytes, nullptr),
                     0, uint16_t(walk.rootValence), applevolume::kRootFolderID, {now, now});
    hfs::WriteThread(add(applevolume::kRootFolderID, "", hfs::kThreadRecordBytes, nullptr), 3,
                     applevolume::kRootParentID, volumeName);

    const auto names = applevolume::UniqueSiblingNames<std::string, hfs::NameLess>(
        walk, hfs::kMaxNameBytes, [&](const char* title) { return converter.Convert(title); },
        stop_);
    if (StopAsked())
        return engine_error::kPrepareStopped;
    for (size_t i = 0; i < walk.items.size(); ++i) {
        if (StopAsked())
            return engine_error::kPrepareStopped;
        const CatalogItem& item = walk.items[i];
        if (overfull(item.valence, item.node->GetFullPathName()))
            return engine_error::kHfsTooManyItems;
        nameChanges.Note(item.node, "HFS", converter.Unicode(names[i]));
        const hfs::Dates dates = ItemDates(item, now);
        if (item.folder) {
            hfs::WriteFolder(add(item.parentId, names[i], hfs::kFolderRecordBytes, nullptr),
                             item.info.nodeFlags & kLockedFlag, uint16_t(item.valence), item.id,
                             dates);
        } else {
            hfs::WriteFile(add(item.parentId, names[i], hfs::kFileRecordBytes, item.node),
                           uint8_t(item.info.nodeFlags), item.id, dates, item.info);
        }
        hfs::WriteThread(add(item.id, "", hfs::kThreadRecordBytes, nullptr), item.folder ? 3 : 4,
                         item.parentId, names[i]);
    }
    const bool sorted = engine::StoppableSort(
        leafRecords.begin(), leafRecords.end(),
        [](const PendingRecord& a, const PendingRecord& b) {
            if (a.parentId != b.parentId)
                return a.parentId < b.parentId;
            return hfs::CompareNames(a.name, b.name) < 0;
        },
        stop_);
    if (!sorted)
        return engine_error::kPrepareStopped;
    sortedRecords.reserve(leafRecords.size());
    for (PendingRecord& r : leafRecords)
        sortedRecords.push_back(std::move(r.record));
    layout.catalog = applevolume::PlanBTree(sortedRecords, {hfs::kNodeSize, hfs::kIndexKeyBytes});
    return 0;
}

int DPM_FS_HFS::BuildFileLocTable(uint32_t blockSize) {
    fileLocTable.Clear();
    return tree->GenerateFileLocTable(blockSize, &fileLocTable, tree->MAC_UseResourceFork(), stop_);
}

// Fork lengths are 32-bit fields and a volume holds at most 65,536 files.
int DPM_FS_HFS::CheckFiles() const {
    if (fileLocTable.entries.size() > kMaxFiles) {
        engine::DiagLine("HFS: %zu files; an HFS volume holds at most %u",
                         fileLocTable.entries.size(), kMaxFiles);
        return engine_error::kHfsTooManyItems;
    }
    const ForkLimit forks{"HFS", kHfsLargestFork, fileLocTable.useResourceFork};
    for (const FS_FileLoc& loc : fileLocTable.entries) {
        if (auto file = OversizedForkOf(loc.node, forks))
            return RefuseOversizedFile(*file);
    }
    return 0;
}

int DPM_FS_HFS::determineAllocationBlockSize() {
    uint32_t ab = kBlockStep;
    if (int rc = BuildFileLocTable(ab); rc != 0)
        return rc;
    if (int rc = CheckFiles(); rc != 0)
        return rc;
    if (fileLocTable.totalBlocks > kMaxFiles) {
        ab = CeilDiv(fileLocTable.totalBlocks, kMaxFiles) * kBlockStep;
        BuildFileLocTable(ab);
    }
    const uint32_t bm = layout.bitmapSectors;
    const uint32_t limit = std::min<uint32_t>(kMaxAllocBlocks, bm * kSector512 * 8);
    const uint64_t catalogBytes = uint64_t(layout.catalog.usedNodes) * hfs::kNodeSize;
    for (uint32_t attempt = 0; attempt < kSizeTries; ++attempt) {
        const uint32_t cat = CeilDiv(catalogBytes, ab);
        // In a hybrid the extents file reaches over the ISO 9660 header at byte 0x8000.
        const uint32_t ext =
            bHybrid ? CeilDiv((61 - bm) * kSector512 - volumeOffset + uint64_t(isoHeaderSize), ab)
                    : 1;
        if (uint64_t(cat) + ext + fileLocTable.totalBlocks <= limit) {
            layout.allocBlockSize = ab;
            layout.catalogBlocks = cat;
            layout.extentsBlocks = ext;
            layout.dataBlocks = fileLocTable.totalBlocks;
            return 0;
        }
        ab += kBlockStep;
        BuildFileLocTable(ab);
    }
    fileLocTable.Clear();
    fileLocTable.blockSize = 0;
    engine::DiagLine("HFS: no allocation block size fits the volume");
    return engine_error::kHfsNoAllocationSize;
}

void DPM_FS_HFS::CompleteFileRecords() {
    const uint32_t ab = layout.allocBlockSize;
    const uint32_t first = layout.catalogBlocks + layout.extentsBlocks;
    auto fork = [&](uint8_t* d, uint32_t lengthAt, uint32_t extentsAt, uint64_t logical,
                    uint32_t start, uint32_t blocks) {
        StoreBE32(d + lengthAt, uint32_t(logical));
        StoreBE32(d + lengthAt + 4, uint32_t(uint64_t(CeilDiv(logical, ab)) * ab));
        if (blocks != 0) {
            StoreBE16(d + extentsAt, uint16_t(first + start));
            StoreBE16(d + extentsAt + 2, uint16_t(blocks));
        }
    };
    for (size_t i = 0; i < sortedRecords.size(); ++i) {
        FS_Node* file = leafRecords[i].file;
        const FS_FileLoc* loc = file != nullptr ? fileLocTable.Find(file) : nullptr;
        if (loc == nullptr)
            continue;
        uint8_t* d = hfs::RecordData(sortedRecords[i]);
        fork(d, hfs::kFileDataLogical, hfs::kFileDataExtents, file->dataSize(), loc->dataStart,
             loc->dataBlocks);
        // A resource fork the data area does not hold is not claimed.
        const uint64_t rsrc = fileLocTable.useResourceFork ? file->rsrcSize() : 0;
        fork(d, hfs::kFileRsrcLogical, hfs::kFileRsrcExtents, rsrc, loc->rsrcStart,
             loc->rsrcBlocks);
    }
}

uint32_t DPM_FS_HFS::AllocationStart() const {
    return volumeOffset + kBootBytes + kMdbBytes + layout.bitmapSectors * kSector512;
}

int DPM_FS_HFS::BuildAreaFromWalk(const CatalogWalk& walk) {
    const uint32_t ab = layout.allocBlockSize;
    const uint32_t ext = layout.extentsBlocks;
    const uint32_t cat = layout.catalogBlocks;
    headerSize = AllocationStart() + (cat + ext) * ab;
    header.assign(headerSize, 0);
    FillMDB(walk);

    uint8_t* bitmap = header.data() + volumeOffset + kBootBytes + kMdbBytes;
    const uint32_t used = ext + cat + layout.dataBlocks;
    std::memset(bitmap, 0xFF, used / 8);
    if (used % 8 != 0)
        bitmap[used / 8] = uint8_t(0xFF00 >> (used % 8));

    uint8_t* extents = header.data() + AllocationStart();
    const applevolume::BTreeFormat format{hfs::kNodeSize, hfs::kIndexKeyBytes};
    applevolume::WriteBTree(applevolume::PlanBTree({}, format), {}, {ab / hfs::kNodeSize * ext, 7},
                            extents);
    applevolume::WriteBTree(layout.catalog, sortedRecords,
                            {ab / hfs::kNodeSize * cat, hfs::kMaxKeyLength},
                            extents + size_t(ext) * ab);
    return 0;
}

void DPM_FS_HFS::FillMDB(const CatalogWalk& walk) {
    uint8_t* m = header.data() + volumeOffset + kBootBytes;
    const uint32_t ab = layout.allocBlockSize;
    const uint32_t now = ImageDateLocal();
    StoreBE16(m, 0x4244);  // 'BD'
    StoreBE32(m + 2, now);
    StoreBE32(m + 6, now);
    StoreBE16(m + 10, 0x0500);
    StoreBE16(m + 12, uint16_t(walk.rootFiles));
    StoreBE16(m + 14, 3);
    StoreBE16(m + 16, 1);
    StoreBE16(m + 18, uint16_t(layout.extentsBlocks + layout.catalogBlocks + layout.dataBlocks));
    StoreBE32(m + 20, ab);
    StoreBE32(m + 24, ab);
    StoreBE16(m + 28, uint16_t(layout.bitmapSectors + 3));
    StoreBE32(m + 30, walk.nextId);
    m[36] = uint8_t(volumeName.size());
    std::memcpy(m + 37, volumeName.data(), volumeName.size());
    StoreBE32(m + 70, 1021);
    StoreBE32(m + 74, ab);
    StoreBE32(m + 78, ab);
    StoreBE16(m + 82, uint16_t(walk.rootFolders));
    StoreBE32(m + 84, walk.files);
    StoreBE32(m + 88, walk.folders);
    StoreBE32(m + 130, ab * layout.extentsBlocks);
    StoreBE16(m + 136, uint16_t(layout.extentsBlocks));
    StoreBE32(m + 146, ab * layout.catalogBlocks);
    StoreBE16(m + 150, uint16_t(layout.extentsBlocks));
    StoreBE16(m + 152, uint16_t(layout.catalogBlocks));
}

uint64_t DPM_FS_HFS::DataEnd() const {
    return headerSize + uint64_t(layout.dataBlocks) * layout.allocBlockSize;
}

uint64_t DPM_FS_HFS::ImageBytes() const {
    return DataEnd() + applevolume::kAlternateFromEnd;
}

// File data start on 2048-byte sectors only in the hybrid layout (13 bitmap sectors). In the
// plain layout no fork can be read back as whole sectors, so the list names the files
// without blocks and verification has no sector of them to compare.
int DPM_FS_HFS::GetFileLocList(FS_FileLocList** list) {
    if (list == nullptr)
        return engine_error::kBadArgument;
    const uint32_t k = layout.allocBlockSize / kSectorSize;
    const uint32_t firstLBA = sessionStartLBA + AllocationStart() / kSectorSize +
                              (layout.catalogBlocks + layout.extentsBlocks) * k;
    *list = FS_MakeFileLocList(fileLocTable, {firstLBA, k});
    if (*list == nullptr)
        return engine_error::kNoMemory;
    if (AllocationStart() % kSectorSize != 0) {
        FS_FileLocListEntry* e = (*list)->Entries();
        for (uint32_t i = 0; i < (*list)->count; ++i)
            e[i] = {e[i].node, 0, 0, 0, 0};
    }
    return 0;
}
