/*
 * Builds discs for the session tests and reads back what they hold. Disc writes ISO 9660 and UDF
 * structures byte by byte into a growing image, whose bytes a test can hand to a MemorySource that
 * serves them as blocks and can fail on chosen ones. On the other side, Items flattens an imported
 * tree into a map from path to Item, and the isoinfo and 7z readers fill the same kind of map from
 * tool output, so an import can be compared with an independent reading.
 */
#include "tests/Engine/Sessions/SessionTestSupport.h"

#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

#include "Base/ByteOrder.h"
#include "Engine/FileTree/FS_Tree.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace sessiontest {

namespace {

using namespace byteorder;
constexpr size_t kBlock = 2048;

// isoinfo prints Joliet names in Latin-1 (it knows no UTF-8).
std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    // Bytes below 0x80 stay as they are; others become two. 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
    // 0x29 = 0xA9, the UTF-8 form of that letter.
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

bool MemorySource::Read(uint32_t lba, uint32_t count, uint8_t* out) {
    // Recorded before any check, so refused reads count too.
    largestRead = std::max<uint64_t>(largestRead, count);
    // One bad block fails the whole read, and out is left untouched.
    for (uint32_t i = 0; i < count; ++i)
        if (bad.count(lba + i))
            return false;
    // Widened to 64 bits first: block 2097152 already starts at byte 4294967296, which would wrap
    // to 0 in 32 bits.
    const uint64_t from = uint64_t{lba} * kBlock;
    const uint64_t bytes = uint64_t{count} * kBlock;
    if (from + bytes > bytes_.size())
        return false;
    std::memcpy(out, bytes_.data() + from, bytes);
    return true;
}

uint8_t* Disc::At(uint32_t block, size_t offset) {
    // Grows to the end of the block, whatever the offset: At(2) on an empty image makes it 6144
    // bytes. The offset itself is not counted, so it must stay inside the block. Growth may move
    // the bytes, so a pointer from an earlier call is good only until a later block is added.
    const size_t need = (size_t{block} + 1) * kBlock;
    if (bytes_.size() < need)
        bytes_.resize(need, '\0');
    return reinterpret_cast<uint8_t*>(bytes_.data()) + size_t{block} * kBlock + offset;
}

void Disc::VolumeDescriptor(uint32_t block, uint8_t type, uint32_t rootExtent, uint32_t rootBytes) {
    uint8_t* d = At(block);
    d[0] = type;
    std::memcpy(d + 1, "CD001", 5);
    d[6] = 1;
    std::memset(d + 40, ' ', 32);
    std::memcpy(d + 40, "SYNTHETIC", 9);
    std::memcpy(d + 813, "20040305123456", 14);
    // The root record is embedded at byte 156. Its 34 bytes are 33 fixed ones and a one-byte
    // identifier of value 0, which the zero fill already supplies.
    uint8_t* root = d + 156;
    root[0] = 34;
    StoreBoth32(root + 2, rootExtent);
    StoreBoth32(root + 10, rootBytes);
    root[25] = 2;
    root[32] = 1;
    // May move the image, so d and root must not be used after this call.
    uint8_t* end = At(block + 1);
    end[0] = 255;
    std::memcpy(end + 1, "CD001", 5);
}

size_t Disc::Record(uint32_t block, size_t at, uint32_t extent, uint32_t size, uint8_t flags,
                    std::string_view id, std::string_view tail, uint8_t length) {
    // A pad byte follows an identifier of even length to keep the record even: 7 characters give
    // 33 + 7 = 40, and 8 give 33 + 8 + 1 = 42. The tail comes after the pad.
    size_t natural = 33 + id.size() + (id.size() % 2 == 0 ? 1 : 0) + tail.size();
    uint8_t* r = At(block, at);
    // A given length changes only this byte and the returned offset. Identifier and tail stay
    // where the natural size puts them, so a record can claim to be shorter or longer than it is.
    r[0] = static_cast<uint8_t>(length ? length : natural);
    StoreBoth32(r + 2, extent);
    StoreBoth32(r + 10, size);
    const uint8_t date[7] = {104, 3, 5, 12, 34, 56, 0};
    std::memcpy(r + 18, date, 7);
    r[25] = flags;
    r[32] = static_cast<uint8_t>(id.size());
    std::memcpy(r + 33, id.data(), id.size());
    if (!tail.empty())
        std::memcpy(r + natural - tail.size(), tail.data(), tail.size());
    return at + r[0];
}

size_t Disc::DotRecords(uint32_t block, uint32_t self, uint32_t parent) {
    // The two names are the single bytes 0 and 1. The explicit length is needed, as a view built
    // from "\0" alone would be empty. Each record takes 34 bytes, so the result is 68.
    size_t at = Record(block, 0, self, kBlock, 2, std::string_view("\0", 1));
    return Record(block, at, parent, kBlock, 2, std::string_view("\1", 1));
}

uint32_t Disc::UdfVolume() {
    const char* sequence[] = {"BEA01", "NSR02", "TEA01"};
    for (uint32_t i = 0; i < 3; ++i)
        std::memcpy(At(16 + i, 1), sequence[i], 5);
    StoreLE16(At(256), 2);
    // The anchor gives the descriptor sequence as a length in bytes, 32768, and a start block, 32.
    StoreLE32(At(256, 16), 16 * kBlock);
    StoreLE32(At(256, 20), 32);
    StoreLE16(At(32), 5);
    StoreLE32(At(32, 188), kUdfPartition);
    StoreLE16(At(33), 6);
    // The file set is addressed relative to the partition, so 0 here means disc block 64.
    StoreLE32(At(33, 252), 0);
    uint8_t* fsd = At(kUdfPartition);
    StoreLE16(fsd, 256);
    StoreLE16(fsd + 16 + 2, 2004);  // recording date
    fsd[16 + 4] = 3;
    fsd[16 + 5] = 5;
    // A leading 8 marks one byte per character. With it the name takes 13 bytes, and that count
    // goes into the last byte of the 128-byte field.
    const char name[] = "\x08SyntheticUDF";
    std::memcpy(fsd + 112, name, sizeof name - 1);
    fsd[112 + 127] = sizeof name - 1;
    // Points to the root entry at partition block 1, which is not written here; the caller adds it
    // and its identifiers.
    StoreLE32(fsd + 404, 1);
    return kUdfPartition;
}

void Disc::UdfEntry(uint32_t block, bool directory, uint32_t adLength, uint32_t adBlock,
                    uint64_t info) {
    UdfFileEntry(block, {{adLength, adBlock}}, info);
    // The shared writer always marks the entry as a file (5), so the type is set after it.
    At(kUdfPartition + block)[27] = directory ? 4 : 5;
}

void Disc::UdfFileEntry(uint32_t block, const std::vector<std::pair<uint32_t, uint32_t>>& ads,
                        uint64_t info, bool inEntry) {
    uint8_t* fe = At(kUdfPartition + block);
    StoreLE16(fe, 261);
    fe[27] = 5;
    // The low bits tell how the data is found: 0 for short descriptors, 3 for data inside the
    // entry. In the second case the bytes at 176 are left for the caller to fill.
    StoreLE16(fe + 34, inEntry ? 3 : 0);
    StoreLE64(fe + 56, info);
    // Size of the area at 176. Two descriptors make 16 bytes, the second starting at 184.
    StoreLE32(fe + 172, static_cast<uint32_t>(inEntry ? info : 8 * ads.size()));
    for (size_t i = 0; i < ads.size(); ++i) {
        StoreLE32(fe + 176 + 8 * i, ads[i].first);
        StoreLE32(fe + 180 + 8 * i, ads[i].second);
    }
}

size_t Disc::UdfIdentifier(uint32_t block, size_t at, uint8_t characteristics,
                           std::string_view name, uint32_t icbBlock, uint16_t implUse) {
    uint8_t* f = At(kUdfPartition + block, at);
    StoreLE16(f, 257);
    f[18] = characteristics;
    // A name carries one extra byte for its character width, while an empty name takes no bytes at
    // all.
    const size_t nameBytes = name.empty() ? 0 : name.size() + 1;
    f[19] = static_cast<uint8_t>(nameBytes);
    StoreLE32(f + 20, kBlock);
    StoreLE32(f + 24, icbBlock);
    StoreLE16(f + 36, implUse);
    if (nameBytes) {
        f[38 + implUse] = 8;
        std::memcpy(f + 39 + implUse, name.data(), name.size());
    }
    // Rounded up to a multiple of 4: "docs" needs 38 + 5 = 43 bytes and advances by 44.
    return at + ((38 + implUse + nameBytes + 3) & ~size_t{3});
}

std::map<std::string, Item> Items(FS_Tree* tree) {
    std::map<std::string, Item> items;
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(FS_Node*, const std::string&)> walk = [&](FS_Node* node,
                                                                 const std::string& path) {
        for (const auto& [title, child] : node->GetChildren()) {
            const std::string p = path.empty() ? title : path + "/" + title;
            // Folder sizes are set to 0 to match the tool listings, which record none for folders.
            items[p] = Item{child->IsFolder(),           child->IsFolder() ? 0 : child->dataSize(),
                            child->GetISO9660LBN_Data(), child->IsFolder() ? 0 : child->rsrcSize(),
                            child->GetISO9660LBN_Rsrc(), child->HFS_fileType(),
                            child->HFS_creatorType(),    child->HFS_finderFlags()};
            walk(child, p);
        }
    };
    walk(tree->GetRootNode(), "");
    return items;
}

bool Genisoimage(const std::vector<std::string>& options, const std::filesystem::path& source,
                 const std::filesystem::path& image) {
    std::vector<std::string> argv{"genisoimage", "-quiet", "-o", image.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(source.string());
    return isotest::RunTool(argv).exitCode == 0;
}

std::map<std::string, Item> IsoinfoItems(const std::filesystem::path& image, bool joliet,
                                         uint32_t sessionStart) {
    std::vector<std::string> argv{"isoinfo", "-l", "-i", image.string()};
    if (joliet)
        argv.push_back("-J");
    if (sessionStart)
        argv.insert(argv.end(), {"-N", std::to_string(sessionStart)});
    const auto listing = isotest::RunTool(argv);
    static const std::regex dirLine(R"(^Directory listing of /(.*)$)");
    // The groups are the type letter, the size, the extent and the name. "[ 30 00]" gives extent
    // 30; the second number is dropped.
    static const std::regex entry(
        R"(^([d-])\S*\s+\d+\s+\d+\s+\d+\s+(\d+) \S+ \d+ \d+ \[\s*(\d+) \d+\]  (.*?) ?$)");
    std::map<std::string, Item> items;
    std::string dir;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, dirLine)) {
            // Keeps the closing slash, so "docs/" can be put straight before a name, and the root
            // gives an empty prefix.
            dir = m[1];
        } else if (std::regex_match(line, m, entry)) {
            std::string name = Latin1ToUtf8(m[4]);
            if (name == "." || name == "..")
                continue;
            if (name.ends_with(";1"))
                name.resize(name.size() - 2);
            // Folders get neither size nor extent, so an equal map from Items needs a data block
            // of 0 for them.
            const bool folder = m[1] == "d";
            items[dir + name] =
                folder ? Item{true}
                       : Item{false, std::stoull(m[2]), static_cast<uint32_t>(std::stoul(m[3]))};
        }
    }
    return items;
}

std::map<std::string, Item> SevenZipUdfItems(const std::filesystem::path& image) {
    const auto listing = isotest::RunTool({"7z", "l", "-slt", "-tUdf", image.string()});
    std::map<std::string, Item> items;
    std::string path;
    Item item;
    // An entry is stored when an empty line ends it; the added ones make sure the last entry is
    // closed too.
    std::istringstream lines(listing.output + "\n\n");
    bool inEntries = false;
    for (std::string line; std::getline(lines, line);) {
        // The archive's own properties come before this rule and include a Path line, which must
        // not become an item.
        if (line.starts_with("----------")) {
            inEntries = true;
        } else if (!inEntries) {
            continue;
        } else if (line.starts_with("Path = ")) {
            path = line.substr(7);
            item = Item{};
        } else if (line.starts_with("Size = ") && line.size() > 7) {
            item.size = std::stoull(line.substr(7));
        } else if (line.starts_with("Folder = ")) {
            item.folder = line.substr(9) == "+";
        } else if (line.empty() && !path.empty()) {
            if (item.folder)
                item.size = 0;
            items[path] = item;
            // Cleared so that further empty lines do not store the entry again.
            path.clear();
        }
    }
    return items;
}

}  // namespace sessiontest
