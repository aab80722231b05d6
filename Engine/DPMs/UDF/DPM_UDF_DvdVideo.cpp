// The DVD-Video form's own steps: player order of the data, patched IFO copies, and the
// ISO 9660/Joliet bridge volume over the same files.

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/DPMs/UDF/DvdVideoOrder.h"
#include "Engine/DPMs/UDF/IfoPatch.h"
#include "Engine/FileTree/FS_Node.h"
#include "Platform/Files/FS_FileWrapper.h"

namespace {

using namespace udf;
using dvdvideo::kMaxTitleSets;

// Sectors 16 to 255 of the bridge headers lie before the partition: 16 + 240 is 256, the anchor's
// sector.
constexpr uint32_t kBridgeGap = 240;
constexpr uint32_t kBridgeDescriptors = 3;  // primary, Joliet, terminator
constexpr uint32_t kBridgeFirstDescriptor = 16;
constexpr uint32_t kPartitionAlignment = 16;

std::string_view TitleOf(const FS_FileLoc& loc) {
    return loc.node ? std::string_view(loc.node->GetTitle()) : std::string_view();
}

// The title of a file directly in the root's VIDEO_TS folder, or empty: only those are the
// DVD-Video files players read.
std::string_view VideoTsTitleOf(const FS_FileLoc& loc) {
    // Three levels are checked, file, folder and a root without a parent, so a VIDEO_TS folder
    // deeper in the tree yields an empty title. A patched copy's node has no parent and yields one
    // too, so these titles must be read before nodes are swapped.
    const FS_Node* parent = loc.node ? loc.node->GetParent() : nullptr;
    const FS_Node* root = parent ? parent->GetParent() : nullptr;
    if (!parent || !root || root->GetParent() || std::string_view(parent->GetTitle()) != "VIDEO_TS")
        return {};
    return TitleOf(loc);
}

}  // namespace

// Where the files of one set (0: the video manager) lie, by their entries' indices.
struct DPM_UDF::DvdSetFiles {
    // Kept as indices because the nodes of these two entries may be swapped for a patched copy; of
    // the VOBs just the start block is needed.
    std::optional<size_t> ifo, bup;
    std::optional<uint32_t> menuVob;   // start of VTS_nn_0.VOB or VIDEO_TS.VOB
    std::optional<uint32_t> titleVob;  // start of the lowest-numbered title VOB
    uint32_t titleVobNumber = 0;
};

std::vector<uint8_t> DPM_UDF::readFileData(const char* path) {
    std::vector<uint8_t> bytes;
    FS_FileWrapper file(path, false);
    if (!file.IsValid() || file.dataSize() == 0)
        return bytes;
    if (file.dataSize() > kMaxIfoBytes) {
        engine::DiagLine("dvd-video: %s has %llu bytes, too many for an IFO file; not patched",
                         path, static_cast<unsigned long long>(file.dataSize()));
        return bytes;
    }
    if (file.Open(1, true) != 0)
        return bytes;
    bytes.resize(file.dataSize());
    // The size limit checked above is 16 MiB, so the narrowing to 32 bits loses nothing.
    const uint32_t got = file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
    bytes.resize(got);
    return bytes;
}

// Gives the data its final order and restarts block numbering from 0, then has the IFO copies
// patched. The patching must come last, as it writes distances between these new starts.
int DPM_UDF::SortFilesByDVDVideoSpec() {
    std::vector<std::string_view> titles;
    for (const FS_FileLoc& loc : fileLocTable.entries)
        titles.push_back(VideoTsTitleOf(loc));
    std::deque<FS_FileLoc> sorted;
    uint32_t next = 0;
    for (size_t from : dvdvideo::PlayerOrder(titles)) {
        // The order holds positions in the old list, so entries are copied to a second list and
        // the old one stays intact until the end. Lengths of 10, 500 and 10 blocks get starts 0,
        // 10 and 510, and the index follows each node to its new position.
        FS_FileLoc loc = fileLocTable.entries[from];
        loc.dataStart = next;
        next += loc.dataBlocks;
        fileLocTable.index[loc.node] = static_cast<uint32_t>(sorted.size());
        sorted.push_back(loc);
    }
    fileLocTable.entries = std::move(sorted);
    makeFakeVIDEO_TS();
    return 1;
}

