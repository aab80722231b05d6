/*
 * Plans an HFS+ volume from a file tree and builds its header area in memory.
 * GenerateStuffsForHeaders walks the tree, turns the items into sorted catalog records while
 * appending the files' forks to the location table, then fixes where each area starts.
 * BuildHeaderArea relies on that plan: it writes the volume header, the bitmap and both B-trees,
 * and fills in the fork positions that were unknown while the records were made. leafRecords and
 * recordFiles run in parallel between the two stages and are dropped once the catalog is written.
 */
#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <numeric>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/AppleVolume/CatalogWalk.h"
#include "Engine/DPMs/AppleVolume/MacDate.h"
#include "Engine/DPMs/AppleVolume/PartitionMap.h"
#include "Engine/DPMs/AppleVolume/UniqueName.h"
#include "Engine/DPMs/AppleVolume/VolumeImage.h"
#include "Engine/DPMs/FileSystem/StoppableSort.h"
#include "Engine/DPMs/HFSPlus/HfsPlusNames.h"
#include "Engine/DPMs/HFSPlus/HfsPlusRecords.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

using applevolume::BTreeRecord;
using applevolume::CatalogItem;
using applevolume::CatalogWalk;
using byteorder::StoreBE16;
using byteorder::StoreBE32;
using byteorder::StoreBE64;

constexpr uint32_t kBlock = DPM_FS_HFSPlus::kBlockSize;
constexpr uint32_t kIsoHeaderEnd = 0x2800;  // 0x8000 - 0x5800: ISO bytes past the extents start
constexpr uint16_t kLockedFlag = 0x0001;
constexpr uint16_t kFolderThread = 3;
constexpr uint16_t kFileThread = 4;

uint32_t CeilDiv(uint64_t a, uint64_t b) {
    return uint32_t((a + b - 1) / b);
}

// Blocks of an allocation file with one bit per block.
uint32_t BitmapBlocks(uint64_t bits) {
    // One 4096-byte block maps 32768 blocks: 32768 bits fit in one block, 32769 need two.
    return CeilDiv(CeilDiv(bits, 8), kBlock);
}

// An item without a source takes the image's date.
hfsplus::Dates ItemDates(const CatalogItem& item, uint32_t imageDate) {
    if (!item.hasSource)
        return {imageDate, imageDate};
    return {applevolume::MacSecondsUTC(item.info.createDate),
            applevolume::MacSecondsUTC(item.info.contentModDate)};
}

}  // namespace

DPM_FS_HFSPlus::DPM_FS_HFSPlus(FS_Tree* tree_, uint32_t sessionStart)
    : DPM_FS_MacVolume(tree_, sessionStart) {
    fileLocTable.blockSize = kBlock;
    fileLocTable.useResourceFork = true;
}

DPM_FS_HFSPlus::~DPM_FS_HFSPlus() {
    // Inside the destructor this virtual call runs this class's Term, which runs the base class's
    // as well.
    Term();
}

void DPM_FS_HFSPlus::Term() {
    DPM_FS_MacVolume::Term();
    leafRecords = {};
    recordFiles = {};
}

// Runs once: the flag is set before any work, so a later call returns the stored result, and a
// failure is not retried.
int DPM_FS_HFSPlus::GenerateStuffsForHeaders() {
    if (bHeadersGenerated)
        return headerResult;  // the walk's records would pile onto the first ones
    bHeadersGenerated = true;
    if (tree == nullptr || tree->GetRootNode() == nullptr)
        return headerResult = engine_error::kHfsLayoutFailed;
    // FixLayout sizes the hybrid's extents file from isoHeaderSize, so that size must be known
    // before this call.
    if (bHybrid && isoHeaderSize == 0)
        return headerResult = engine_error::kGeneratorNoSource;
    try {
        fileLocTable.Clear();
        // Every resource fork is laid out, whatever the tree's switch.
        fileLocTable.useResourceFork = true;
        const CatalogWalk walk = applevolume::WalkCatalog(
            *tree, [this](FS_Node* node, FS_SourceProblemKind kind) { ReportLeftOut(node, kind); },
            stop_);
        if (walk.stopped)
            return headerResult = engine_error::kPrepareStopped;
        if (int rc = CollectLeafRecs(walk))
            return headerResult = rc;
        FixLayout();
    } catch (const std::bad_alloc&) {
        headerResult = engine_error::kNoMemory;
    }
    return headerResult;
}

