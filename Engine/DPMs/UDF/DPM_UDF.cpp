/*
 * Builds a UDF volume from a file tree and produces it front to back. GenerateStuffsForHeaders
 * plans names and entries and checks the files against the format's limits; PrepareAll needs that
 * plan, lays out the file data, fills the descriptor buffers and creates headerBlocks, whose
 * presence marks the image as ready to stream. FillImage then joins the buffers, the generated
 * entries, the file data and the closing anchor by position. Facts() gathers the layout numbers
 * for the descriptor writers, so its values are final only once the partition size and the file
 * table are settled.
 */
#include "Engine/DPMs/UDF/DPM_UDF.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Base/DateSource.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/OversizedFiles.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"
#include "Engine/DPMs/UDF/FileEntry.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Names/CS_IsoNames.h"

namespace {

using namespace udf;

constexpr uint32_t kRecognitionAfterBridge = 19;
constexpr uint32_t kFirstUniqueID = 17;
constexpr size_t kIsoVolumeIdBytes = 33;

}  // namespace

// A session that does not start at sector 0 ignores partitionStart_ and puts the partition right
// behind the anchor sector.
DPM_UDF::DPM_UDF(FS_Tree* tree, uint32_t sessionStart, uint32_t partitionStart_, uint16_t revision)
    : DPM_FileSystem_Base(tree),
      partitionStart(sessionStart != 0 ? kAnchorSector + 1 : partitionStart_) {
    sessionStartLBA = sessionStart;
    // kDVDVideo selects a layout: the profile gets kRevision102 as its revision and carries the
    // choice in dvdVideo.
    bDVDVideo = revision == kDVDVideo;
    profile.revision = bDVDVideo ? kRevision102 : revision;
    profile.dvdVideo = bDVDVideo;
    Init();
}

DPM_UDF::~DPM_UDF() {
    Term();
}

int DPM_UDF::Init() {
    // Read once here, so repeated calls to Facts() give the descriptors the same time.
    recordingTime = engine::LocalDateNow();
    names = std::make_unique<NameMaker>(bDVDVideo);
    return names->Valid() ? 0 : -1;
}

void DPM_UDF::Term() {
    // The table names the copies' nodes: empty it before they go.
    fileLocTable.Clear();
    fakeNodes.clear();
    headerBuf = {};
    headerBlocks.reset();
    partitionHead = {};
    closingAnchor = {};
}

int DPM_UDF::CheckFileSizes() const {
    // A DVD-Video disc's ISO 9660 bridge records every file as well.
    const ForkLimit entry{"UDF", LargestOneEntryFile(bDVDVideo), false};
    const ForkLimit bridge{"ISO 9660", kIso9660LargestFork, false};
    for (const FS_Node* node : plan.order) {
        std::optional<OversizedFile> file;
        if (bDVDVideo)
            file = OversizedForkOf(node, bridge);  // the smaller of the two
        if (!file)
            file = OversizedForkOf(node, entry);
        if (file)
            return RefuseOversizedFile(*file);
    }
    return 0;
}

// An imported item's data must lie inside the partition: its block number counts from there.
int DPM_UDF::CheckImportedItems(uint32_t firstSector) const {
    for (const FS_Node* node : plan.order) {
        if (node->IsFolder() || !node->IsISO9660ImportItem() ||
            node->GetISO9660LBN_Data() >= firstSector)
            continue;
        engine::DiagLine(
            "udf: imported item '%s' lies at sector %u, before the partition's first sector %u",
            node->GetTitle(), node->GetISO9660LBN_Data(), firstSector);
        return engine_error::kBadArgument;  // beyond what the format can describe
    }
    return 0;
}

int DPM_UDF::GenerateStuffsForHeaders() {
    if (headerBlocks) {
        // The entries stream from this plan: it stays as prepared.
        engine::DiagLine("udf: the image is prepared; its headers are not planned again");
        return headerResult;
    }
    // The exits below also store their code in headerResult, which PrepareAll tests before it lays
    // anything out.
    bHeadersGenerated = true;
    if (!tree || !tree->GetRootNode())
        return headerResult = engine_error::kGeneratorNoSource;
    if (!names->Valid())
        return headerResult = engine_error::kNoMemory;
    if (bDVDVideo && sessionStartLBA != 0) {
        // Players look for the video at the disc's start; the bridge is planned there too.
        engine::DiagLine("udf: a DVD-Video layout must start at sector 0, not %u", sessionStartLBA);
        return headerResult = engine_error::kBadArgument;
    }
    try {
        nameChanges.Clear();
        plan = calculatePartitionHeaderSize(tree, *names, stop_, &nameChanges);
    } catch (const std::bad_alloc&) {
        return headerResult = engine_error::kNoMemory;
    }
    if (plan.stopped)
        return headerResult = engine_error::kPrepareStopped;
    headerResult = CheckFileSizes();
    // For DVD-Video this check waits until PrepareAll has run BuildBridgeVolume.
    if (headerResult == 0 && !bDVDVideo)
        headerResult = CheckImportedItems(Facts().FirstSector());
    return headerResult;
}