// The copy's node streams in place of the tree's item; the tree's node keeps its index
// entry so the directories still find where its data lie.
FS_Node* DPM_UDF::PatchedNode(const std::vector<uint8_t>& bytes, const char* title) {
    auto file = platform::files::TempFile::Holding(bytes);
    if (!file) {
        engine::DiagLine("dvd-video: no temporary file for a patched %s; burnt unpatched", title);
        return nullptr;
    }
    auto node = std::make_unique<FS_Node>(file->Path().c_str(), title, nullptr, false);
    if (!node->IsValid()) {
        engine::DiagLine("dvd-video: %s cannot be read back; %s burnt unpatched",
                         file->Path().c_str(), title);
        return nullptr;
    }
    // The pointer is taken before the move and stays valid, since the node lives on the heap even
    // when the vector grows. The file table then points at it, so fakeNodes must keep it for as
    // long as the image streams.
    FS_Node* raw = node.get();
    fakeNodes.push_back({std::move(*file), std::move(node)});
    return raw;
}

void DPM_UDF::NotPatched(std::string_view title, const char* why) {
    // A string_view need not end in a zero byte, hence the explicit length.
    engine::DiagLine("dvd-video: %.*s %s; not patched", int(title.size()), title.data(), why);
    unpatchedFiles.emplace_back(title);
}

// Gathers the files by set, patches the title sets, and leaves the manager for last because its
// IFO takes in the starts of all the sets.
int DPM_UDF::makeFakeVIDEO_TS() {
    auto& entries = fileLocTable.entries;
    std::array<DvdSetFiles, kMaxTitleSets + 1> sets;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string_view title = VideoTsTitleOf(entries[i]);
        // Files outside the root's VIDEO_TS have an empty title, which neither parses nor counts
        // as stray, so they pass without a log line.
        const auto file = dvdvideo::ParseDvdName(title);
        if (!file) {
            if (dvdvideo::IsStrayDvdName(title))
                NotPatched(title, "is no file of a DVD-Video title set");
            continue;
        }
        DvdSetFiles& set = sets[file->set];
        const uint32_t start = entries[i].dataStart;
        // The manager's VOB carries number 0 and so lands in menuVob. Among title VOBs the lowest
        // number wins whatever the order met: after VTS_01_1.VOB, VTS_01_2.VOB changes nothing.
        if (file->part == dvdvideo::Part::kIfo)
            set.ifo = i;
        else if (file->part == dvdvideo::Part::kBup)
            set.bup = i;
        else if (file->vob == 0)
            set.menuVob = start;
        else if (!set.titleVob || file->vob < set.titleVobNumber)
            set.titleVob = start, set.titleVobNumber = file->vob;
    }
    std::vector<uint32_t> setStarts(kMaxTitleSets, dvdvideo::kNoTitleSet);
    for (uint32_t n = 1; n <= kMaxTitleSets; ++n)
        if (sets[n].ifo)
            setStarts[n - 1] = PatchTitleSet(sets[n], "fakeVTS");
    const DvdSetFiles& manager = sets[0];
    if (!manager.ifo)
        return 1;
    const uint32_t vmgStart = entries[*manager.ifo].dataStart;
    // Starts become distances from the manager's IFO: with it at block 20, a set at 350 becomes
    // 330. The manager sorts ahead of the title sets, so the subtraction cannot wrap; the marker
    // for an absent set must stay as it is.
    for (uint32_t& s : setStarts)
        if (s != dvdvideo::kNoTitleSet)
            s -= vmgStart;
    std::vector<uint8_t> vmg = ReadIfo(*manager.ifo);
    std::optional<uint32_t> menu;
    if (manager.menuVob)
        menu = *manager.menuVob - vmgStart;
    // If the IFO could not be read or the patch returns false, the entry keeps the tree's own
    // file.
    if (!vmg.empty() && dvdvideo::PatchVideoManager(vmg, menu, setStarts))
        UsePatchedCopy(vmg, manager, "fake");
    return 1;
}

std::vector<uint8_t> DPM_UDF::ReadIfo(size_t entry) {
    const FS_FileLoc& loc = fileLocTable.entries[entry];
    std::vector<uint8_t> bytes = readFileData(loc.node->GetFullPathName());
    if (bytes.empty())
        NotPatched(TitleOf(loc), "cannot be read whole");
    return bytes;
}

