/*
 * Checks a catalog B-tree held in memory and collects each disagreement as a line of text instead
 * of stopping the program. Control runs in three stages: the header node and node map are read,
 * the tree is walked from its root down to the leaves, then the leaf records are decoded and
 * matched against each other. A later stage runs only if the earlier ones found nothing, because
 * it relies on the counts, offsets and leaf list they leave behind. The stages share the set of
 * nodes reached, which is finally compared with the map and the free count. Decoded entries keep
 * pointers into the caller's buffer, so that buffer has to outlive the report.
 */
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"

#include <cstdio>
#include <set>
#include <string_view>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/HFS/HfsNames.h"
#include "Engine/Names/FastUnicodeCompare.h"

namespace macvolumetest {

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;

// The descriptor at the start of a node, plus its record offsets in rising order. Record i spans
// offsets[i] to offsets[i + 1], so a node with n records has n + 1 offsets. `kind` is signed
// because leaves are marked -1.
struct Node {
    uint32_t forward = 0;
    uint32_t backward = 0;
    int8_t kind = 0;
    uint8_t height = 0;
    std::vector<uint16_t> offsets;  // records, then the free space
};

// Holds the state of one check. Run() moves the report out, so an object serves for one run.
class Checker {
  public:
    Checker(const uint8_t* file, size_t bytes, uint32_t nodeSize, Flavor flavor)
        : file_(file), bytes_(bytes), size_(nodeSize), flavor_(flavor) {}

    // Even the header needs one whole node, so a shorter buffer is turned away before anything is
    // loaded from it.
    CatalogReport Run() {
        if (bytes_ < size_) {
            Fail("file shorter than a node");
            return std::move(report_);
        }
        Header();
        if (report_.problems.empty())
            Tree();
        if (report_.problems.empty())
            Catalog();
        // A member is not moved implicitly on return; without std::move the whole report would be
        // copied.
        return std::move(report_);
    }

  private:
    void Fail(std::string what) { report_.problems.push_back(std::move(what)); }
    std::string At(uint32_t node) { return " (node " + std::to_string(node) + ")"; }

    static std::string Describe(const CatalogKey& k) {
        std::string s = std::to_string(k.parent) + ":";
        for (char16_t u : k.name) {
            char buf[8];
            // Printable ASCII stays as it is, other units become hex. The longest form, such as
            // \xFFFF, takes six characters and a terminator, which fits in the 8 bytes.
            std::snprintf(buf, sizeof buf, u < 0x80 && u >= 0x20 ? "%c" : "\\x%X", unsigned(u));
            s += buf;
        }
        return s;
    }

    const uint8_t* NodeBytes(uint32_t n) const { return file_ + size_t(n) * size_; }

    // Decodes node `n` and marks it as used. Each node goes through here before its records are
    // touched, so the bounds tests below also cover the later loads of offsets. On false, `out`
    // may be partly filled.
    bool ReadNode(uint32_t n, Node* out) {
        // The node has to lie within the header's count and also within the buffer. Widening to
        // size_t keeps the product from wrapping at 32 bits.
        if (n >= totalNodes_ || (size_t(n) + 1) * size_ > bytes_) {
            Fail("node number out of range" + At(n));
            return false;
        }
        const uint8_t* d = NodeBytes(n);
        out->forward = LoadBE32(d);
        out->backward = LoadBE32(d + 4);
        out->kind = int8_t(d[8]);
        out->height = d[9];
        const uint16_t count = LoadBE16(d + 10);
        out->offsets.clear();
        uint16_t previous = 0;
        for (uint32_t i = 0; i <= count; ++i) {
            // Offsets are stored backwards from the end of the node. With 512-byte nodes and 3
            // records they sit at 510, 508, 506 and, for the free space, 504.
            const uint16_t o = LoadBE16(d + size_ - 2 * (i + 1));
            // Offsets must clear the 14-byte descriptor, rise strictly so that no record is empty,
            // and stay below the offset table. In the 512-byte node with 3 records the highest
            // value allowed is 512 - 2 * 4 = 504.
            if (o < 14 || o <= previous || o > size_ - 2 * (count + 1)) {
                Fail("bad record offsets" + At(n));
                return false;
            }
            out->offsets.push_back(previous = o);
        }
        used_.insert(n);
        return true;
    }

