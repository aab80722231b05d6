/*
 * Finds the UDF file system of one session and walks it into a tree of nodes that keep their
 * files' place on the disc. FindFileSet goes from the anchor block to the volume descriptor
 * sequence and on to the file set descriptor, which holds the root directory's block. From there
 * EntryWalk recurses: Walk reads an entry, File records a file's first block and length, and
 * Identifiers passes a directory's names to Identifier, which adds a child and calls Walk for it.
 * The first error ends the walk, and the unfinished tree is dropped.
 */
#include "Engine/Sessions/UdfSessionReader.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/SessionText.h"

namespace engine::sessions {

namespace {

using byteorder::LoadLE16;
using byteorder::LoadLE32;
using byteorder::LoadLE64;

constexpr uint32_t kAnchorBlock = 256;
constexpr uint32_t kRecognitionFrom = 16;
constexpr uint32_t kSequenceBlocks = 16;
constexpr uint16_t kTagAnchor = 2;
constexpr uint16_t kTagPartition = 5;
constexpr uint16_t kTagLogicalVolume = 6;
constexpr uint16_t kTagFileSet = 256;
constexpr uint16_t kTagIdentifier = 257;
constexpr uint16_t kTagFileEntry = 261;
constexpr uint8_t kFileTypeDirectory = 4;
// Allocation type 3 keeps the data in the entry itself; 0, 1 and 2 are short, long and extended
// descriptors.
constexpr uint8_t kInEntry = 3;
constexpr uint8_t kCharDirectory = 0x02;
constexpr uint8_t kCharDeleted = 0x04;
constexpr uint8_t kCharParent = 0x08;
constexpr size_t kEntryFixed = 176;
constexpr size_t kIdentifierFixed = 38;
constexpr size_t kNameOutBytes = 256;
constexpr uint32_t kExtentLengthMask = 0x3FFFFFFF;  // the top two bits give the extent type
constexpr uint32_t kExtentTypeShift = 30;
constexpr uint32_t kNextDescriptors = 3;

uint16_t Tag(const uint8_t* block) {
    return LoadLE16(block);
}

bool HasRecognition(BlockSource& source, uint32_t start) {
    Bytes area(size_t{kSequenceBlocks} * kBlockBytes);
    if (!source.Read(start + kRecognitionFrom, kSequenceBlocks, area.data()))
        return false;
    // A block matches when a structure type of 0 is followed by the identifier that opens the
    // extended area; its position among the sixteen does not matter.
    for (size_t at = 0; at < area.size(); at += kBlockBytes)
        if (area[at] == 0 && std::memcmp(&area[at + 1], "BEA01", 5) == 0)
            return true;
    return false;
}

// The first partition start and file set block of the main volume descriptor sequence.
bool ReadSequence(BlockSource& source, uint32_t location, uint32_t* partitionStart,
                  uint32_t* fileSetBlock) {
    Bytes area(size_t{kSequenceBlocks} * kBlockBytes);
    if (!source.Read(location, kSequenceBlocks, area.data()))
        return false;
    // The first descriptor of each kind wins and later ones are passed over. Both must turn up,
    // since the file set block is relative to the partition start.
    bool partition = false, volume = false;
    for (size_t at = 0; at < area.size(); at += kBlockBytes) {
        const uint8_t* d = &area[at];
        if (!partition && Tag(d) == kTagPartition) {
            *partitionStart = LoadLE32(d + 188);
            partition = true;
        } else if (!volume && Tag(d) == kTagLogicalVolume) {
            *fileSetBlock = LoadLE32(d + 252);
            volume = true;
        }
    }
    return partition && volume;
}

// One entry's allocation: where its first descriptor points, or the bytes inside it.
struct Entry {
    uint8_t fileType = 0;
    uint8_t adType = 0;
    uint64_t informationLength = 0;
    // These pointers lead into the block given to ParseEntry, so that block must outlive the
    // Entry.
    const uint8_t* modified = nullptr;
    const uint8_t* accessed = nullptr;
    const uint8_t* ads = nullptr;  // allocation descriptors, or data inside the entry
    uint32_t adBytes = 0;
};

bool ParseEntry(const Bytes& block, Entry* e) {
    if (block.size() < kEntryFixed || Tag(block.data()) != kTagFileEntry)
        return false;
    const uint8_t* p = block.data();
    e->fileType = p[27];
    e->adType = LoadLE16(p + 34) & 7;
    e->informationLength = LoadLE64(p + 56);
    e->accessed = p + 72;
    e->modified = p + 84;
    // Extended attributes of variable length sit between the fixed part and the descriptors. The
    // sums are 64-bit because two 32-bit lengths could wrap and slip past the size test below.
    const uint64_t from = kEntryFixed + uint64_t{LoadLE32(p + 168)};
    const uint64_t bytes = LoadLE32(p + 172);
    if (from + bytes > block.size())
        return false;
    e->ads = p + from;
    e->adBytes = static_cast<uint32_t>(bytes);
    return true;
}

// Eight bytes, a length and a position, are the least that callers read from e.ads.
bool HasDescriptor(const Entry& e) {
    return e.adType < kInEntry && e.adBytes >= 8;
}

// A file's bytes over its short or long allocation descriptors. Extents that follow each
// other on the disc make one run that the next session can point at; a file in pieces
// elsewhere cannot be kept by its first block alone.
bool ContiguousLength(const Entry& e, uint64_t* length) {
    const size_t step = e.adType == 0 ? 8 : 16;
    uint64_t total = 0, next = 0;
    for (size_t at = 0; at + 8 <= e.adBytes; at += step) {
        const uint32_t word = LoadLE32(e.ads + at);
        // The rest of the file is described in another block: its extents are not known here.
        if (word >> kExtentTypeShift == kNextDescriptors)
            return false;
        const uint32_t bytes = word & kExtentLengthMask;
        const uint32_t position = LoadLE32(e.ads + at + 4);
        if (bytes == 0)
            break;
        if (at > 0 && position != next)
            return false;
        total += bytes;
        // A partly filled last block still takes a whole one: with 2048-byte blocks, 5000 bytes at
        // position 100 occupy 3, so the next extent must start at 103.
        next = uint64_t{position} + (bytes + kBlockBytes - 1) / kBlockBytes;
        if (e.adType == 2)  // extended descriptors: the first one only
            break;
    }
    *length = total;
    return true;
}

class EntryWalk {
  public:
    EntryWalk(BlockSource& source, CS_UC_Handle* converter, uint32_t partitionStart)
        : source_(source), converter_(converter), partitionStart_(partitionStart) {}

