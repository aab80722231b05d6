// The header area: volume descriptors, path tables and directories of both trees.

#include <cstring>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/ISO9660/JolietText.h"
#include "Engine/DPMs/ISO9660/PathTable.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Names/CS_IsoNames.h"

namespace {

using namespace iso9660;

constexpr uint8_t kSelfId[] = {0x00};
constexpr uint8_t kParentId[] = {0x01};
constexpr uint16_t kXAForm2Bit = 0x1000;

std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

uint16_t XAAttributes(int8_t kind, bool form2) {
    switch (kind) {
        case DPM_FS_ISO9660::kSelf:
        case DPM_FS_ISO9660::kParent:
            return kXADotRecord;
        case DPM_FS_ISO9660::kChildFolder:
            return form2 ? kXAFolder | kXAForm2Bit : kXAFolder;
        default:
            return form2 ? kXAForm2File : kXAFile;
    }
}

// A descriptor's texts in its own form; the fields point into them.
struct DescriptorTexts {
    std::string system, volume, volumeSet, publisher, preparer;

    void PointTo(VolumeDescriptorFields& f) const {
        f.systemId = Bytes(system);
        f.volumeId = Bytes(volume);
        f.volumeSetId = Bytes(volumeSet);
        f.publisherId = Bytes(publisher);
        f.preparerId = Bytes(preparer);
    }
};

// A descriptor text in d- or a-characters, at most `maxChars` of them.
std::string IsoText(const std::string& text, uint32_t maxChars, bool dChars) {
    std::string out(maxChars + 1, '\0');
    const auto size = static_cast<uint16_t>(out.size());
    const uint16_t chars = dChars ? CS_To_D_Chars_Set(text.c_str(), out.data(), size)
                                  : CS_To_A_Chars_Set(text.c_str(), out.data(), size);
    out.resize(chars);
    return out;
}

// The Joliet form of a descriptor text, at most `maxUnits` units.
std::string JolietText(const JolietConverter& converter, const std::string& text,
                       size_t maxUnits) {
    if (!converter.Valid())
        return {};
    return BigEndianUnits(converter.Name(text.c_str(), 0, false, maxUnits));
}

}  // namespace

uint8_t* DPM_FS_ISO9660::SectorInHeader(uint32_t sector) {
    return headerBuf.data() + size_t{sector - kFirstDescriptorSector} * kSectorBytes;
}

int DPM_FS_ISO9660::WriteDirectory(uint8_t* record, FS_Node* node, std::string_view identifier,
                                   int8_t kind, ISOFormat format, bool withoutXA) {
    if (!record || !node || kind < kAssociatedFork || kind > kParent)
        return engine_error::kBadArgument;
    RecordFields f;
    const bool isFile = kind == kAssociatedFork || kind == kDataFork;
    if (isFile) {
        const bool rsrc = kind == kAssociatedFork;
        if (node->IsISO9660ImportItem()) {
            f.extent = rsrc ? node->GetISO9660LBN_Rsrc() : node->GetISO9660LBN_Data();
        } else {
            const FS_FileLoc* loc = FindLoc(node);
            // In the bridge form the UDF part may stream a patched copy under this entry.
            const bool mine = loc && (loc->node == node || (!rsrc && bUDFBridge));
            if (!mine || (rsrc && loc->rsrcBlocks == 0))
                return engine_error::kNoMemory;
            const uint32_t scale = LocTable()->blockSize / kSectorBytes;
            f.extent =
                sessionStartLBA + dataAreaStart + scale * (rsrc ? loc->rsrcStart : loc->dataStart);
        }
        f.length = static_cast<uint32_t>(rsrc ? node->rsrcSize() : node->dataSize());
        f.date = *node->creationDate();
        if (rsrc)
            f.flags = kFlagAssociated | (node->IsVisible() ? kFlagHidden : 0);
        else
            f.flags = node->IsVisible() ? 0 : kFlagHidden;
    } else {
        FS_Node* dir = node;
        if (kind == kParent && node->GetParent() && node != tree->GetRootNode())
            dir = node->GetParent();
        uint32_t sectors = 0;
        f.extent = sessionStartLBA + GetNodeLBN(dir, &sectors, format);
        f.length = sectors * kSectorBytes;
        f.date = folderTime;
        f.flags = kFlagDirectory;
    }
    if (kind == kSelf)
        identifier = {reinterpret_cast<const char*>(kSelfId), 1};
    if (kind == kParent)
        identifier = {reinterpret_cast<const char*>(kParentId), 1};
    f.identifier = Bytes(identifier);
    f.withXA = bXA && !withoutXA;
    f.xaAttributes = XAAttributes(kind, kind <= kChildFolder && node->IsForm2File());
    const AppleInfo apple{node->HFS_fileType(), node->HFS_creatorType(), node->HFS_finderFlags()};
    const bool folder = node->IsFolder() || !isFile;
    f.apple = bAppleExt && !folder ? &apple : nullptr;
    f.bridge = bUDFBridge && !folder;
    WriteRecord(record, f);
    return 0;
}

