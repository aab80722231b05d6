/*
 * Builds UDF images from in-memory trees and reads them back as a plain map of paths. The Add
 * functions hang nodes on a tree, and Make runs the generator over it and keeps the streamed
 * bytes. ReadUdf then works from those bytes alone: anchor, volume descriptors, file set, root
 * entry, and from there Reader recurses through the folders. Sector numbers are absolute
 * throughout, so both sides must be given the same start sector.
 */
#include "tests/Engine/DPMs/UDF/UdfTestImage.h"

#include "Base/ByteOrder.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace udftest {
namespace {

using byteorder::LoadLE16;
using byteorder::LoadLE32;
using byteorder::LoadLE64;

struct Reader {
    const std::vector<uint8_t>& image;
    uint32_t start;
    uint32_t partition = 0;
    ReadVolume out;

    // Null for a sector outside the image, and callers test for it. With start 100 and a
    // two-sector image, 101 gives offset 2048 and 102 gives null.
    const uint8_t* At(uint32_t absolute) const {
        if (absolute < start || size_t{absolute - start + 1} * 2048 > image.size())
            return nullptr;
        return image.data() + size_t{absolute - start} * 2048;
    }
    const uint8_t* Block(uint32_t block) const { return At(partition + block); }

    // The first byte tells the width of the characters: 16 means two bytes each, high byte first,
    // and other values mean one. It counts in the length but is not part of the name. A one-byte
    // 0xE9 comes out as UTF-8 C3 A9.
    static std::string Name(const uint8_t* id, uint32_t length) {
        std::string name;
        if (length == 0)
            return name;
        const bool wide = id[0] == 16;
        for (uint32_t i = 1; i < length; i += wide ? 2 : 1) {
            const uint32_t u = wide ? (uint32_t{id[i]} << 8 | id[i + 1]) : id[i];
            if (u < 0x80) {
                name += static_cast<char>(u);
            } else if (u < 0x800) {
                name += static_cast<char>(0xC0 | (u >> 6));
                name += static_cast<char>(0x80 | (u & 0x3F));
            } else {
                name += static_cast<char>(0xE0 | (u >> 12));
                name += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                name += static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        return name;
    }

    // Records one item and, for a folder, those below it. An entry that fails a check is left out
    // of the map without an error, so tests notice it as a missing path. The depth limit ends the
    // recursion if folders refer back to each other.
    void Entry(uint32_t block, const std::string& path, int depth) {
        const uint8_t* fe = Block(block);
        if (!fe || LoadLE16(fe) != 261 || depth > 64)
            return;
        ReadItem item;
        item.entrySector = partition + block;
        item.folder = fe[27] == 4;
        item.length = LoadLE64(fe + 56);
        const uint32_t ea = LoadLE32(fe + 168);
        const uint32_t ad = LoadLE32(fe + 172);
        const uint16_t kind = LoadLE16(fe + 34) & 7;
        const uint8_t* ads = fe + 176 + ea;
        if (176 + ea + ad > 2048)
            return;
        std::vector<uint8_t> content;
        // Kind 3 keeps the data inside the entry itself, so the item has no extents.
        if (kind == 3) {
            content.assign(ads, ads + ad);
        } else {
            const uint32_t step = kind == 0 ? 8 : 16;
            for (uint32_t at = 0; at + step <= ad; at += step) {
                // The top two bits of the length field hold the extent's type, not its size.
                const uint32_t bytes = LoadLE32(ads + at) & 0x3FFFFFFF;
                const uint32_t where = LoadLE32(ads + at + 4);
                item.extents.push_back({partition + where, bytes});
                if (item.folder)
                    for (uint32_t s = 0; s * 2048 < bytes; ++s)
                        if (const uint8_t* d = Block(where + s))
                            content.insert(content.end(), d, d + 2048);
            }
            // Extents are loaded in whole sectors, so the tail behind the folder's real length is
            // cut off before parsing.
            if (item.folder && content.size() > item.length)
                content.resize(item.length);
        }
        // The root arrives with an empty path and is stored as "/". Its children still build on
        // the empty path, giving "/A" and not "//A".
        out.items[path.empty() ? "/" : path] = item;
        if (!item.folder)
            return;
        for (size_t at = 0; at + 38 <= content.size();) {
            const uint8_t* fid = content.data() + at;
            if (LoadLE16(fid) != 257)
                break;
            const uint8_t lfi = fid[19];
            const uint16_t liu = LoadLE16(fid + 36);
            // Records are padded to four bytes: a 5-byte name without extra data takes 43 bytes
            // and occupies 44.
            const size_t size = (38 + lfi + liu + 3) / 4 * 4;
            if (at + size > content.size())
                break;
            // Bit 0x08 marks the link to the parent folder; following it would lead back up the
            // tree.
            if (!(fid[18] & 0x08))
                Entry(LoadLE32(fid + 24), path + "/" + Name(fid + 38 + liu, lfi), depth + 1);
            at += size;
        }
    }
};

}  // namespace

void TreeDeleter::operator()(FS_Tree* t) const {
    termTree(t);
}

TreePtr MakeTree(const char* title) {
    TreePtr t(initTree(nullptr));
    SetTreetitle(t.get(), title);
    return t;
}

FS_Node* AddFolder(FS_Tree* tree, FS_Node* parent, const char* title) {
    FS_Node* n = new FS_Node(title, nullptr, false);
    n->SetFolder(true);
    tree->Add(n, parent);
    return n;
}

FS_Node* AddFile(FS_Tree* tree, FS_Node* parent, const std::string& path, const char* title) {
    FS_Node* n = initNode(path.c_str(), title, nullptr, false);
    tree->Add(n, parent);
    return n;
}

FS_Node* AddImported(FS_Tree* tree, FS_Node* parent, const char* title, uint64_t bytes,
                     uint32_t lba) {
    FS_Node* n = new FS_Node(title, nullptr, lba, 0);
    n->SetDataSize(bytes);
    tree->Add(n, parent);
    return n;
}

Image Make(FS_Tree* tree, uint16_t revision, uint32_t start) {
    Image img;
    img.gen = std::make_unique<DPM_UDF>(tree, start, 0, revision);
    uint16_t block = 0;
    img.total = img.gen->PrepareAll(&block, nullptr, nullptr);
    img.bytes.resize(size_t{img.total} * 2048);
    uint32_t got = 0;
    img.gen->NextBlocks(img.bytes.data(), static_cast<uint32_t>(img.bytes.size()), img.total, &got);
    // The bytes shrink to what was delivered while total keeps the planned count, so a short
    // delivery shows as a difference between them.
    img.bytes.resize(size_t{got} * 2048);
    return img;
}

ReadVolume ReadUdf(const std::vector<uint8_t>& image, uint32_t start) {
    Reader r{image, start, 0, {}};
    const uint8_t* anchor = r.At(start + 256);
    if (!anchor || LoadLE16(anchor) != 2)
        return {};
    const uint32_t vds = LoadLE32(anchor + 20);
    uint32_t fsd = 0;
    // The descriptors may come in any order, so the loop gathers both values before using them.
    // Tag 8 ends the sequence, 5 gives the partition's start and 6 the place of the file set,
    // counted from that start.
    for (uint32_t i = 0; i < 16; ++i) {
        const uint8_t* d = r.At(vds + i);
        if (!d || LoadLE16(d) == 8)
            break;
        if (LoadLE16(d) == 5)
            r.partition = LoadLE32(d + 188);
        if (LoadLE16(d) == 6)
            fsd = LoadLE32(d + 248 + 4);
    }
    const uint8_t* set = r.Block(fsd);
    if (!set || LoadLE16(set) != 256)
        return {};
    r.out.partitionStart = r.partition;
    r.Entry(LoadLE32(set + 400 + 4), "", 0);
    return r.out;
}

}  // namespace udftest
