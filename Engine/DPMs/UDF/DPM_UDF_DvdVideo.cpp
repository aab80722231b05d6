// The DVD-Video form's own steps: player order of the data, patched IFO copies, and the
// ISO 9660/Joliet bridge volume over the same files.

#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "Base/Diagnostics.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "Engine/DPMs/UDF/DvdVideoOrder.h"
#include "Engine/DPMs/UDF/IfoPatch.h"
#include "Engine/FileTree/FS_Node.h"
#include "Platform/Files/FS_FileWrapper.h"

namespace {

using namespace udf;
using dvdvideo::kMaxTitleSets;

constexpr uint32_t kBridgeGap = 240;
constexpr uint32_t kBridgeDescriptors = 3;  // primary, Joliet, terminator
constexpr uint32_t kBridgeFirstDescriptor = 16;
constexpr uint32_t kPartitionAlignment = 16;

std::string_view TitleOf(const FS_FileLoc& loc) {
    return loc.node ? std::string_view(loc.node->GetTitle()) : std::string_view();
}

// One title set's IFO copy while its files go by.
struct HeldSet {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint32_t start = 0;
    bool changed = false;
    uint32_t titleVobs = 0;
};

}  // namespace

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
    const uint32_t got = file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
    bytes.resize(got);
    return bytes;
}

int DPM_UDF::SortFilesByDVDVideoSpec() {
    std::vector<std::string_view> titles;
    for (const FS_FileLoc& loc : fileLocTable.entries)
        titles.push_back(TitleOf(loc));
    const auto order = dvdvideo::PlayerOrder(titles);
    if (!order)
        return 0;
    std::deque<FS_FileLoc> sorted;
    uint32_t next = 0;
    for (size_t from : *order) {
        FS_FileLoc loc = fileLocTable.entries[from];
        loc.dataStart = next;
        next += loc.dataBlocks;
        fileLocTable.index[loc.node] = sorted.size();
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
    FS_Node* raw = node.get();
    fakeNodes.push_back({std::move(*file), std::move(node)});
    return raw;
}

int DPM_UDF::makeFakeVIDEO_TS() {
    auto& entries = fileLocTable.entries;
    std::optional<size_t> vmgIfo, vmgBup;
    std::optional<uint32_t> vmgVob;
    std::vector<uint32_t> setStarts;  // set k at k - 1, at most 99
    uint32_t sets = 0;
    std::optional<HeldSet> held;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string_view title = TitleOf(entries[i]);
        const uint32_t start = entries[i].dataStart;
        if (title == "VIDEO_TS.IFO") {
            vmgIfo = i;
        } else if (title == "VIDEO_TS.VOB") {
            vmgVob = start;
        } else if (title == "VIDEO_TS.BUP") {
            vmgBup = i;
        } else if (title.ends_with(".IFO")) {
            held.reset();
            if (++sets > kMaxTitleSets) {
                engine::DiagLine("dvd-video: %.*s is title set %u; only %u are patched",
                                 int(title.size()), title.data(), sets, kMaxTitleSets);
                continue;
            }
            setStarts.push_back(start);
            held = HeldSet{readFileData(entries[i].node->GetFullPathName()), i, start};
        } else if (title.ends_with(".BUP")) {
            if (held && held->changed && held->position != 0)
                if (FS_Node* node = PatchedNode(held->bytes, "fakeVTS"))
                    entries[i].node = entries[held->position].node = node;
            held.reset();
        } else if (title.ends_with("0.VOB")) {
            if (held && held->titleVobs == 0)
                held->changed |=
                    dvdvideo::PatchField(held->bytes, dvdvideo::kMenuVobField, start - held->start);
        } else if (title.ends_with(".VOB") && held) {
            if (held->titleVobs++ == 0)
                held->changed |= dvdvideo::PatchField(held->bytes, dvdvideo::kTitleVobField,
                                                      start - held->start);
        }
    }
    if (!vmgIfo)
        return 1;
    std::vector<uint8_t> vmg = readFileData(entries[*vmgIfo].node->GetFullPathName());
    const uint32_t vmgStart = entries[*vmgIfo].dataStart;
    std::optional<uint32_t> menu;
    if (vmgVob)
        menu = *vmgVob - vmgStart;
    for (uint32_t& s : setStarts)
        s -= vmgStart;
    if (!vmg.empty() && dvdvideo::PatchVideoManager(vmg, menu, setStarts))
        if (FS_Node* node = PatchedNode(vmg, "fake")) {
            entries[*vmgIfo].node = node;
            if (vmgBup)
                entries[*vmgBup].node = node;
        }
    return 1;
}

bool DPM_UDF::BuildBridgeVolume() {
    DPM_FS_ISO9660 iso(tree, DPM_FS_ISO9660::ISOFormat::kJolietBridge, 0, false, false, false);
    iso.Hybrid(true);
    if (iso.GenerateStuffsForHeaders() != 0) {
        engine::DiagLine("dvd-video: the bridge volume cannot be laid out");
        return false;
    }
    const uint32_t headerSectors = iso.GetISO9660HeaderSize() / kSectorBytes;
    reservedSectors = headerSectors - kBridgeGap;
    partitionSectors = (plan.blocks + reservedSectors + kPartitionAlignment - 1) /
                       kPartitionAlignment * kPartitionAlignment;
    if (!AllocatePartition())
        return false;
    iso.SetFileLocTable(&fileLocTable);
    iso.SetDataAreaOffset((partitionSectors + kAnchorSector) * kSectorBytes);
    uint16_t blockSize = kSectorBytes;
    if (iso.PrepareAll(&blockSize, nullptr, nullptr) == 0 || !iso.GetISO9660AllHeaders())
        return false;
    const uint8_t* headers = iso.GetISO9660AllHeaders();
    std::memcpy(headerBuf.data() + size_t{kBridgeFirstDescriptor} * kSectorBytes, headers,
                size_t{kBridgeDescriptors} * kSectorBytes);
    const size_t tablesAt = size_t{kAnchorSector + 1 - kBridgeFirstDescriptor} * kSectorBytes;
    std::memcpy(partitionBuf.data() + kSectorBytes, headers + tablesAt,
                size_t{reservedSectors - 1} * kSectorBytes);
    return true;
}