void DPM_UDF::UsePatchedCopy(const std::vector<uint8_t>& bytes, const DvdSetFiles& set,
                             const char* title) {
    auto& entries = fileLocTable.entries;
    FS_Node* node = PatchedNode(bytes, title);
    if (node == nullptr) {
        NotPatched(TitleOf(entries[*set.ifo]), "has no patched copy");
        return;
    }
    // IFO and BUP share one node, so the backup streams the same patched bytes as the original.
    entries[*set.ifo].node = node;
    if (set.bup)
        entries[*set.bup].node = node;
}

// Patches a title set's IFO (and its BUP with the same copy); the set's start.
uint32_t DPM_UDF::PatchTitleSet(const DvdSetFiles& set, const char* title) {
    // Needs a set with an IFO. The start is returned even when nothing could be patched, so the
    // manager still learns where the set lies.
    const uint32_t start = fileLocTable.entries[*set.ifo].dataStart;
    std::vector<uint8_t> bytes = ReadIfo(*set.ifo);
    if (bytes.empty())
        return start;
    bool changed = false;
    // Fields hold distances from the IFO's first block: an IFO at 350 with its menu VOB at 362
    // gets 12.
    if (set.menuVob)
        changed |= dvdvideo::PatchField(bytes, dvdvideo::kMenuVobField, *set.menuVob - start);
    if (set.titleVob)
        changed |= dvdvideo::PatchField(bytes, dvdvideo::kTitleVobField, *set.titleVob - start);
    if (changed)
        UsePatchedCopy(bytes, set, title);
    return start;
}

// Runs the ISO 9660 generator twice over the same tree: first for the size of its headers, which
// fixes the reserved and partition sectors, then with the data's final place known. The UDF plan
// must be complete before, since its block count enters the sum.
bool DPM_UDF::BuildBridgeVolume() {
    DPM_FS_ISO9660 iso(tree, DPM_FS_ISO9660::ISOFormat::kJolietBridge, 0, false, false, false);
    iso.Hybrid(true);
    iso.SetVolumeNames(bridgeNames);
    iso.StopWhen(stop_);  // its records and tables are as long as the UDF part's
    if (const int rc = iso.GenerateStuffsForHeaders(); rc != 0) {
        if (rc != engine_error::kPrepareStopped)
            engine::DiagLine("dvd-video: the bridge volume cannot be laid out");
        layoutError_ = rc;
        return false;
    }
    const uint32_t headerSectors = iso.GetISO9660HeaderSize() / kSectorBytes;
    reservedSectors = headerSectors - kBridgeGap;
    // Rounds up to a multiple of 16: 100 plan blocks and 9 reserved sectors make 109, so the
    // partition takes 112.
    partitionSectors = (plan.blocks + reservedSectors + kPartitionAlignment - 1) /
                       kPartitionAlignment * kPartitionAlignment;
    if (!AllocatePartition())
        return false;
    // Both file systems use one location table, so their records lead to the same sectors. The
    // data begin after the partition, which starts at sector 256: with 112 partition sectors, at
    // sector 368.
    iso.SetFileLocTable(&fileLocTable);
    iso.SetDataAreaOffset((partitionSectors + kAnchorSector) * kSectorBytes);
    uint16_t blockSize = kSectorBytes;
    if (iso.PrepareAll(&blockSize, nullptr, nullptr) == 0 || !iso.GetISO9660AllHeaders())
        return false;
    const uint8_t* headers = iso.GetISO9660AllHeaders();
    std::memcpy(headerBuf.data() + size_t{kBridgeFirstDescriptor} * kSectorBytes, headers,
                size_t{kBridgeDescriptors} * kSectorBytes);
    // The headers begin at sector 16, so sector 257 is 241 sectors into them. The partition's
    // first sector is skipped because the anchor lies there; the R - 1 sectors copied end where
    // the headers end, as 241 + R - 1 equals 240 + R.
    const size_t tablesAt = size_t{kAnchorSector + 1 - kBridgeFirstDescriptor} * kSectorBytes;
    std::memcpy(partitionHead.data() + kSectorBytes, headers + tablesAt,
                size_t{reservedSectors - 1} * kSectorBytes);
    return true;
}
