#include "Engine/DPMs/VideoCD/DataTrackTree.h"

#include <cstdio>
#include <new>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/VideoCD/DataTrackLayout.h"
#include "Engine/FileTree/FS_Node.h"

namespace vcd {
namespace {

struct Names {
    const char* extras;    // the empty folder of the disc kind
    const char* control;   // folder of the control files
    const char* suffix;    // of the control files
    const char* av;        // folder of the movies
    const char* mpegType;  // of movies and segment items
};

constexpr Names kVideoCDNames{"CDI", "VCD", "VCD", "MPEGAV", "DAT"};
constexpr Names kSuperVideoCDNames{"EXT", "SVCD", "SVD", "MPEG2", "MPG"};

FS_Node* Folder(FS_Node* parent, const char* title) {
    return new FS_Node(title, parent, false);
}

void File(FS_Node* parent, const std::string& title, uint32_t block, uint64_t bytes, bool form2) {
    auto* file = new FS_Node(title.c_str(), parent, block, 0);
    file->SetDataSize(bytes);
    file->SetForm2File(form2);
}

std::string Numbered(const char* pattern, uint32_t number, const char* type) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number, type);
    return name;
}

void AddControlFiles(FS_Node* folder, const TreeSpec& spec, const Names& names) {
    const std::string suffix = std::string(".") + names.suffix;
    File(folder, "INFO" + suffix, kInfoSector, kSectorData, false);
    File(folder, "ENTRIES" + suffix, kEntriesSector, kSectorData, false);
    if (spec.plan.menus && spec.psdBytes != 0) {
        File(folder, "LOT" + suffix, kLotSector, kLotBytes, false);
        File(folder, "PSD" + suffix, kPsdSector, spec.psdBytes, false);
    }
    if (spec.plan.kind == DiscKind::kSuperVideoCD) {
        const uint16_t n = static_cast<uint16_t>(spec.plan.movies.size());
        const uint32_t search = SearchSector(n, spec.plan.menus);
        File(folder, "SEARCH.DAT", search, kSearchBytes, false);
        File(folder, "TRACKS.SVD", search + kSearchSectors, kSectorData, false);
    }
}

}  // namespace

std::unique_ptr<FS_Tree> BuildDataTrackTree(const TreeSpec& spec) {
    const Names& names = spec.plan.kind == DiscKind::kVideoCD ? kVideoCDNames : kSuperVideoCDNames;
    auto tree = std::make_unique<FS_Tree>();
    if (!spec.title.empty())
        tree->SetTreeTitle(spec.title.c_str());
    FS_Node* root = tree->GetRootNode();
    Folder(root, names.extras);
    FS_Node* segments = Folder(root, "SEGMENT");
    for (uint32_t k = 0; spec.plan.menus && k < spec.itemSectors.size(); ++k)
        File(segments, Numbered("ITEM%04u.%s", k + 1, names.mpegType), ItemSector(k),
             uint64_t{spec.itemSectors[k]} * kSectorData, true);
    AddControlFiles(Folder(root, names.control), spec, names);
    FS_Node* av = Folder(root, names.av);
    for (uint32_t i = 0; i < spec.plan.movies.size(); ++i) {
        const MPEG_TrackInfo& movie = spec.plan.movies[i];
        const uint64_t packs = movie.sectorCount > kAvLeadIn + kAvLeadOut
                                   ? movie.sectorCount - kAvLeadIn - kAvLeadOut
                                   : 0;
        File(av, Numbered("AVSEQ%02u.%s", i + 1, names.mpegType), movie.startSector + kAvLeadIn,
             packs * kSectorData, true);
    }
    return tree;
}

IsoHeaders MakeIsoHeaders(FS_Tree* tree) {
    DPM_FS_ISO9660 generator(tree, iso9660::ISOFormat::kIsoOnly, 0, false, true, true);
    generator.SetVCD(true);
    uint16_t blockSize = 0;
    IsoHeaders headers;
    const uint8_t* bytes = nullptr;
    if (generator.PrepareAll(&blockSize, nullptr, nullptr) == 0 ||
        !(bytes = generator.GetISO9660AllHeaders())) {
        engine::DiagLine("video cd: the ISO 9660 headers of the data track cannot be made");
        headers.error = engine_error::kNothingToBurn;
        return headers;
    }
    const uint32_t size = generator.GetISO9660HeaderSize();
    if (kDescriptorSector + size / kSectorData > kInfoSector) {
        engine::DiagLine("video cd: %u header sectors would overrun INFO at sector %u",
                         size / kSectorData, kInfoSector);
        headers.error = engine_error::kNothingToBurn;
        return headers;
    }
    try {
        headers.bytes.assign(bytes, bytes + size);
    } catch (const std::bad_alloc&) {
        headers.error = engine_error::kNoMemory;
    }
    return headers;
}

}  // namespace vcd