    void Header() {
        Node h;
        // The real node count is inside node 0, so a count of 1 lets ReadNode accept that node and
        // no other until the header has been read.
        totalNodes_ = 1;
        if (!ReadNode(0, &h))
            return;
        // The header record comes first in the node, right after the 14-byte descriptor.
        const uint8_t* r = NodeBytes(0) + 14;
        report_.depth = LoadBE16(r);
        report_.root = LoadBE32(r + 2);
        leafRecords_ = LoadBE32(r + 6);
        firstLeaf_ = LoadBE32(r + 10);
        lastLeaf_ = LoadBE32(r + 14);
        totalNodes_ = LoadBE32(r + 22);
        freeNodes_ = LoadBE32(r + 26);
        report_.attributes = LoadBE32(r + 38);
        // A header node is of kind 1 and has three records, hence four offsets. The node size it
        // states must be the one the caller passed in.
        if (h.kind != 1 || h.offsets.size() != 4 || LoadBE16(r + 18) != size_)
            Fail("header node malformed");
        // The product is taken in 64 bits, as two large 32-bit values could wrap and appear to
        // fit.
        if (uint64_t(totalNodes_) * size_ > bytes_ || freeNodes_ > totalNodes_)
            Fail("header node counts exceed the file");
        ReadMap(h);
    }

    // Joins the node map into one bit list: the header's third record first, then the single
    // record of each map node along the forward links. `bits_` is set only once the chain has
    // ended, so a broken chain leaves it empty.
    void ReadMap(const Node& header) {
        std::vector<bool> bits;
        auto take = [&](const uint8_t* map, size_t mapBytes) {
            // The highest bit of a byte stands for the lowest node number: node 10 is in byte 1,
            // shifted by 7 - 2 = 5, which is mask 0x20.
            for (size_t i = 0; i < mapBytes * 8; ++i)
                bits.push_back((map[i / 8] >> (7 - i % 8)) & 1);
        };
        take(NodeBytes(0) + header.offsets[2], header.offsets[3] - header.offsets[2]);
        for (uint32_t n = header.forward; n != 0 && report_.problems.empty();) {
            Node m;
            if (!ReadNode(n, &m) || m.kind != 2 || m.offsets.size() != 2) {
                Fail("map node malformed" + At(n));
                return;
            }
            mapNodes_.push_back(n);
            take(NodeBytes(n) + m.offsets[0], m.offsets[1] - m.offsets[0]);
            n = m.forward;
        }
        bits_ = bits;
    }

    // The parent sits at offset 2 in both flavors, after a length byte and a reserved byte in HFS
    // or a 16-bit length in HFS Plus. Names are cut at the format's limits of 31 bytes and 255
    // units, whatever length is stored.
    CatalogKey Key(const uint8_t* k) const {
        CatalogKey key;
        key.parent = LoadBE32(k + 2);
        if (flavor_ == Flavor::kHFS) {
            for (uint8_t i = 0; i < k[6] && i < 31; ++i)
                key.name.push_back(k[7 + i]);
        } else {
            const uint16_t units = LoadBE16(k + 6);
            for (uint16_t i = 0; i < units && i < 255; ++i)
                key.name.push_back(LoadBE16(k + 8 + 2 * i));
        }
        return key;
    }

    // The stored length leaves out its own field, which is added here. An HFS Plus key with a
    // 3-unit name stores 4 + 2 + 6 = 12 and takes up 14 bytes.
    size_t KeyBytes(const uint8_t* k) const {
        return flavor_ == Flavor::kHFS ? size_t(k[0]) + 1 : size_t(LoadBE16(k)) + 2;
    }

    // Orders by parent first, so the children of a folder are neighbours, then by name under the
    // rule of the flavor.
    int Compare(const CatalogKey& a, const CatalogKey& b) const {
        if (a.parent != b.parent)
            return a.parent < b.parent ? -1 : 1;
        if (flavor_ == Flavor::kHFSPlus)
            return FastUnicodeCompare(
                reinterpret_cast<const uint16_t*>(a.name.data()), uint32_t(a.name.size()),
                reinterpret_cast<const uint16_t*>(b.name.data()), uint32_t(b.name.size()));
        // HFS names hold one MacRoman byte per unit, so narrowing them for the byte comparison
        // loses nothing.
        std::string x(a.name.begin(), a.name.end()), y(b.name.begin(), b.name.end());
        const int c = hfs::CompareNames(x, y);
        return (c > 0) - (c < 0);
    }