// Makes two records per item, its own and its thread, plus two for the root folder: five items
// give twelve records. They are made in walk order and sorted by key at the end.
int DPM_FS_HFSPlus::CollectLeafRecs(const CatalogWalk& walk) {
    const hfsplus::UnicodeNames converter;
    const std::u16string volumeName = converter.Convert(tree->GetTreeTitle());
    struct Pending {
        BTreeRecord record;
        uint32_t parentId;
        std::u16string name;
        FS_Node* file;
    };
    std::vector<Pending> pending;
    // Returns the data part of the record just added. Callers fill it at once, before another
    // push_back can move the entries.
    auto add = [&](uint32_t parent, const std::u16string& name, uint32_t bytes, FS_Node* file) {
        pending.push_back({hfsplus::MakeRecord(parent, name, bytes), parent, name, file});
        return hfsplus::RecordData(pending.back().record);
    };
    // A thread is keyed by the item's own id with an empty name and holds the parent and real
    // name, so a reader that knows only an id can find the item's main record.
    auto thread = [&](uint32_t id, uint16_t type, uint32_t parent, const std::u16string& name) {
        hfsplus::WriteThread(add(id, u"", hfsplus::ThreadRecordBytes(name), nullptr), type, parent,
                             name);
    };
    const uint32_t now = ImageDateUTC();
    hfsplus::WriteFolder(
        add(applevolume::kRootParentID, volumeName, hfsplus::kFolderRecordBytes, nullptr), 0,
        walk.rootValence, applevolume::kRootFolderID, {now, now}, textEncoding);
    thread(applevolume::kRootFolderID, kFolderThread, applevolume::kRootParentID, volumeName);

    // names[i] belongs to walk.items[i]. Names are made unique within a folder because parent and
    // name together form the catalog key, which must not occur twice.
    const auto names = applevolume::UniqueSiblingNames<std::u16string, hfsplus::NameLess>(
        walk, hfsplus::kMaxNameUnits, [&](const char* title) { return converter.Convert(title); },
        stop_);
    if (StopAsked())
        return engine_error::kPrepareStopped;
    for (size_t i = 0; i < walk.items.size(); ++i) {
        if (StopAsked())
            return engine_error::kPrepareStopped;
        const CatalogItem& item = walk.items[i];
        nameChanges.Note(item.node, "HFS+", names[i]);
        if (item.folder) {
            hfsplus::WriteFolder(add(item.parentId, names[i], hfsplus::kFolderRecordBytes, nullptr),
                                 item.info.nodeFlags & kLockedFlag, item.valence, item.id,
                                 ItemDates(item, now), textEncoding);
        } else {
            // Forks are laid out in walk order, which the sort below does not change;
            // CompleteFileRecords therefore looks files up by node and not by position.
            fileLocTable.Append(item.node, item.node->dataSize(), item.node->rsrcSize());
            hfsplus::WriteFile(add(item.parentId, names[i], hfsplus::kFileRecordBytes, item.node),
                               item.id, ItemDates(item, now), item.info, textEncoding);
        }
        thread(item.id, item.folder ? kFolderThread : kFileThread, item.parentId, names[i]);
    }
    // B-tree leaves must be in key order: parent id first, then name by the HFS+ comparison.
    const bool sorted = engine::StoppableSort(
        pending.begin(), pending.end(),
        [](const Pending& a, const Pending& b) {
            if (a.parentId != b.parentId)
                return a.parentId < b.parentId;
            return hfsplus::CompareNames(a.name, b.name) < 0;
        },
        stop_);
    if (!sorted || StopAsked())
        return engine_error::kPrepareStopped;
    leafRecords.reserve(pending.size());
    recordFiles.reserve(pending.size());
    // Both vectors are filled in step, so recordFiles[i] is the file of leafRecords[i], or null
    // for folders and threads.
    for (Pending& p : pending) {
        leafRecords.push_back(std::move(p.record));
        recordFiles.push_back(p.file);
    }
    counts = {walk.files, walk.folders, walk.nextId};
    return 0;
}

