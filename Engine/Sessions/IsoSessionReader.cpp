/*
 * Rebuilds a folder tree from the directory records of an ISO 9660 session. The volume descriptors
 * come first; a Joliet one is preferred, and its root record names the directory where the walk
 * starts. Walk steps through the records of one directory and Take turns them into nodes, going
 * back into Walk for a folder before the next sibling is read. One WalkGuard spans the whole
 * recursion, while the Previous state belongs to a single directory. A failing walk ends the
 * import, and the caller receives a tree only on success.
 */
#include "Engine/Sessions/IsoSessionReader.h"

#include <cstring>
#include <string>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/SessionText.h"

namespace engine::sessions {

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;

constexpr uint32_t kDescriptorsFrom = 16;
constexpr uint32_t kMaxDescriptors = 20;
constexpr size_t kRootRecord = 156;
constexpr size_t kRecordFixed = 33;
constexpr size_t kAppleBytes = 14;
constexpr size_t kNameOutBytes = 256;
constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint8_t kFlagAssociated = 0x04;
constexpr uint8_t kFlagMultiExtent = 0x80;

bool IsDescriptor(const uint8_t* block) {
    return std::memcmp(block + 1, "CD001", 5) == 0;
}

struct Descriptors {
    Bytes primary, supplementary;
};

Descriptors ReadDescriptors(BlockSource& source, uint32_t firstBlock) {
    Descriptors d;
    Bytes block(kBlockBytes);
    for (uint32_t i = 0; i < kMaxDescriptors; ++i) {
        // The run ends at the first block that is not a type 1 or 2 descriptor, normally the set
        // terminator of type 255. A later descriptor of the same type replaces the earlier one.
        if (!source.Read(firstBlock + kDescriptorsFrom + i, 1, block.data()) ||
            !IsDescriptor(block.data()) || (block[0] != 1 && block[0] != 2))
            break;
        (block[0] == 1 ? d.primary : d.supplementary) = block;
    }
    return d;
}

// One directory record, checked against the sector it lies in.
struct Record {
    uint8_t length = 0;
    uint32_t extent = 0;
    uint32_t size = 0;
    const uint8_t* date = nullptr;
    uint8_t flags = 0;
    const uint8_t* id = nullptr;
    uint8_t idLength = 0;
    const uint8_t* apple = nullptr;  // the "AA" tail, version 2, when present
};

// The pointers left in `r` point into `dir`, so they are good only as long as that buffer lives.
bool ParseRecord(const uint8_t* dir, size_t at, size_t dirBytes, Record* r) {
    const uint8_t* p = dir + at;
    r->length = p[0];
    // A record may not cross a sector boundary: one of 34 bytes at byte 2030 would end at 2064 and
    // is refused.
    if (r->length < kRecordFixed || at % kBlockBytes + r->length > kBlockBytes ||
        at + r->length > dirBytes)
        return false;
    r->idLength = p[32];
    if (kRecordFixed + r->idLength > r->length)
        return false;
    // Numbers are stored in both byte orders, low byte first; these offsets pick the big-endian
    // halves.
    r->extent = LoadBE32(p + 6);
    r->size = LoadBE32(p + 14);
    r->date = p + 18;
    r->flags = p[25];
    r->id = p + kRecordFixed;
    r->apple = nullptr;
    // The tail is sought from the record's end. The length test keeps it clear of the name: an
    // 8-byte name needs a record of at least 33 + 8 + 14 = 55 bytes.
    if (r->length >= kRecordFixed + r->idLength + kAppleBytes) {
        const uint8_t* tail = p + r->length - kAppleBytes;
        if (tail[0] == 'A' && tail[1] == 'A' && tail[2] == kAppleBytes && tail[3] == 2)
            r->apple = tail;
    }
    return true;
}

// What the record before left, for forks and extents of one file that come as several.
struct Previous {
    FS_Node* file = nullptr;
    std::string name;
    bool multiExtent = false;
    bool associated = false;
    // The block after the last extent taken, where a continuing extent has to start.
    uint64_t nextExtent = 0;
};

class DirectoryWalk {
  public:
    DirectoryWalk(BlockSource& source, CS_UC_Handle* converter, uint32_t endBlock)
        : source_(source), converter_(converter), endBlock_(endBlock) {}