VolumeFacts DPM_UDF::Facts() const {
    VolumeFacts f;
    f.profile = profile;
    f.sessionStart = sessionStartLBA;
    f.partitionStart = partitionStart;
    f.reserved = reservedSectors;
    f.partitionSectors = partitionSectors;
    f.dataBlocks = fileLocTable.totalBlocks;
    const char* title = tree->GetTreeTitle();
    f.volumeId = names->Encode(names->TitleUnits(title), bDVDVideo);
    f.volumeSetId = names->Encode(names->TitleUnits(title), true);
    char iso[kIsoVolumeIdBytes] = {};
    CS_To_D_Chars_Set(title, iso, sizeof iso);
    f.isoVolumeId = iso;
    f.recordingTime = recordingTime;
    f.zone = TimeZoneField(recordingTime);
    uint32_t folders = 0;
    tree->TreeInfo(&folders, &f.files, nullptr, nullptr, false);
    f.directories = folders + 1;
    // With 3 folders and 10 files this is 3 + 1 + 10 + 17 = 31. The first operand is widened so
    // that the sum is done in 64 bits.
    f.nextUniqueID = uint64_t{folders} + 1 + f.files + kFirstUniqueID;
    return f;
}

bool DPM_UDF::AllocatePartition() {
    try {
        partitionHead.assign(size_t{reservedSectors} * kSectorBytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

uint32_t DPM_UDF::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    // A filled partitionHead is the mark of an earlier plan; GetAVDP relies on the same mark.
    if (!partitionHead.empty()) {
        engine::DiagLine("udf: the image was planned already; a producer is prepared once");
        return 0;
    }
    if (!tree || BeginPrepare(blockSize) != 0 || headerResult != 0)
        return 0;
    try {
        headerBuf.assign(size_t{kHeaderSectors} * kSectorBytes, 0);
        fileLocTable.Clear();
        if (tree->GenerateFileLocTable(kSectorBytes, &fileLocTable, false, stop_) != 0 && StopAsked())
            return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (bDVDVideo) {
        // Sorting comes before the entries are made, so that the positions DataOf reads from the
        // file table are those after the sort.
        SortFilesByDVDVideoSpec();
        if (!BuildBridgeVolume() || CheckImportedItems(Facts().FirstSector()) != 0)
            return 0;
    } else {
        // This area starts at the anchor sector, so its size counts the reserved sectors as well
        // as the planned entry blocks.
        partitionSectors = plan.blocks + reservedSectors;
        if (!AllocatePartition())
            return 0;
    }

    // Taken only now that partitionSectors and the file table are settled: both descriptor
    // sequences, the anchors and the entries must agree on one layout.
    const VolumeFacts facts = Facts();
    if (bDVDVideo)
        writeRecognition(headerBuf.data(), kRecognitionAfterBridge);
    else
        writeVRS(headerBuf.data(), facts);
    writeVDSE(headerBuf.data(), kMainSequence, facts);
    writeVDSE(headerBuf.data(), kReserveSequence, facts);
    writeLVIS(headerBuf.data(), facts);
    // The reserved area begins with the anchor sector itself, so the anchor goes to offset 0 of
    // partitionHead although its address is sessionStartLBA + kAnchorSector.
    writeAVDP(partitionHead.data(), sessionStartLBA + kAnchorSector, facts);
    try {
        MakeHeaderBlocks(facts);
    } catch (const std::bad_alloc&) {
        // Emptying it removes the mark of a finished plan, so GetAVDP gives nothing out for an
        // image that cannot be streamed.
        partitionHead = {};
        return 0;
    }

    // The extra 1 is the closing anchor, as the first anchor is already counted in
    // partitionSectors. A total 50 short of kMinimumSectors gets 50 zero sectors between the file
    // data and the closing anchor, which stays last.
    uint32_t total = kAnchorSector + 1 + partitionSectors + fileLocTable.totalBlocks;
    padSectors = total < kMinimumSectors ? kMinimumSectors - total : 0;
    total += padSectors;
    closingAnchor.assign(kSectorBytes, 0);
    writeAVDP(closingAnchor.data(), sessionStartLBA + total - 1, facts);
    SetTotalBlocks(total);
    return total;
}

FileData DPM_UDF::DataOf(FS_Node* node, const VolumeFacts& facts) const {
    FileData d;
    d.bytes = node->dataSize();
    if (node->IsISO9660ImportItem()) {
        // CheckImportedItems keeps this from going below zero: with the first sector at 300, an
        // item at 700 gives block 400, but one at 280 would wrap to 4294967276.
        d.firstBlock = node->GetISO9660LBN_Data() - facts.FirstSector();
    } else if (const FS_FileLoc* loc = fileLocTable.Find(node)) {
        const uint32_t sector = sessionStartLBA + kAnchorSector + partitionSectors + loc->dataStart;
        d.firstBlock = sector - facts.FirstSector();
    }
    return d;
}

void DPM_UDF::MakeHeaderBlocks(const VolumeFacts& facts) {
    EntryContext c;
    c.plan = &plan;
    c.profile = profile;
    c.blockOffset = facts.BlockOffset();
    c.zone = facts.zone;
    FS_Node* root = tree->GetRootNode();
    std::vector<uint8_t> fileSet(size_t{2} * kSectorBytes, 0);
    writePartitionDesc(fileSet.data(), plan.Of(root).feBlock, facts);
    // File positions may be asked for while streaming, when PrepareAll's local facts are gone, so
    // the callback keeps its own copy. It also keeps this, so headerBlocks must not outlive the
    // object.
    headerBlocks = std::make_unique<HeaderBlocks>(
        plan, root, c, std::move(fileSet),
        [this, facts](FS_Node* node) { return DataOf(node, facts); }, kFirstUniqueID);
}

int DPM_UDF::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                        uint32_t* blocksDelivered) {
    try {
        return StreamPrepared(headerBlocks != nullptr, buffer, bufferBytes, blockCount,
                              blocksDelivered);
    } catch (const std::bad_alloc&) {
        // A large folder's identifier sectors are made as they stream.
        engine::DiagLine("udf: no memory for a folder's entry while streaming");
        if (blocksDelivered != nullptr)
            *blocksDelivered = 0;
        return engine_error::kNoMemory;
    }
}

// Descriptors, zeros, the anchor and reserve, the partition header, zeros to the partition's
// end, the file data, padding, the closing anchor.
uint32_t DPM_UDF::FillImage(uint64_t position, uint8_t* out, uint32_t bytes) {
    const uint64_t partitionAt = uint64_t{kAnchorSector} * kSectorBytes;
    const uint64_t headerAt = partitionAt + partitionHead.size();
    const uint64_t headerEnd = headerAt + headerBlocks->Bytes();
    const uint64_t dataAt = partitionAt + uint64_t{partitionSectors} * kSectorBytes;
    const uint64_t dataEnd = dataAt + uint64_t{fileLocTable.totalBlocks} * kSectorBytes;
    const uint64_t anchorAt = uint64_t{TotalBlocks() - 1} * kSectorBytes;
    uint32_t placed = 0;
    // Nothing here checks that position has reached from, so the regions must be handled in
    // ascending order. Were headerBuf to end at 8192, a request for 3000 bytes at 6192 would take
    // 2000 from it and move position to 8192, where the zero gap supplies the other 1000 if it is
    // that long.
    auto copy = [&](uint64_t from, uint64_t to, const uint8_t* source) {
        if (position >= to || placed == bytes)
            return;
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(to - position, bytes - placed));
        if (source)
            std::memcpy(out + placed, source + (position - from), n);
        else
            std::memset(out + placed, 0, n);
        placed += n;
        position += n;
    };
    copy(0, headerBuf.size(), headerBuf.data());
    copy(headerBuf.size(), partitionAt, nullptr);
    copy(partitionAt, headerAt, partitionHead.data());
    if (position < headerEnd && placed < bytes) {
        const auto n =
            static_cast<uint32_t>(std::min<uint64_t>(headerEnd - position, bytes - placed));
        headerBlocks->Copy(position - headerAt, out + placed, n);
        placed += n;
        position += n;
    }
    copy(headerEnd, dataAt, nullptr);
    if (position < dataEnd && placed < bytes) {
        const auto want =
            static_cast<uint32_t>(std::min<uint64_t>(dataEnd - position, bytes - placed));
        uint32_t got = 0;
        // No position is passed, so file data has to be asked for in order and without gaps. A
        // shortfall is zeroed and position still moves by want, which keeps the closing anchor at
        // its planned sector.
        GetBlockFromFiles(&fileLocTable, out + placed, want, &got);
        std::memset(out + placed + got, 0, want - got);
        placed += want;
        position += want;
    }
    copy(dataEnd, anchorAt, nullptr);
    copy(anchorAt, anchorAt + kSectorBytes, closingAnchor.data());
    return placed;
}

// Counts from the same base sector as DataOf, so the list and the file entries name the same
// places.
int DPM_UDF::GetFileLocList(FS_FileLocList** list) {
    if (!list)
        return engine_error::kBadArgument;
    *list =
        FS_MakeFileLocList(fileLocTable, {sessionStartLBA + kAnchorSector + partitionSectors, 1});
    return *list ? 0 : engine_error::kNoMemory;
}

// Returns 1 once the anchor is copied, or 0 without a buffer or a plan; out must have room for
// kSectorBytes.
int DPM_UDF::GetAVDP(uint8_t* out) const {
    if (!out || partitionHead.empty())
        return 0;
    std::memcpy(out, partitionHead.data(), kSectorBytes);
    return 1;
}

// The paths come from fakeNodes, which Term empties, so the list has to be fetched before that.
std::vector<std::string> DPM_UDF::PatchedCopies() const {
    std::vector<std::string> paths;
    for (const PatchedCopy& c : fakeNodes)
        paths.push_back(c.file.Path());
    return paths;
}