// Needs the complete, sorted records and the filled location table, since the catalog and data
// sizes come from them.
void DPM_FS_HFSPlus::FixLayout() {
    Layout& l = layout;
    l.catalog = applevolume::PlanBTree(leafRecords, {hfsplus::kNodeSize, 0});
    // Nodes and blocks are both 4096 bytes, so one node takes one block.
    l.catalogBlocks = l.catalog.usedNodes;
    l.dataBlocks = fileLocTable.totalBlocks;
    // The hybrid's extents file reaches over the ISO 9660 header at image byte 0x8000.
    l.extentsBlocks = bHybrid ? CeilDiv(uint64_t(isoHeaderSize) + kIsoHeaderEnd, kBlock) : 1;
    const uint64_t used = uint64_t(l.catalogBlocks) + l.extentsBlocks + l.dataBlocks;
    // The 2 stands for the first block, with the volume header, and the last, with the alternate
    // one. With used at 32766 the first pass gives one bitmap block; counting that block makes
    // 32769 bits, so the second pass gives two.
    l.allocationBlocks = BitmapBlocks(used + 2);
    l.allocationBlocks = BitmapBlocks(used + l.allocationBlocks + 2);  // it maps itself too
    // The hybrid puts the extents file directly after block 0, at image byte 0x5800, so that the
    // ISO header at 0x8000 falls inside it and not on the bitmap or catalog.
    if (bHybrid) {
        l.extentsStart = 1;
        l.allocationStart = l.extentsStart + l.extentsBlocks;
        l.catalogStart = l.allocationStart + l.allocationBlocks;
    } else {
        l.allocationStart = 1;
        l.extentsStart = l.allocationStart + l.allocationBlocks;
        l.catalogStart = l.extentsStart + l.extentsBlocks;
    }
    l.dataStart = l.catalogStart + l.catalogBlocks;
    l.totalBlocks = uint32_t(used + l.allocationBlocks + 2);
    headerSize = applevolume::kVolumeOffset + l.dataStart * kBlock;
}

int DPM_FS_HFSPlus::BuildHeaderArea() {
    const Layout& l = layout;
    header.assign(headerSize, 0);
    FillVolumeHeader();
    uint8_t* volume = header.data() + applevolume::kVolumeOffset;

    uint8_t* bitmap = volume + size_t(l.allocationStart) * kBlock;
    // The volume has no free space, so each block's bit is set. The leftover bits fill the last
    // byte from the top: 21 blocks give two bytes of 0xFF, then 0xFF00 >> 5, whose low byte is
    // 0xF8.
    std::memset(bitmap, 0xFF, l.totalBlocks / 8);
    if (l.totalBlocks % 8 != 0)
        bitmap[l.totalBlocks / 8] = uint8_t(0xFF00 >> (l.totalBlocks % 8));

    applevolume::BTreeHeaderFields extents;
    extents.totalNodes = l.extentsBlocks;
    extents.maxKeyLength = hfsplus::kExtentsMaxKeyLength;
    extents.attributes = hfsplus::kBigKeys;
    // The extents tree holds no records, since each fork is one contiguous run described in its
    // own catalog record.
    applevolume::WriteBTree(applevolume::PlanBTree({}, {hfsplus::kNodeSize, 0}), {}, extents,
                            volume + size_t(l.extentsStart) * kBlock);

    // Must come before the catalog is written, because WriteBTree takes the records' bytes as they
    // are. Only bytes inside the records change, not their sizes or order, so the plan made in
    // FixLayout still fits.
    CompleteFileRecords();
    applevolume::BTreeHeaderFields catalog;
    catalog.totalNodes = l.catalogBlocks;
    catalog.maxKeyLength = hfsplus::kCatalogMaxKeyLength;
    catalog.attributes = hfsplus::kBigKeys | hfsplus::kVariableIndexKeys;
    applevolume::WriteBTree(l.catalog, leafRecords, catalog,
                            volume + size_t(l.catalogStart) * kBlock);
    leafRecords = {};
    recordFiles = {};
    return 0;
}