    // Returns the first key of `n`; walks its subtree.
    CatalogKey Walk(uint32_t n, uint8_t height) {
        Node node;
        if (!ReadNode(n, &node))
            return {};
        // Heights count down to 1 at the leaves. The expected height comes from the parent, so a
        // subtree that is too short or too deep shows up at the first node that differs.
        const bool leaf = height == 1;
        if (node.height != height || node.kind != (leaf ? -1 : 0) || node.offsets.size() < 2) {
            Fail("node kind or height wrong" + At(n));
            return {};
        }
        // Children are visited left to right, so the leaves collect in key order. Tree() and
        // Catalog() both depend on that.
        if (leaf)
            leaves_.push_back({n, node});
        CatalogKey first;
        for (size_t i = 0; i + 1 < node.offsets.size() && report_.problems.empty(); ++i) {
            const uint8_t* rec = NodeBytes(n) + node.offsets[i];
            const CatalogKey key = Key(rec);
            if (i == 0)
                first = key;
            if (leaf)
                continue;
            const size_t keyBytes = KeyBytes(rec);
            // In an index node the data after the key is the number of the child node.
            const uint32_t child = LoadBE32(rec + keyBytes);
            const CatalogKey childFirst = Walk(child, uint8_t(height - 1));
            // A comparison that skips ignorable characters can call names of different length
            // equal, so the lengths are compared too.
            if (Compare(childFirst, key) != 0 || childFirst.name.size() != key.name.size())
                Fail("index key differs from its child's first key" + At(n));
        }
        return first;
    }

    void Tree() {
        // Node 0 is the header, so a root of 0 can only mean an empty tree, which must then have
        // no depth and no records.
        if (report_.root == 0) {
            if (report_.depth != 0 || leafRecords_ != 0)
                Fail("empty tree with a depth or records");
        } else {
            Walk(report_.root, uint8_t(report_.depth));
        }
        // The checks below need the complete list of leaves; after a walk that broke off they
        // would only report follow-on errors.
        if (!report_.problems.empty())
            return;
        for (size_t i = 0; i < leaves_.size(); ++i) {
            // The leaves form a doubly linked list in key order, with 0 at both ends.
            const uint32_t prev = i == 0 ? 0 : leaves_[i - 1].first;
            const uint32_t next = i + 1 == leaves_.size() ? 0 : leaves_[i + 1].first;
            if (leaves_[i].second.backward != prev || leaves_[i].second.forward != next)
                Fail("leaf sibling links wrong" + At(leaves_[i].first));
        }
        if (!leaves_.empty() &&
            (leaves_.front().first != firstLeaf_ || leaves_.back().first != lastLeaf_))
            Fail("first or last leaf wrong");
        report_.usedNodes = uint32_t(used_.size());
        // `used_` holds the header, the map nodes and every tree node reached, so it must equal
        // the nodes not counted as free. A node reached twice counts once.
        if (totalNodes_ - freeNodes_ != used_.size())
            Fail("free node count wrong");
        // The map may have spare bits past the last node; they are not looked at.
        for (size_t b = 0; b < bits_.size() && b < totalNodes_; ++b)
            if (bits_[b] != (used_.count(uint32_t(b)) != 0))
                Fail("map bit " + std::to_string(b) + " disagrees with the nodes in use");
        if (bits_.size() < totalNodes_)
            Fail("map shorter than the node count");
    }

    // Fills in the fields after the key. HFS keeps the type in one byte, HFS Plus in two, and the
    // ids lie at different offsets. Valence is set for folders alone, and threads keep an id of 0.
    void Record(const uint8_t* rec, CatalogEntry* e) const {
        const size_t keyBytes = KeyBytes(rec);
        const uint8_t* d = rec + keyBytes;
        if (flavor_ == Flavor::kHFS) {
            d += (keyBytes % 2);  // offsets are even, so an odd key is padded
            e->type = d[0];
            if (e->type == 1) {
                e->flags = LoadBE16(d + 2);
                e->valence = LoadBE16(d + 4);
                e->id = LoadBE32(d + 6);
            } else if (e->type == 2) {
                e->flags = d[2];
                e->id = LoadBE32(d + 20);
            }
        } else {
            e->type = LoadBE16(d);
            e->flags = LoadBE16(d + 2);
            if (e->type == 1 || e->type == 2)
                e->id = LoadBE32(d + 8);
            if (e->type == 1)
                e->valence = LoadBE32(d + 4);
        }
        e->data = d;
    }