int DPM_FS_ISO9660::NodeToDirRecBlk(uint8_t* extent, uint32_t* offset, const NamedChild& child,
                                    ISOFormat format) {
    const auto n = static_cast<uint16_t>(child.identifier.size());
    auto place = [&](uint32_t size, int8_t kind) {
        const uint32_t start = RecordStart(*offset, size);
        const int rc =
            WriteDirectory(extent + start, child.node, child.identifier, kind, format, false);
        if (rc != 0) {
            engine::DiagLine(
                "ISO 9660: '%s' has no place in the data area (it changed after "
                "the layout); no directory is written with a hole",
                child.node->GetFullPathName());
            return rc;
        }
        *offset = start + size;
        return 0;
    };
    const RecordOptions options = Options();
    if (child.node->IsFolder())
        return place(CountADirRecSize(n, false, true, options), kChildFolder);
    if (HasAssociatedRecord(child.node)) {
        if (int rc = place(CountADirRecSize(n, true, false, options), kAssociatedFork))
            return rc;
    }
    return place(CountADirRecSize(n, bAppleExt, false, options), kDataFork);
}

int DPM_FS_ISO9660::CreateDT(const DirQueue& queue, ISOFormat format) {
    const uint32_t dotSize = CountADirRecSize(1, false, true, Options());
    for (const isoDirData& dir : queue.dirs) {
        if (StopAsked())
            return engine_error::kPrepareStopped;
        uint8_t* extent = SectorInHeader(dir.extent);
        WriteDirectory(extent, dir.folder, {}, kSelf, format, false);
        WriteDirectory(extent + dotSize, dir.folder, {}, kParent, format, false);
        uint32_t offset = 2 * dotSize;
        for (const NamedChild& child : dir.Children()) {
            if (int rc = NodeToDirRecBlk(extent, &offset, child, format))
                return rc;
        }
    }
    return 0;
}

void DPM_FS_ISO9660::CreatePT(const DirQueue& queue, const TreeLayout& layout) {
    std::vector<PathTableEntry> entries;
    entries.reserve(queue.dirs.size());
    for (const isoDirData& dir : queue.dirs)
        entries.push_back({Bytes(dir.identifier), dir.extent, dir.parent});
    WritePathTable(entries, sessionStartLBA, false, SectorInHeader(layout.typeL));
    WritePathTable(entries, sessionStartLBA, true, SectorInHeader(layout.typeM));
}

// What both descriptors share; `root` receives the tree's root record (34 bytes).
VolumeDescriptorFields DPM_FS_ISO9660::DescriptorFields(const TreeLayout& layout, ISOFormat format,
                                                        uint8_t* root) {
    WriteDirectory(root, tree->GetRootNode(), {}, kSelf, format, true);
    VolumeDescriptorFields f;
    f.volumeSpaceSize = sessionStartLBA + TotalBlocks();
    f.pathTableBytes = layout.pathTableBytes;
    f.typeL = sessionStartLBA + layout.typeL;
    f.typeM = sessionStartLBA + layout.typeM;
    f.rootRecord = {root, kRootRecordBytes};
    f.created = creationTime;
    f.modified = modificationTime;
    f.xa = bXA;
    return f;
}

const std::string& DPM_FS_ISO9660::SystemText() const {
    return volumeNames.system.empty() ? systemID : volumeNames.system;
}

void DPM_FS_ISO9660::CreatePVD() {
    uint8_t root[kRootRecordBytes] = {};
    VolumeDescriptorFields f = DescriptorFields(plan.iso, ISOFormat::kIsoOnly, root);
    // The engine's own system identifier keeps a space at the end; a project's may fill the
    // field. The bridge form leaves it blank.
    const uint32_t systemChars =
        volumeNames.system.empty() ? kMaxIsoIdentifierChars : kIdentifierBytes;
    const DescriptorTexts texts{
        bUDFBridge ? std::string() : IsoText(SystemText(), systemChars, false),
        IsoText(volumeID, kMaxIsoIdentifierChars, true),
        IsoText(volumeNames.volumeSet, kLongIdentifierBytes, true),
        IsoText(volumeNames.publisher, kLongIdentifierBytes, false),
        IsoText(volumeNames.preparer, kLongIdentifierBytes, false),
    };
    texts.PointTo(f);
    WritePrimaryDescriptor(f, SectorInHeader(kFirstDescriptorSector));
}

void DPM_FS_ISO9660::CreateSVD() {
    uint8_t root[kRootRecordBytes] = {};
    VolumeDescriptorFields f = DescriptorFields(plan.joliet, ISOFormat::kJoliet, root);
    const JolietConverter converter;
    auto joliet = [&](const std::string& text, size_t bytes) {
        return JolietText(converter, text, bytes / 2);
    };
    const DescriptorTexts texts{
        bUDFBridge ? std::string() : joliet(SystemText(), kIdentifierBytes),
        joliet(volumeID, 2 * kMaxJolietIdentifierUnits),
        joliet(volumeNames.volumeSet, kLongIdentifierBytes),
        joliet(volumeNames.publisher, kLongIdentifierBytes),
        joliet(volumeNames.preparer, kLongIdentifierBytes),
    };
    texts.PointTo(f);
    WriteJolietDescriptor(f, SectorInHeader(kFirstDescriptorSector + 1));
}

void DPM_FS_ISO9660::CreateVDT() {
    WriteTerminator(SectorInHeader(plan.terminatorSector));
}