    int16_t Walk(uint32_t extent, uint32_t length, FS_Node* parent, int depth);

  private:
    std::string Name(const Record& r) const;
    int16_t Take(const Record& r, FS_Node* parent, int depth, Previous* prev);
    int16_t TakeFile(const Record& r, const std::string& name, FS_Node* parent, Previous* prev);

    BlockSource& source_;
    CS_UC_Handle* converter_;
    uint32_t endBlock_;  // the first block past the session
    WalkGuard guard_;
};

// A NUL or '/' cannot stand in a title: each becomes a visible '_' (a Joliet name is read
// unit by unit, big-endian).
Bytes WithVisibleSeparators(const uint8_t* id, size_t length, bool joliet) {
    Bytes bytes(id, id + length);
    const size_t step = joliet ? 2 : 1;
    for (size_t i = 0; i + step <= bytes.size(); i += step) {
        uint8_t& low = bytes[i + step - 1];
        // In a Joliet name only a unit with a zero high byte can match: 00 2F is a slash, but 01
        // 2F is a letter and must survive.
        if ((!joliet || bytes[i] == 0) && (low == 0 || low == '/'))
            low = '_';
    }
    return bytes;
}

std::string DirectoryWalk::Name(const Record& r) const {
    const Bytes id = WithVisibleSeparators(r.id, r.idLength, converter_ != nullptr);
    std::string name = converter_ ? FromUcs2BE(converter_, id.data(), id.size() / 2u, kNameOutBytes)
                                  : std::string(id.begin(), id.end());
    // "README.TXT;1" becomes "README.TXT"; other version numbers stay in the title.
    if (name.ends_with(";1"))
        name.resize(name.size() - 2);
    return name;
}

int16_t DirectoryWalk::Walk(uint32_t extent, uint32_t length, FS_Node* parent, int depth) {
    if (parent == nullptr || extent < kDescriptorsFrom || length == 0)
        return engine_error::kBadArgument;
    if (length > kMaxAreaBytes) {
        DiagLine("previous session: directory at block %u claims %u bytes", extent, length);
        return engine_error::kDirectoryUnreadable;
    }
    // Asked before the read, so a directory that loops or lies too deep costs no transfer.
    if (int16_t rc = guard_.Enter(extent, depth, "a directory"); rc != 0)
        return rc;
    const auto dir = ReadArea(source_, extent, length);
    if (!dir)
        return engine_error::kDirectoryUnreadable;
    const uint8_t* bytes = dir->data();

    Record r;
    // The first record has to be the directory itself, whose name is a 0 byte. The second, its
    // parent, is parsed only to be stepped over.
    if (!ParseRecord(bytes, 0, length, &r) || r.idLength == 0 || r.id[0] != 0)
        return engine_error::kNoUsableDescriptor;
    size_t at = r.length;
    if (!ParseRecord(bytes, at, length, &r))
        return engine_error::kNoUsableDescriptor;
    at += r.length;

    Previous prev;
    while (at < length) {
        // A zero length byte marks the unused rest of a sector, as records do not cross sectors.
        // The walk then goes on at the next multiple of 2048, from byte 2010 to 2048 for instance.
        if (bytes[at] == 0) {
            at = (at / kBlockBytes + 1) * kBlockBytes;
            continue;
        }
        if (!ParseRecord(bytes, at, length, &r)) {
            DiagLine("previous session: bad record at byte %zu of the directory at block %u", at,
                     extent);
            return engine_error::kNoUsableDescriptor;
        }
        if (int16_t rc = Take(r, parent, depth, &prev); rc != 0)
            return rc;
        at += r.length;
    }
    return engine_error::kNone;
}

int16_t DirectoryWalk::Take(const Record& r, FS_Node* parent, int depth, Previous* prev) {
    const std::string name = Name(r);
    FS_Node* node = nullptr;
    int16_t rc = engine_error::kNone;
    // A folder ends a run of forks or extents, so `prev` is cleared and a later file record starts
    // a new node.
    if (r.flags & kFlagDirectory) {
        *prev = {};
        node = AddFolder(parent, name, &rc);
        if (node)
            rc = Walk(r.extent, r.size, node, depth + 1);
    } else {
        rc = TakeFile(r, name, parent, prev);
        node = prev->file;
    }
    if (node && r.apple) {
        node->Set_HFS_fileType(LoadBE32(r.apple + 4));
        node->Set_HFS_creatorType(LoadBE32(r.apple + 8));
        // Low byte first, as the generator writes it.
        node->Set_HFS_finderFlags(byteorder::LoadLE16(r.apple + 12));
    }
    return rc;
}

int16_t DirectoryWalk::TakeFile(const Record& r, const std::string& name, FS_Node* parent,
                                Previous* prev) {
    const bool associated = r.flags & kFlagAssociated;
    // Summed in 64 bits, so that an extent near the top of the block range cannot wrap around. A
    // file of 5000 bytes at block 100 takes 3 blocks and passes when `endBlock` is at least 103.
    if (uint64_t{r.extent} + (uint64_t{r.size} + kBlockBytes - 1) / kBlockBytes > endBlock_) {
        DiagLine("previous session: \"%s\" lies past the end of the session", name.c_str());
        return engine_error::kNoUsableDescriptor;
    }
    // The same name as in the record before means the same file, its other fork or a further
    // extent. Adding a second child would clash with the first one's title.
    FS_Node* node = prev->file && prev->name == name ? prev->file : nullptr;
    const bool continued = node && prev->multiExtent && prev->associated == associated;
    // Only the first extent's block is stored in the node, so the others must follow it without a
    // gap.
    if (continued && r.extent != prev->nextExtent) {
        DiagLine("previous session: the extents of \"%s\" are not contiguous", name.c_str());
        return engine_error::kNoUsableDescriptor;
    }
    int16_t rc = engine_error::kNone;
    if (!node && !(node = AddFile(parent, name, &rc)))
        return rc;
    // A continued fork adds to its size so far: extents of 4096 and 1000 bytes make 5096. A fork
    // met for the first time starts from 0.
    const uint64_t before = continued ? (associated ? node->rsrcSize() : node->dataSize()) : 0;
    if (associated) {
        node->SetRsrcSize(before + r.size);
        if (!continued)
            node->SetISO9660LBN_Rsrc(r.extent);
    } else {
        node->SetDataSize(before + r.size);
        if (!continued)
            node->SetISO9660LBN_Data(r.extent);
    }
    const std::tm date = RecordDate(r.date);
    node->SetModifiedDate(date);
    node->SetCreationDate(date);
    *prev = {node, name, (r.flags & kFlagMultiExtent) != 0, associated,
             uint64_t{r.extent} + (uint64_t{r.size} + kBlockBytes - 1) / kBlockBytes};
    return engine_error::kNone;
}

}  // namespace