// Extents are relative to the data area until its first block is known.
void DPM_FS_HFSPlus::CompleteFileRecords() {
    for (size_t i = 0; i < leafRecords.size(); ++i) {
        const FS_FileLoc* loc =
            recordFiles[i] != nullptr ? fileLocTable.Find(recordFiles[i]) : nullptr;
        if (loc == nullptr)
            continue;
        uint8_t* d = hfsplus::RecordData(leafRecords[i]);
        // Table positions count from the data area: with dataStart 14, a fork at table block 3
        // begins at volume block 17.
        hfsplus::WriteFork(d + hfsplus::kDataForkAt, recordFiles[i]->dataSize(), kBlock,
                           layout.dataStart + loc->dataStart, loc->dataBlocks);
        hfsplus::WriteFork(d + hfsplus::kRsrcForkAt, recordFiles[i]->rsrcSize(), kBlock,
                           layout.dataStart + loc->rsrcStart, loc->rsrcBlocks);
    }
}

void DPM_FS_HFSPlus::FillVolumeHeader() {
    const Layout& l = layout;
    uint8_t* v = header.data() + kVolumeHeaderAt;
    const uint32_t now = ImageDateLocal();
    StoreBE16(v, 0x482B);  // 'H+'
    StoreBE16(v + 2, 4);
    StoreBE32(v + 4, 0x00000500);
    StoreBE32(v + 8, 0x382E3130);  // '8.10'
    StoreBE32(v + 16, now);
    StoreBE32(v + 20, now);
    StoreBE32(v + 32, counts.files);
    StoreBE32(v + 36, counts.folders);
    StoreBE32(v + 40, kBlock);
    StoreBE32(v + 44, l.totalBlocks);
    StoreBE32(v + 56, kBlock);
    StoreBE32(v + 60, kBlock);
    StoreBE32(v + 64, counts.nextId);
    StoreBE32(v + 68, 1);
    // The remainder keeps the shift within 64 bits; 0x08000100 is a multiple of 64, so it sets bit
    // 0.
    StoreBE64(v + 72, uint64_t(1) << (textEncoding % 64));
    // The special files fill their blocks completely, so their logical size is the block count
    // times 4096.
    auto fork = [&](uint32_t at, uint32_t start, uint32_t blocks) {
        hfsplus::WriteFork(v + at, uint64_t(blocks) * kBlock, blocks * kBlock, start, blocks);
    };
    fork(112, l.allocationStart, l.allocationBlocks);
    fork(192, l.extentsStart, l.extentsBlocks);
    fork(272, l.catalogStart, l.catalogBlocks);
}

uint64_t DPM_FS_HFSPlus::DataEnd() const {
    return headerSize + uint64_t(layout.dataBlocks) * kBlock;
}

uint64_t DPM_FS_HFSPlus::ImageBytes() const {
    return DataEnd() + kBlock;  // the last block holds the alternate volume header
}

// Usable only after the layout is fixed, since headerSize gives the first data sector; k turns
// table blocks into sectors.
int DPM_FS_HFSPlus::GetFileLocList(FS_FileLocList** list) {
    if (list == nullptr)
        return engine_error::kBadArgument;
    const uint32_t k = kBlock / kSectorSize;
    *list = FS_MakeFileLocList(fileLocTable, {sessionStartLBA + headerSize / kSectorSize, k});
    return *list != nullptr ? 0 : engine_error::kNoMemory;
}