    // Reads the entry `icbBytes` long at partition block `block` into `node`.
    int16_t Walk(uint32_t block, uint64_t icbBytes, FS_Node* node, int depth);

  private:
    int16_t File(const Entry& e, FS_Node* node);
    int16_t Identifiers(const Entry& e, FS_Node* node, int depth);
    int16_t Identifier(const uint8_t* fid, size_t bytes, FS_Node* node, int depth);

    BlockSource& source_;
    CS_UC_Handle* converter_;
    uint32_t partitionStart_;
    // Shared by the whole recursion, so it is told of each directory that Walk opens, with its
    // block and depth.
    WalkGuard guard_;
};

int16_t EntryWalk::Walk(uint32_t block, uint64_t icbBytes, FS_Node* node, int depth) {
    // Added in 64 bits: a sum beyond 32 bits counts as unreadable instead of wrapping to another
    // block.
    const uint64_t at = uint64_t{partitionStart_} + block;
    const auto bytes =
        at <= UINT32_MAX ? ReadArea(source_, static_cast<uint32_t>(at), icbBytes) : std::nullopt;
    Entry e;
    if (!bytes || !ParseEntry(*bytes, &e)) {
        // An item without its size and place would be dropped from the next session.
        DiagLine("previous session: the UDF entry of \"%s\" cannot be read", node->GetTitle());
        return engine_error::kDirectoryUnreadable;
    }
    // Any type but directory is handled as a file, and files bypass the guard.
    if (e.fileType != kFileTypeDirectory)
        return File(e, node);
    // The guard has to be asked before Identifiers recurses, or a directory that contains itself
    // would be followed without end.
    if (int16_t rc = guard_.Enter(static_cast<uint32_t>(at), depth, "a UDF directory"); rc != 0)
        return rc;
    return Identifiers(e, node, depth);
}

int16_t EntryWalk::File(const Entry& e, FS_Node* node) {
    uint64_t length = 0;
    if (HasDescriptor(e)) {
        if (!ContiguousLength(e, &length)) {
            DiagLine("previous session: the extents of \"%s\" are not contiguous",
                     node->GetTitle());
            return engine_error::kNoUsableDescriptor;
        }
        // Descriptors count blocks from the partition start, while the node gets the sum:
        // partition 257 and position 40 give block 297.
        node->SetISO9660LBN_Data(partitionStart_ + LoadLE32(e.ads + 4));
    } else if (e.informationLength > 0) {
        // Data inside the entry has no block of its own for the next session to point at.
        DiagLine("previous session: the data of \"%s\" lie inside its UDF entry", node->GetTitle());
        return engine_error::kNoUsableDescriptor;
    }
    // An empty file is no directory: several names may share its entry.
    node->SetModifiedDate(UdfTimestamp(e.modified));
    // A file entry of tag 261 has no creation time, so the access time stands in for it.
    node->SetCreationDate(UdfTimestamp(e.accessed));
    node->SetDataSize(length);
    return engine_error::kNone;
}

int16_t EntryWalk::Identifiers(const Entry& e, FS_Node* node, int depth) {
    // Owns the identifiers when they lie in an extent of their own; ids then points here,
    // otherwise into the entry that Walk still holds.
    Bytes area;
    const uint8_t* ids = e.ads;
    uint64_t bytes = e.adBytes;
    if (HasDescriptor(e)) {
        bytes = LoadLE32(e.ads) & kExtentLengthMask;
        if (bytes == 0)
            return engine_error::kNone;
        const uint64_t at = uint64_t{partitionStart_} + LoadLE32(e.ads + 4);
        auto read =
            at <= UINT32_MAX ? ReadArea(source_, static_cast<uint32_t>(at), bytes) : std::nullopt;
        if (!read) {
            DiagLine("previous session: the identifiers of \"%s\" (%llu bytes) cannot be read",
                     node->GetTitle(), static_cast<unsigned long long>(bytes));
            return engine_error::kDirectoryUnreadable;
        }
        area = std::move(*read);
        ids = area.data();
    }
    // The extent may be longer than the directory; bytes past informationLength are not
    // identifiers.
    const uint64_t limit = std::min(e.informationLength, bytes);
    for (uint64_t at = 0; at + kIdentifierFixed <= limit;) {
        const uint8_t* fid = ids + at;
        if (Tag(fid) != kTagIdentifier)
            break;
        // Fixed part, implementation use and name. The sum is checked against the limit before
        // Identifier reads the name from the tail of the record.
        const uint64_t size = kIdentifierFixed + uint64_t{LoadLE16(fid + 36)} + fid[19];
        if (at + size > limit) {
            DiagLine("previous session: a UDF identifier of \"%s\" runs past its directory",
                     node->GetTitle());
            return engine_error::kNoUsableDescriptor;
        }
        if (int16_t rc = Identifier(fid, static_cast<size_t>(size), node, depth); rc != 0)
            return rc;
        // Records are padded to four bytes: with a 9-byte name and no implementation use, 47
        // becomes 48.
        at += (size + 3) & ~uint64_t{3};
    }
    return engine_error::kNone;
}

int16_t EntryWalk::Identifier(const uint8_t* fid, size_t size, FS_Node* node, int depth) {
    const uint8_t characteristics = fid[18];
    const uint8_t nameBytes = fid[19];
    // A deleted name keeps no file: its entry may be gone or reused.
    if (characteristics & (kCharParent | kCharDeleted))
        return engine_error::kNone;
    const bool directory = characteristics & kCharDirectory;
    if (!directory && nameBytes == 0)
        return engine_error::kNone;
    // The name fills the last nameBytes of the record, so counting back from its end skips the
    // implementation use.
    const std::string name =
        FromDString(converter_, fid + size - nameBytes, nameBytes, kNameOutBytes);
    int16_t rc = engine_error::kNone;
    FS_Node* child = directory ? AddFolder(node, name, &rc) : AddFile(node, name, &rc);
    // With rc still 0 the item is left out and its siblings go on.
    if (!child)
        return rc;
    return Walk(LoadLE32(fid + 24), LoadLE32(fid + 20) & kExtentLengthMask, child, depth + 1);
}

}  // namespace

std::optional<FileSet> FindFileSet(BlockSource& source, uint32_t start) {
    Bytes block(kBlockBytes);
    // An anchor that cannot be read counts as none.
    if (!source.Read(start + kAnchorBlock, 1, block.data()) || Tag(block.data()) != kTagAnchor)
        return std::nullopt;
    // Taken out now because the same buffer later receives the file set descriptor.
    const uint32_t sequence = LoadLE32(block.data() + 20);
    if (!HasRecognition(source, start))
        return std::nullopt;
    FileSet set;
    uint32_t fileSetBlock = 0;
    if (!ReadSequence(source, sequence, &set.partitionStart, &fileSetBlock))
        return std::nullopt;
    const uint64_t at = uint64_t{set.partitionStart} + fileSetBlock;
    if (at > UINT32_MAX || !source.Read(static_cast<uint32_t>(at), 1, block.data()) ||
        Tag(block.data()) != kTagFileSet)
        return std::nullopt;
    set.descriptor = std::move(block);
    return set;
}

int16_t ImportUdfSession(BlockSource& source, uint32_t start, TreePtr* tree) {
    // Cleared first so that each early return, with or without an error, leaves the caller no
    // tree.
    tree->reset();
    Converter converter = MakeUtf8Converter();
    if (!converter)
        return engine_error::kDirectoryUnreadable;
    const auto set = FindFileSet(source, start);
    if (!set)
        return engine_error::kNone;
    TreePtr made = NewImportTree();
    EntryWalk walk(source, converter.get(), set->partitionStart);
    // The root directory's position, again relative to the partition; its entry is read as one
    // block.
    const uint32_t rootBlock = LoadLE32(set->descriptor.data() + 404);
    if (int16_t rc = walk.Walk(rootBlock, kBlockBytes, made->GetRootNode(), 0); rc != 0)
        return rc;
    *tree = std::move(made);
    return engine_error::kNone;
}

}  // namespace engine::sessions