int16_t ImportIsoSession(BlockSource& source, uint32_t firstBlock, TreePtr* tree) {
    // Without a known end, only extents running beyond the 32-bit block range are refused.
    return ImportIsoSession(source, firstBlock, UINT32_MAX, tree);
}

int16_t ImportIsoSession(BlockSource& source, uint32_t firstBlock, uint32_t endBlock,
                         TreePtr* tree) {
    tree->reset();
    const Descriptors d = ReadDescriptors(source, firstBlock);
    const bool joliet = !d.supplementary.empty();
    if (!joliet && d.primary.empty())
        return engine_error::kNoUsableDescriptor;
    Converter converter;
    // The walk takes a null converter to mean plain ISO names, so going on without one would read
    // Joliet names byte by byte.
    if (joliet && !(converter = MakeUtf8Converter()))
        return engine_error::kDirectoryUnreadable;
    const Bytes& descriptor = joliet ? d.supplementary : d.primary;

    TreePtr made = NewImportTree();
    const uint8_t* root = descriptor.data() + kRootRecord;
    DirectoryWalk walk(source, converter.get(), endBlock);
    if (int16_t rc = walk.Walk(LoadBE32(root + 6), LoadBE32(root + 14), made->GetRootNode(), 0);
        rc != 0)
        return rc;
    if (joliet)
        made->GetRootNode()->CollectAndSetFolderSize(made->GetBlockSize());
    *tree = std::move(made);
    return engine_error::kNone;
}

}  // namespace engine::sessions