    // Reads the parent and name a thread points to, which is the key of the item's own record. The
    // name limits are those of Key().
    CatalogKey ThreadTarget(const CatalogEntry& t) const {
        CatalogKey k;
        if (flavor_ == Flavor::kHFS) {
            k.parent = LoadBE32(t.data + 10);
            for (uint8_t i = 0; i < t.data[14] && i < 31; ++i)
                k.name.push_back(t.data[15 + i]);
        } else {
            k.parent = LoadBE32(t.data + 4);
            for (uint16_t i = 0; i < LoadBE16(t.data + 8) && i < 255; ++i)
                k.name.push_back(LoadBE16(t.data + 10 + 2 * i));
        }
        return k;
    }

    void Catalog() {
        for (const auto& [n, node] : leaves_)
            for (size_t i = 0; i + 1 < node.offsets.size(); ++i) {
                CatalogEntry e;
                const uint8_t* rec = NodeBytes(n) + node.offsets[i];
                e.key = Key(rec);
                Record(rec, &e);
                // Equal keys fail as well as falling ones, so a duplicate is caught here.
                if (!report_.records.empty() && Compare(report_.records.back().key, e.key) >= 0)
                    Fail("keys out of order or duplicated" + At(n) + ": " +
                         Describe(report_.records.back().key) + " / " + Describe(e.key) +
                         " types " + std::to_string(report_.records.back().type) + "," +
                         std::to_string(e.type) + " records " +
                         std::to_string(report_.records.size()));
                report_.records.push_back(e);
            }
        if (report_.records.size() != leafRecords_)
            Fail("leaf record count wrong");
        // Filled in one pass before any record is judged, since an item's thread or children can
        // come earlier or later in key order. The pointers in `threads` hold because `records` no
        // longer grows.
        std::map<uint32_t, uint32_t> children;
        std::map<uint32_t, const CatalogEntry*> threads;
        // A thread's key has an empty name and, as its parent, the id of the item it belongs to.
        // That is why `threads` can be searched by item id.
        for (const CatalogEntry& e : report_.records) {
            if (e.type == 1 || e.type == 2)
                ++children[e.key.parent];
            else if ((e.type == 3 || e.type == 4) && e.key.name.empty())
                threads[e.key.parent] = &e;
            else
                Fail("unknown record type " + std::to_string(e.type));
        }
        for (const CatalogEntry& e : report_.records) {
            if (e.type != 1 && e.type != 2)
                continue;
            const auto t = threads.find(e.id);
            // Thread types are the item types plus 2: folder 1 has thread 3, file 2 has thread 4.
            if (t == threads.end() || t->second->type != e.type + 2) {
                Fail("no thread for record " + std::to_string(e.id));
                continue;
            }
            const CatalogKey target = ThreadTarget(*t->second);
            if (target.parent != e.key.parent || target.name != e.key.name)
                Fail("thread of " + std::to_string(e.id) + " names another key");
            // For an empty folder the lookup adds a count of 0, which matches a valence of 0.
            if (e.type == 1 && e.valence != children[e.id])
                Fail("valence of folder " + std::to_string(e.id) + " wrong");
        }
        // Items and threads come in pairs, so threads are half of all records. With 5 items and 6
        // threads there are 11 records, and 11 / 2 = 5 differs from 6.
        if (threads.size() != report_.records.size() / 2)
            Fail("threads without records");
    }

    const uint8_t* file_;
    size_t bytes_;
    uint32_t size_;
    Flavor flavor_;
    CatalogReport report_;
    uint32_t totalNodes_ = 0;
    uint32_t freeNodes_ = 0;
    uint32_t leafRecords_ = 0;
    uint32_t firstLeaf_ = 0;
    uint32_t lastLeaf_ = 0;
    // One bit per node in node order, true when the map marks the node as in use.
    std::vector<bool> bits_;
    std::vector<uint32_t> mapNodes_;
    // Filled by each successful ReadNode, whichever stage asked for the node.
    std::set<uint32_t> used_;
    // Node number and decoded node of each leaf, in key order.
    std::vector<std::pair<uint32_t, Node>> leaves_;
};

}  // namespace

CatalogReport CheckCatalog(const uint8_t* file, size_t bytes, uint32_t nodeSize, Flavor flavor) {
    return Checker(file, bytes, nodeSize, flavor).Run();
}

// Names are matched unit by unit, not under the catalog's comparison, so case counts. Threads are
// passed over. The result points into `report` and is valid as long as its records are.
const CatalogEntry* FindRecord(const CatalogReport& report, uint32_t parent,
                               const std::u16string& name) {
    for (const CatalogEntry& e : report.records)
        if (e.key.parent == parent && e.key.name == name && (e.type == 1 || e.type == 2))
            return &e;
    return nullptr;
}

}  // namespace macvolumetest
