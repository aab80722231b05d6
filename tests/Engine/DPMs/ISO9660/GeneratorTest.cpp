// DPM_FS_ISO9660 on trees built in memory: the sector plan, descriptor and record bytes, the
// Video CD and bridge forms, and the refusals.

#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/support/PinnedDate.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadLE16;
using byteorder::LoadLE32;
using Format = DPM_FS_ISO9660::ISOFormat;

struct Record {
    uint32_t extent;
    uint32_t length;
    uint8_t flags;
    std::string id;
    std::string systemUse;
    // Points into the generator's header area, unlike id and systemUse, which are copies. It is
    // valid only as long as the Image the record was read from.
    const uint8_t* bytes;
};

// Trees come from initTree and have to go back through termTree, so a plain delete by unique_ptr
// would not do.
struct TreeDeleter {
    void operator()(FS_Tree* t) const { termTree(t); }
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

// Returns a tree with a root and no items. Callers declare it before the generator that uses it,
// so the generator is destroyed first.
TreePtr MakeTree(const char* title = "Disc") {
    TreePtr t(initTree(nullptr));
    SetTreetitle(t.get(), title);
    return t;
}

// A file of an earlier session: no source, its data stay at `lba`.
FS_Node* ImportedFile(FS_Node* parent, const char* title, uint64_t bytes, uint32_t lba = 5000) {
    // The size is set separately because the constructor takes only the title, the parent and the
    // position. No file is opened, so sizes of 4 GiB can be tested without data.
    auto* n = new FS_Node(title, parent, lba, 0);
    n->SetDataSize(bytes);
    return n;
}

// Returns the new node so that calls can be nested to build a chain, as Folder(Folder(root, "A"),
// "B") does.
FS_Node* Folder(FS_Node* parent, const char* title) {
    return new FS_Node(title, parent, false);
}

// A prepared generator and readers of its header area.
class Image {
  public:
    // The tree is borrowed, not owned, and must outlive the image. Settings such as SetVCD or
    // SetVolumeNames are made on gen between construction and Prepare.
    Image(FS_Tree* tree, Format format, uint32_t start = 0, bool apple = false, bool xa = false)
        : gen(std::make_unique<DPM_FS_ISO9660>(tree, format, start, apple, true, xa)) {}

    // A result of 0 means that the generator refused. Otherwise it is the number of sectors
    // counted from the session start, also kept in total for later checks.
    uint32_t Prepare() {
        uint16_t block = 0;
        total = gen->PrepareAll(&block, nullptr, nullptr);
        return total;
    }
    // The header area begins with sector 16, so sector 20 lies at byte (20 - 16) * 2048 = 8192. s
    // is relative to the session start and must be at least 16; a smaller number would wrap
    // around.
    const uint8_t* Sector(uint32_t s) const {
        return gen->GetISO9660AllHeaders() + size_t{s - 16} * 2048;
    }
    std::string Text(uint32_t s, size_t offset, size_t n) const {
        return std::string(reinterpret_cast<const char*>(Sector(s)) + offset, n);
    }
    // The records of the directory at `sector` (one-sector directories).
    std::vector<Record> Directory(uint32_t sector) const {
        // The first byte of a record is its length and a zero length ends the list. Records do not
        // cross a sector border, so a longer directory can be read by calling this for each of its
        // sectors.
        std::vector<Record> out;
        const uint8_t* d = Sector(sector);
        for (size_t at = 0; at < 2048 && d[at] != 0; at += d[at]) {
            const uint8_t* r = d + at;
            // The system use field follows 33 fixed bytes, the identifier and, after an identifier
            // of even length, one pad byte. "OLD.TXT;1" has 9 bytes and gives 42; "READ_ME1.TXT;1"
            // has 14 and gives 48.
            const size_t fixed = 33 + r[32] + ((r[32] & 1) ? 0 : 1);
            // Numbers are stored in both byte orders, low byte first; this reads the little-endian
            // halves at offsets 2 and 10.
            out.push_back({LoadLE32(r + 2), LoadLE32(r + 10), r[25],
                           std::string(reinterpret_cast<const char*>(r + 33), r[32]),
                           std::string(reinterpret_cast<const char*>(r) + fixed, r[0] - fixed), r});
        }
        return out;
    }

    std::unique_ptr<DPM_FS_ISO9660> gen;
    uint32_t total = 0;
};

// Sector numbers here are absolute in a session that starts at 0. typeL is the little-endian path
// table, and the big-endian one is expected in the sector after it.
struct PlanCase {
    const char* what;
    Format format;
    uint32_t total;
    uint32_t terminator;
    uint32_t typeL;
    uint32_t root;
    uint32_t jolietRoot;  // 0 without Joliet
};

class RootOnly : public testing::TestWithParam<PlanCase> {};

TEST_P(RootOnly, SectorPlan) {
    const PlanCase& c = GetParam();
    auto tree = MakeTree();
    Image img(tree.get(), c.format);
    ASSERT_EQ(img.Prepare(), c.total);
    // With no files there are no data sectors, so the header area makes up the whole image after
    // the first 16 sectors. For 21 sectors that is 5 * 2048 bytes.
    EXPECT_EQ(img.gen->GetISO9660HeaderSize(), (c.total - 16) * 2048);
    EXPECT_EQ(img.Sector(16)[0], 1);
    EXPECT_EQ(img.Sector(c.terminator)[0], 255);
    EXPECT_NE(img.Text(c.terminator + 1, 1, 5), "CD001");  // the descriptor run ends here
    // A path table entry has 8 fixed bytes and a name; the root's one-byte name is padded to two,
    // which gives 10.
    EXPECT_EQ(LoadLE32(img.Sector(16) + 132), 10u);        // path table bytes
    EXPECT_EQ(LoadLE32(img.Sector(16) + 140), c.typeL);
    EXPECT_EQ(LoadBE32(img.Sector(16) + 148), c.typeL + 1);
    EXPECT_EQ(LoadLE32(img.Sector(c.typeL) + 2), c.root);
    EXPECT_EQ(LoadBE32(img.Sector(c.typeL + 1) + 2), c.root);
    const auto root = img.Directory(c.root);
    ASSERT_EQ(root.size(), 2u);
    // The first two records of a directory stand for itself and its parent. The root is its own
    // parent, so both point to the same sector.
    EXPECT_EQ(root[0].extent, c.root);
    EXPECT_EQ(root[1].extent, c.root);
    EXPECT_EQ(LoadLE32(img.Sector(16) + 156 + 2), c.root);
    if (c.jolietRoot) {
        EXPECT_EQ(img.Sector(17)[0], 2);
        // The second tree repeats the order of the first: little-endian table, big-endian table,
        // root directory. It starts right after the primary root.
        EXPECT_EQ(LoadLE32(img.Sector(17) + 140), c.root + 1);
        EXPECT_EQ(LoadLE32(img.Sector(c.root + 1) + 2), c.jolietRoot);
        EXPECT_EQ(LoadLE32(img.Sector(17) + 156 + 2), c.jolietRoot);
    }
}

// The plain plan is descriptor 16, terminator 17, path tables 18 and 19, root 20, total 21. Joliet
// inserts a descriptor at 17, which moves the rest up by one, and adds sectors 22 to 24 for its
// own tables and root.
INSTANTIATE_TEST_SUITE_P(Table, RootOnly,
                         testing::Values(PlanCase{"plain", Format::kIsoOnly, 21, 17, 18, 20, 0},
                                         PlanCase{"joliet", Format::kJoliet, 25, 18, 19, 21, 24}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(Generator, BridgeFormLeavesSectors19To256ToTheUdfPart) {
    auto tree = MakeTree();
    DPM_FS_ISO9660 gen(tree.get(), Format::kJolietBridge, 0, false, true, false);
    FS_FileLocTable udfTable;
    // The order of calls matters in this form: the location table is made from the tree, Hybrid is
    // set, and the headers are generated so that their size is known. Only then are the table and
    // the data offset handed over for PrepareAll.
    ASSERT_EQ(tree->GenerateFileLocTable(2048, &udfTable, false), 0);
    gen.Hybrid(true);
    ASSERT_EQ(gen.GenerateStuffsForHeaders(), 0);
    // Sectors 16 to 264 are 249 sectors. The gap reserved for the other file system is part of
    // this count.
    EXPECT_EQ(gen.GetISO9660HeaderSize(), 249u * 2048);
    gen.SetFileLocTable(&udfTable);
    // The offset is given in bytes. The tree has no files, so the data area is empty and the total
    // ends exactly at sector 300.
    gen.SetDataAreaOffset(300 * 2048);
    uint16_t block = 0;
    EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 300u);
    const uint8_t* h = gen.GetISO9660AllHeaders();
    auto sector = [&](uint32_t s) { return h + size_t{s - 16} * 2048; };
    EXPECT_EQ(sector(17)[0], 2);
    EXPECT_EQ(sector(18)[0], 255);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector(16)) + 8, 32), std::string(32, ' '));
    // The primary tables and root take 257 to 259, the Joliet ones 260 to 262. The tables lie
    // behind the gap, although both descriptors stay at 16 and 17.
    EXPECT_EQ(LoadLE32(sector(16) + 140), 257u);
    EXPECT_EQ(LoadBE32(sector(16) + 148), 258u);
    EXPECT_EQ(LoadLE32(sector(257) + 2), 259u);
    EXPECT_EQ(LoadLE32(sector(17) + 140), 260u);
    EXPECT_EQ(LoadBE32(sector(17) + 148), 261u);
    EXPECT_EQ(LoadLE32(sector(260) + 2), 262u);
    // These two sectors belong to the header area but hold no directory or table, so they have to
    // be zero.
    for (uint32_t s : {263u, 264u})
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector(s)), 2048),
                  std::string(2048, '\0'));
}

TEST(Generator, SessionStartIsAddedToEverySectorNumberWrittenButNotToImportedItems) {
    auto tree = MakeTree();
    ImportedFile(GetRootTreeNode(tree.get()), "old.txt", 100, 5000);
    Image img(tree.get(), Format::kIsoOnly, 1000);
    ASSERT_EQ(img.Prepare(), 21u);  // sectors relative to the session start
    const uint8_t* pvd = img.Sector(16);
    // The volume size counts from the start of the disc, so it is 1000 + 21. It is stored at
    // offset 80 low byte first and again at 84 high byte first, and both copies need the session
    // start.
    EXPECT_EQ(LoadLE32(pvd + 80), 1021u);
    EXPECT_EQ(LoadBE32(pvd + 84), 1021u);
    EXPECT_EQ(LoadLE32(pvd + 140), 1018u);
    EXPECT_EQ(LoadBE32(pvd + 148), 1019u);
    EXPECT_EQ(LoadLE32(pvd + 156 + 2), 1020u);
    EXPECT_EQ(LoadLE32(img.Sector(18) + 2), 1020u);
    EXPECT_EQ(LoadBE32(img.Sector(19) + 2), 1020u);
    const auto root = img.Directory(20);  // the header keeps its own positions
    // Two records for the folder itself and its parent, then the imported file. Its 5000 is
    // already a disc position, and adding 1000 would point to the wrong data.
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0].extent, 1020u);
    EXPECT_EQ(root[1].extent, 1020u);
    EXPECT_EQ(root[2].id, "OLD.TXT;1");
    EXPECT_EQ(root[2].extent, 5000u);
}

TEST(Generator, SessionStartIsAddedInBothTreesOfAJolietImage) {
    auto tree = MakeTree();
    ImportedFile(GetRootTreeNode(tree.get()), "old.txt", 100, 5000);
    Image img(tree.get(), Format::kJoliet, 1000);
    ASSERT_EQ(img.Prepare(), 25u);
    // Positions relative to the session start, as Sector and Directory expect them. The loop adds
    // 1000 to get the numbers that must be written in the image.
    struct {
        uint32_t descriptor, typeL, typeM, root;
    } trees[] = {{16, 19, 20, 21}, {17, 22, 23, 24}};
    for (const auto& t : trees) {
        const uint8_t* vd = img.Sector(t.descriptor);
        const uint32_t root = 1000 + t.root;
        // Both descriptors give the size of the whole image, 1000 + 25, not of their own tree.
        EXPECT_EQ(LoadBE32(vd + 84), 1025u) << t.descriptor;
        EXPECT_EQ(LoadLE32(vd + 140), 1000 + t.typeL);
        EXPECT_EQ(LoadBE32(vd + 148), 1000 + t.typeM);
        EXPECT_EQ(LoadLE32(vd + 156 + 2), root);
        EXPECT_EQ(LoadLE32(img.Sector(t.typeL) + 2), root);
        EXPECT_EQ(LoadBE32(img.Sector(t.typeM) + 2), root);
        const auto records = img.Directory(t.root);  // positions in the header stay relative
        ASSERT_EQ(records.size(), 3u) << t.descriptor;
        EXPECT_EQ(records[0].extent, root);
        EXPECT_EQ(records[1].extent, root);
        EXPECT_EQ(records[2].extent, 5000u);  // imported: as stored
    }
}

// Changes the time zone of the whole process while the object lives. It has to be created before
// the code that reads the local time, and tests that depend on it cannot share a process with
// threads that use the zone.
class TimeZone {
  public:
    explicit TimeZone(const char* tz) {
        if (const char* old = std::getenv("TZ"))
            saved_ = old;
        // The old value was copied into a string first, because the pointer from getenv may no
        // longer be valid after setenv. tzset then makes the C library take up the new zone.
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        // An empty string stands for a variable that was not set, so it is removed again instead
        // of being left empty.
        if (saved_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", saved_.c_str(), 1);
        tzset();
    }

  private:
    std::string saved_;
};

TEST(Generator, PrimaryDescriptorTextsAndDateOffsets) {
    struct {
        const char* tz;
        // The offset is a signed count of quarter hours. Five hours behind Greenwich is -20, which
        // as a byte is 256 - 20 = 236, or 0xEC.
        uint8_t offset;
    } zones[] = {{"UTC", 0}, {"EST5", 0xEC}};
    const std::string title40 = "A Volume Title Of Exactly Forty Chars 40";
    ASSERT_EQ(title40.size(), 40u);
    for (const auto& z : zones) {
        TimeZone zone(z.tz);
        auto tree = MakeTree(title40.c_str());
        Image img(tree.get(), Format::kIsoOnly, 0, false, true);
        ASSERT_EQ(img.Prepare(), 21u);
        EXPECT_EQ(img.Text(16, 8, 32), "APPLE COMPUTER, INC., TYPE:0001 ");
        // Forty characters meet a field of 32. The first 31 are kept with spaces as underscores,
        // and the last byte is a plain space, not the underscore that the title's 32nd character
        // would give.
        EXPECT_EQ(img.Text(16, 40, 32), "A_VOLUME_TITLE_OF_EXACTLY_FORTY ");
        // The byte right after the title field; a title written past its 32 bytes would show up
        // here.
        EXPECT_EQ(img.Sector(16)[72], 0);
        // A volume date takes 17 bytes, of which the last is the offset. The creation date starts
        // at 813 and the modification date at 830.
        EXPECT_EQ(img.Sector(16)[813 + 16], z.offset) << z.tz;
        EXPECT_EQ(img.Sector(16)[830 + 16], z.offset) << z.tz;
        EXPECT_EQ(img.Text(16, 1024, 8), "CD-XA001");
        // The root record in the descriptor has no CD-XA field; the directory's own has.
        EXPECT_EQ(img.Sector(16)[156], 34);
        // 48 is the 34 bytes of a record with a one-byte name plus 14 bytes for the CD-XA field.
        EXPECT_EQ(img.Directory(20)[0].bytes[0], 48);
        EXPECT_EQ(img.Directory(20)[0].bytes[24], z.offset);  // folder date: now, here
    }
}

// The volume's dates and the folders' records come from one reading of the date, even from a
// source that moves a second at every reading.
TEST(Generator, OneDateThroughoutTheImage) {
    // With the zone fixed to UTC, the expected date can be compared as it stands, whatever zone
    // the machine uses.
    TimeZone zone("UTC");
    auto tree = MakeTree();
    engine::SetDateSource ticking(testsupport::kPinnedDate, 1);
    engine::ScopedDateSource scope(ticking);
    Image img(tree.get(), Format::kIsoOnly, 0, false, true);
    ASSERT_EQ(img.Prepare(), 21u);
    EXPECT_EQ(img.Text(16, 813, 14), "20240517123456");
    EXPECT_EQ(img.Text(16, 830, 14), "20240517123456");
    // A directory record stores the year as a count from 1900, so 2024 becomes 124, and the month
    // from 1. The last byte is the offset in quarter hours.
    const uint8_t kRecordDate[] = {124, 5, 17, 12, 34, 56, 0};
    EXPECT_EQ(std::memcmp(img.Sector(16) + 156 + 18, kRecordDate, 7), 0);
    EXPECT_EQ(std::memcmp(img.Directory(20)[0].bytes + 18, kRecordDate, 7), 0);
}

// Big-endian UCS-2 of `units`, padded with UCS-2 spaces to `bytes`.
std::string Ucs2Field(std::u16string_view units, size_t bytes) {
    // Builds expected values only and does not cut: units longer than the field give a longer
    // string, which then fails the comparison.
    std::string out;
    for (char16_t u : units) {
        out.push_back(static_cast<char>(u >> 8));
        out.push_back(static_cast<char>(u & 0xFF));
    }
    // The space is two bytes, a zero and then a blank. The length is given because the literal
    // starts with a null character, which would otherwise end it at once.
    while (out.size() < bytes)
        out.append(std::string("\0 ", 2));
    return out;
}

// A prepared root-only image of `format` with `names` in its descriptors.
struct NamedImage {
    NamedImage(Format format, const iso9660::VolumeNames& names)
        : tree(MakeTree("Disc")), img(tree.get(), format) {
        // Names have to be set before Prepare, which writes the descriptors. Its result is not
        // checked here, so each test first asserts that total is not zero.
        img.gen->SetVolumeNames(names);
        img.Prepare();
    }
    // Members are built in the order they are declared, so tree has to stay before img, which
    // takes a pointer to it. Destruction runs the other way and releases the generator first.
    TreePtr tree;
    Image img;
};

// resize also shortens, so text longer than bytes would be cut. The callers pass texts that fit.
std::string Padded(std::string text, size_t bytes) {
    text.resize(bytes, ' ');
    return text;
}

// The descriptor names: d-characters for the volume set, a-characters for the others, letters
// upper-cased, cut at the field (32 bytes for the system, 128 for the others), spaces after.
TEST(Generator, VolumeNamesFillTheirPrimaryDescriptorFields) {
    // The system field keeps the first 32 of these 36 characters, 26 letters and then 012345.
    const std::string longSystem = "abcdefghijklmnopqrstuvwxyz0123456789";  // 36
    const std::string longName(300, 'n');
    const struct {
        const char* what;
        iso9660::VolumeNames names;
        // Replacement works on single bytes, so the two-byte e-acute and the tab turn "Caf" into
        // "CAF___1". A space becomes an underscore in the volume set but stays in the other three.
        // An empty system name falls back to the built-in text, while the other empty names leave
        // their fields blank.
        std::string volumeSet, system, publisher, preparer;  // as written, before the spaces
    } cases[] = {
        {"plain",
         {"My Set 1", "linux box", "Quill & Co. (2026)", "me@host"},
         "MY_SET_1",
         "LINUX BOX",
         "QUILL & CO. (2026)",
         "ME_HOST"},
        {"over-long", {longName, longSystem, longName, longName}, std::string(128, 'N'),
         "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", std::string(128, 'N'), std::string(128, 'N')},
        {"non-ASCII and controls",
         {"Caf\xC3\xA9\t1", "sys\x01\x7F", "\xE6\x96\x87 pub", "line\nbreak"},
         "CAF___1",
         "SYS__",
         "___ PUB",
         "LINE_BREAK"},
        {"only the publisher", {"", "", "Publisher", ""}, "",
         "APPLE COMPUTER, INC., TYPE:0001", "PUBLISHER", ""},
    };
    for (const auto& c : cases) {
        const NamedImage named(Format::kIsoOnly, c.names);
        const Image& img = named.img;
        ASSERT_GT(img.total, 0u) << c.what;
        EXPECT_EQ(img.Text(16, 8, 32), Padded(c.system, 32)) << c.what;
        EXPECT_EQ(img.Text(16, 40, 32), Padded("DISC", 32)) << c.what;
        // The 128-byte fields follow each other at 190, 318 and 446, so a name that ran over its
        // end would damage the next one and fail that check.
        EXPECT_EQ(img.Text(16, 190, 128), Padded(c.volumeSet, 128)) << c.what;
        EXPECT_EQ(img.Text(16, 318, 128), Padded(c.publisher, 128)) << c.what;
        EXPECT_EQ(img.Text(16, 446, 128), Padded(c.preparer, 128)) << c.what;
        // Nothing spills into the application and file identifiers or the dates.
        EXPECT_EQ(img.Text(16, 574, 239), std::string(239, ' ')) << c.what;
        EXPECT_EQ(img.Sector(16)[72], 0) << c.what;
    }
}

template <typename Text>
Text Repeated(const Text& text, int times) {
    // Text has to be named in the call, since a string literal would otherwise be taken as an
    // array. It serves both the UTF-8 input and the UTF-16 expectation.
    Text out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// The Joliet fields hold 16 and 64 units; a cut never leaves half of a surrogate pair.
TEST(Generator, VolumeNamesFillTheirJolietDescriptorFields) {
    // The single x shifts the pairs to odd positions. After it, 31 pairs fill 63 of the 64 units;
    // one more would need 65, so the last unit becomes a space instead of half a pair.
    const std::string pairs = "x" + Repeated<std::string>("\xF0\x9F\x98\x80", 40);  // U+1F600
    const struct {
        const char* what;
        iso9660::VolumeNames names;
        // Unlike in the primary descriptor, case, spaces and accented letters are kept, and just
        // the tab becomes an underscore. The system name is cut after 16 units, which is exactly
        // "a system name of".
        std::u16string volumeSet, system, publisher, preparer;
    } cases[] = {
        {"plain",
         {"Caf\xC3\xA9 Set", "linux box", "Quill & Co.", "me@host"},
         u"Caf\u00e9 Set",
         u"linux box",
         u"Quill & Co.",
         u"me@host"},
        {"over-long and controls",
         {std::string(100, 'v'), "a system name of more than sixteen", pairs, "tab\there"},
         std::u16string(64, u'v'),
         u"a system name of",
         u"x" + Repeated<std::u16string>(u"\U0001F600", 31),
         u"tab_here"},
    };
    for (const auto& c : cases) {
        const NamedImage named(Format::kJoliet, c.names);
        const Image& img = named.img;
        ASSERT_GT(img.total, 0u) << c.what;
        EXPECT_EQ(img.Text(17, 8, 32), Ucs2Field(c.system, 32)) << c.what;
        EXPECT_EQ(img.Text(17, 40, 32), Ucs2Field(u"Disc", 32)) << c.what;
        EXPECT_EQ(img.Text(17, 190, 128), Ucs2Field(c.volumeSet, 128)) << c.what;
        EXPECT_EQ(img.Text(17, 318, 128), Ucs2Field(c.publisher, 128)) << c.what;
        EXPECT_EQ(img.Text(17, 446, 128), Ucs2Field(c.preparer, 128)) << c.what;
        EXPECT_EQ(img.Text(17, 574, 128), Ucs2Field(u"", 128)) << c.what;
        // The escape sequence that marks the descriptor as Joliet starts here with a percent sign;
        // the names must not overwrite it.
        EXPECT_EQ(img.Sector(17)[88], 0x25) << c.what;
    }
}

TEST(Generator, VolumeNamesLeaveFixedSystemIdentifiersAlone) {
    const iso9660::VolumeNames names{"Set", "System", "Publisher", "Preparer"};
    auto tree = MakeTree("VIDEOCD");
    Image vcd(tree.get(), Format::kIsoOnly);
    vcd.gen->SetVolumeNames(names);
    // The Video CD form is switched on after the names were set, and it still decides the system
    // identifier and leaves the volume set, publisher and preparer blank. Those three fields are
    // the 384 bytes from 190.
    vcd.gen->SetVCD(true);
    ASSERT_GT(vcd.Prepare(), 0u);
    EXPECT_EQ(vcd.Text(16, 8, 32), Padded("CD-RTOS CD-BRIDGE", 32));
    EXPECT_EQ(vcd.Text(16, 190, 384), std::string(384, ' '));

    DPM_FS_ISO9660 bridge(tree.get(), Format::kJolietBridge, 0, false, true, false);
    bridge.SetVolumeNames(names);
    FS_FileLocTable udfTable;
    ASSERT_EQ(tree->GenerateFileLocTable(2048, &udfTable, false), 0);
    bridge.Hybrid(true);
    ASSERT_EQ(bridge.GenerateStuffsForHeaders(), 0);
    bridge.SetFileLocTable(&udfTable);
    bridge.SetDataAreaOffset(300 * 2048);
    uint16_t block = 0;
    ASSERT_GT(bridge.PrepareAll(&block, nullptr, nullptr), 0u);
    // The bridge form drops just the given system name. The publisher is still written, and in the
    // Joliet descriptor, 2048 bytes further on, the system field holds two-byte spaces.
    const auto* h = reinterpret_cast<const char*>(bridge.GetISO9660AllHeaders());
    EXPECT_EQ(std::string(h + 8, 32), std::string(32, ' '));
    EXPECT_EQ(std::string(h + 318, 128), Padded("PUBLISHER", 128));
    EXPECT_EQ(std::string(h + 2048 + 8, 32), Ucs2Field(u"", 32));
}

// Names left empty write what a generator without names writes, dates aside.
TEST(Generator, EmptyVolumeNamesChangeNoByte) {
    auto tree = MakeTree("Disc");
    // Both images use the same tree and settings, including the Apple and CD-XA fields, so the
    // call to SetVolumeNames is the only difference.
    Image without(tree.get(), Format::kJoliet, 0, true, true);
    Image with(tree.get(), Format::kJoliet, 0, true, true);
    with.gen->SetVolumeNames({});
    ASSERT_GT(without.Prepare(), 0u);
    ASSERT_EQ(with.Prepare(), without.total);
    for (uint32_t s : {16u, 17u}) {
        std::string a = without.Text(s, 0, 2048), b = with.Text(s, 0, 2048);
        // The two images may be prepared in different seconds, so dates are blanked before the
        // comparison: 7 bytes in the root record and four volume dates of 17 bytes, 68 in all.
        for (std::string* d : {&a, &b}) {
            d->replace(156 + 18, 7, 7, '\0');  // the root record's date
            d->replace(813, 68, 68, '\0');     // the volume dates
        }
        EXPECT_EQ(a, b) << s;
    }
}

TEST(Generator, FileRecordsCarryTheirOwnDatesOffset) {
    TimeZone zone("EST5");
    auto tree = MakeTree();
    FS_Node* f = ImportedFile(GetRootTreeNode(tree.get()), "a.txt", 10);
    // std::tm counts years from 1900 and months from 0, so this is 1 June 2020. The record counts
    // months from 1 and must show 6.
    std::tm date{};
    date.tm_year = 120;
    date.tm_mon = 5;
    date.tm_mday = 1;
    // One hour is 4 quarter hours. The process runs in a zone whose offset is -20, so a 4 in the
    // record can come only from the file's own date.
    date.tm_gmtoff = 3600;  // made where the clock was an hour ahead of Greenwich
    f->SetCreationDate(date);
    Image img(tree.get(), Format::kIsoOnly);
    ASSERT_EQ(img.Prepare(), 21u);
    const Record r = img.Directory(20).at(2);
    EXPECT_EQ(std::vector<uint8_t>(r.bytes + 18, r.bytes + 25),
              (std::vector<uint8_t>{120, 6, 1, 0, 0, 0, 4}));
}

TEST(Generator, AppleFieldCarriesTypeCreatorAndFinderFlagsLowByteFirst) {
    auto tree = MakeTree();
    FS_Node* f = ImportedFile(GetRootTreeNode(tree.get()), "doc.txt", 10, 5000);
    // The resource fork has its own size and position, which lets the test tell the two records of
    // the file apart: 300 bytes at 4000 and 10 bytes at 5000.
    f->SetRsrcSize(300);
    f->SetISO9660LBN_Rsrc(4000);
    f->Set_HFS_fileType(0x54455854);
    f->Set_HFS_creatorType(0x74747874);
    f->Set_HFS_finderFlags(0x4000);
    Folder(GetRootTreeNode(tree.get()), "sub");
    Image img(tree.get(), Format::kIsoOnly, 0, true, true);
    ASSERT_EQ(img.Prepare(), 22u);
    const auto root = img.Directory(20);
    // Two records for the root, two for the file with its two forks, and one for the folder. The
    // folder's own directory is the extra sector that makes the total 22.
    ASSERT_EQ(root.size(), 5u);
    // Fourteen bytes: the signature, the field's length 0x0E, a type byte, file type, creator and
    // the flags 0x4000 as 00 40. The length is passed because of the null inside.
    const std::string aa("AA\x0E\x02TEXTttxt\x00\x40", 14);
    // Associated record first (flags 5 for a visible file), then the data record.
    EXPECT_EQ(root[2].id, "DOC.TXT;1");
    // 5 is the associated-file bit 4 together with the hidden bit 1, which keeps the extra record
    // out of ordinary listings.
    EXPECT_EQ(root[2].flags, 5);
    EXPECT_EQ(root[2].extent, 4000u);
    EXPECT_EQ(root[2].length, 300u);
    EXPECT_EQ(root[3].id, "DOC.TXT;1");
    EXPECT_EQ(root[3].flags, 0);
    EXPECT_EQ(root[3].extent, 5000u);
    for (const Record& r : {root[2], root[3]}) {
        // The CD-XA field of 14 bytes comes first and the Apple field of 14 bytes after it, so
        // both records of the file carry 28.
        ASSERT_EQ(r.systemUse.size(), 28u);
        EXPECT_EQ(LoadBE16(reinterpret_cast<const uint8_t*>(r.systemUse.data()) + 4), 0x0911);
        EXPECT_EQ(r.systemUse.substr(14), aa);
    }
    // Folders carry the CD-XA field only.
    EXPECT_EQ(root[4].id, "SUB");
    EXPECT_EQ(root[4].systemUse.size(), 14u);
    // A folder has the same attributes as a file with 0x8000 added, the bit that marks a
    // directory.
    EXPECT_EQ(LoadBE16(reinterpret_cast<const uint8_t*>(root[4].systemUse.data()) + 4), 0x8911);
}

TEST(Generator, VideoCDFormWritesNoJolietAndKeepsImportedForm2Items) {
    auto tree = MakeTree("VIDEOCD");
    FS_Node* mpeg = Folder(GetRootTreeNode(tree.get()), "MPEGAV");
    mpeg->SetISO9660ImportItem(true);
    // Form 2 sectors hold 2324 bytes of data each instead of 2048, so this is a track of 100
    // sectors.
    FS_Node* track = ImportedFile(mpeg, "AVSEQ01.DAT", 2324 * 100, 1000);
    track->SetForm2File(true);
    Image img(tree.get(), Format::kJoliet, 0, true, true);
    // Joliet and the Apple extensions were both asked for in the constructor. This setting has to
    // override them and must come before Prepare.
    img.gen->SetVCD(true);
    const uint32_t total = img.Prepare();
    EXPECT_EQ(total, 16 + img.gen->GetISO9660HeaderSize() / 2048);  // no data blocks
    EXPECT_EQ(img.Sector(17)[0], 255);                              // no Joliet descriptor
    EXPECT_EQ(img.Text(16, 8, 32), "CD-RTOS CD-BRIDGE" + std::string(15, ' '));
    // The root is found through the descriptor, so the test does not depend on where this form
    // places its directories.
    const auto root = img.Directory(LoadLE32(img.Sector(16) + 156 + 2));
    ASSERT_EQ(root.size(), 3u);
    const auto dir = img.Directory(root[2].extent);
    ASSERT_EQ(dir.size(), 3u);
    EXPECT_EQ(dir[2].id, "AVSEQ01.DAT;1");
    EXPECT_EQ(dir[2].extent, 1000u);
    ASSERT_EQ(dir[2].systemUse.size(), 14u);  // Apple extensions are off in this form
    // The ordinary file attributes 0x0911 with 0x1000 added, the bit for Form 2 data.
    EXPECT_EQ(LoadBE16(reinterpret_cast<const uint8_t*>(dir[2].systemUse.data()) + 4), 0x1911);
}

TEST(Generator, DirectoriesKeepTheFolderOrderWhilePathTablesSortByIsoName) {
    // Title order: "a-c" before "ab"; ISO name order: "AB" before "A_C".
    auto tree = MakeTree();
    Folder(GetRootTreeNode(tree.get()), "a-c");
    Folder(GetRootTreeNode(tree.get()), "ab");
    Image img(tree.get(), Format::kIsoOnly);
    // The root directory is at 20 and the two folders take one sector each, which gives 23.
    ASSERT_EQ(img.Prepare(), 23u);
    const auto root = img.Directory(20);
    ASSERT_EQ(root.size(), 4u);
    EXPECT_EQ(root[2].id, "A_C");
    EXPECT_EQ(root[3].id, "AB");
    const uint8_t* pt = img.Sector(18);
    // The root's entry fills the first 10 bytes and AB's the next 8 + 2, so A_C starts at 20. A
    // name begins 8 bytes into its entry.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pt) + 10 + 8, 2), "AB");
    // The two orders differ, so each table entry is matched with the record of the same name, not
    // with the one in the same place.
    EXPECT_EQ(LoadLE32(pt + 10 + 2), root[3].extent);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pt) + 20 + 8, 3), "A_C");
    EXPECT_EQ(LoadLE32(pt + 20 + 2), root[2].extent);
}

TEST(Generator, EmptyFileIsNamedInBothTrees) {
    auto tree = MakeTree();
    ImportedFile(GetRootTreeNode(tree.get()), "empty.txt", 0);
    Image img(tree.get(), Format::kJoliet);
    // The same total as for a Joliet image with nothing in it: an empty file takes up a record in
    // each tree but no data sector.
    ASSERT_EQ(img.Prepare(), 25u);
    EXPECT_EQ(img.Directory(21).at(2).id, "EMPTY.TXT;1");
    // Nine characters of two bytes each. The length is given because of the nulls, and the Joliet
    // name carries no version number.
    EXPECT_EQ(img.Directory(24).at(2).id, std::string("\0e\0m\0p\0t\0y\0.\0t\0x\0t", 18));
}

TEST(Generator, CountingGoesOnPast999InBothTrees) {
    // 1001 titles that all map to the 8.3 family "A___": the last one takes counter 1000.
    auto tree = MakeTree();
    // 21 characters in three places give 9261 combinations, more than enough. Each character
    // becomes an underscore, so the titles are distinct but their ISO names are not.
    const std::string punct = "!#$%&'()+,-=@[]^_`{}~";
    int made = 0;
    for (char a : punct)
        for (char b : punct)
            for (char c : punct)
                if (made < 1001) {
                    const std::string title = std::string("a") + a + b + c + ".txt";
                    ImportedFile(GetRootTreeNode(tree.get()), title.c_str(), 1);
                    ++made;
                }
    Image img(tree.get(), Format::kJoliet);
    ASSERT_GT(img.Prepare(), 0u);
    auto records = [&](uint32_t pathTableSector) {
        const uint32_t first = LoadLE32(img.Sector(pathTableSector) + 2);
        // So many records need more than one sector. The directory's first record describes
        // itself, and its length at offset 10 divided by 2048 tells how many sectors to read.
        const uint32_t sectors = LoadLE32(img.Directory(first)[0].bytes + 10) / 2048;
        std::vector<std::string> ids;
        for (uint32_t s = first; s < first + sectors; ++s)
            for (const Record& r : img.Directory(s))
                ids.push_back(r.id);
        return ids;
    };
    const auto iso = records(LoadLE32(img.Sector(16) + 140));
    // The first title keeps the plain name and the other thousand take counters 1 to 1000; the two
    // extra records are the folder and its parent. A___1000 still fits in eight characters.
    ASSERT_EQ(iso.size(), 2u + 1001);
    EXPECT_NE(std::find(iso.begin(), iso.end(), "A___999.TXT;1"), iso.end());
    EXPECT_NE(std::find(iso.begin(), iso.end(), "A___1000.TXT;1"), iso.end());
    EXPECT_EQ(records(LoadLE32(img.Sector(17) + 140)).size(), 2u + 1001);
}

struct NamingCase {
    const char* what;
    // Items may be listed in a different order from the one in which they appear on the disc.
    std::vector<std::pair<const char*, bool>> items;  // title, is a folder
    std::vector<std::string> isoNames;                // in title order
};

class Naming : public testing::TestWithParam<NamingCase> {};

TEST_P(Naming, IsoNamesAreValidAndDistinctAsReadersSeeThem) {
    const NamingCase& c = GetParam();
    auto tree = MakeTree();
    for (const auto& [title, folder] : c.items) {
        if (folder)
            Folder(GetRootTreeNode(tree.get()), title);
        else
            ImportedFile(GetRootTreeNode(tree.get()), title, 1);
    }
    Image img(tree.get(), Format::kIsoOnly);
    ASSERT_GT(img.Prepare(), 0u);
    // In an image without Joliet, sector 18 is the little-endian path table, whose first entry
    // gives the sector of the root directory.
    const auto root = img.Directory(LoadLE32(img.Sector(18) + 2));
    std::vector<std::string> names;
    // The first two records stand for the folder and its parent and have no name to compare.
    for (size_t i = 2; i < root.size(); ++i)
        names.push_back(root[i].id);
    EXPECT_EQ(names, c.isoNames);
}

// Names are compared without the version and a trailing dot, so README and README.;1 would be one.
// The counter replaces the last letters when eight are in use, PROJECTD becoming PROJECT1. The
// first title of a clashing group keeps its plain name.
INSTANTIATE_TEST_SUITE_P(
    Generator, Naming,
    testing::Values(NamingCase{"OneCharacterTitles",
                               {{"-", false}, {"_", false}, {"+", false}},
                               {"1.;1", "2.;1", "3.;1"}},
                    NamingCase{"FolderAndFileWithATrailingDot",
                               {{"readme", true}, {"readme.", false}},
                               {"README", "README1.;1"}},
                    NamingCase{"FolderAndFileOfTheFolderNamesPrefix",
                               {{"projectd", false}, {"projectdata", true}},
                               {"PROJECTD.;1", "PROJECT1"}},
                    NamingCase{
                        "FirstNamesAsBefore",
                        {{"Read Me.txt", false}, {"read_me.txt", false}, {"My Folder", true}},
                        {"MY_FOLDE", "READ_ME.TXT;1", "READ_ME1.TXT;1"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Generator, RefusesWhatItCannotDescribe) {
    // The refusals below are expected, so their messages are kept out of the test output while
    // quiet lives.
    engine::ScopedDiagSink quiet(nullptr);
    {
        auto tree = MakeTree();
        // One byte more than a record's 32-bit length can hold. The next block shows that
        // 0xFFFFFFFF itself is still accepted.
        ImportedFile(GetRootTreeNode(tree.get()), "huge.bin", 0xFFFFFFFFull + 1);
        DPM_FS_ISO9660 gen(tree.get(), Format::kJoliet, 0, false, true, false);
        EXPECT_EQ(gen.GenerateStuffsForHeaders(), engine_error::kFileTooLarge);
        uint16_t block = 0;
        // After a refusal PrepareAll reports 0 sectors, which callers have to treat as failure.
        EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u);
    }
    {
        auto tree = MakeTree();
        ImportedFile(GetRootTreeNode(tree.get()), "big.bin", 0xFFFFFFFFull);
        DPM_FS_ISO9660 gen(tree.get(), Format::kIsoOnly, 0, false, true, false);
        EXPECT_EQ(gen.GenerateStuffsForHeaders(), 0);
    }
    {
        // A generator may be built without a tree; the error appears when headers are generated,
        // not in the constructor.
        DPM_FS_ISO9660 gen(nullptr, Format::kIsoOnly, 0, false, true, false);
        EXPECT_EQ(gen.GenerateStuffsForHeaders(), engine_error::kGeneratorNoSource);
        uint16_t block = 0;
        EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u);
        // A null result pointer is a bad argument, but having no tree is not an error for this
        // call. The list is released with free, which also accepts null.
        FS_FileLocList* list = nullptr;
        EXPECT_EQ(gen.GetFileLocList(nullptr), engine_error::kBadArgument);
        EXPECT_EQ(gen.GetFileLocList(&list), 0);
        std::free(list);
    }
}

TEST(Generator, IsPreparedOnce) {
    engine::ScopedDiagSink quiet(nullptr);
    auto tree = MakeTree();
    Folder(Folder(GetRootTreeNode(tree.get()), "A"), "B");
    Image image(tree.get(), Format::kJoliet);
    const uint32_t total = image.Prepare();
    ASSERT_GT(total, 0u);
    // A copy is taken because the second call could change the buffer in place. The tree has no
    // files, so the header area reaches up to total.
    const std::vector<uint8_t> headers(image.Sector(16), image.Sector(16) + (total - 16) * 2048);
    uint16_t block = 0;
    // The second call is refused with 0, yet the first result stays usable: the total and all
    // header bytes are unchanged.
    EXPECT_EQ(image.gen->PrepareAll(&block, nullptr, nullptr), 0u);
    EXPECT_EQ(image.gen->TotalBlocks(), total);
    EXPECT_TRUE(std::equal(headers.begin(), headers.end(), image.Sector(16)));
}

TEST(Generator, PathTableParentNumbersLimitTheDirectoryCount) {
    engine::ScopedDiagSink quiet(nullptr);
    // The root is a directory too, so 65534 subfolders make 65535, the largest number a 16-bit
    // parent field can hold. One more subfolder has to be refused.
    for (uint32_t subfolders : {65534u, 65535u}) {
        auto tree = MakeTree();
        char title[16];
        for (uint32_t i = 0; i < subfolders; ++i) {
            // Eight characters of a letter and digits are already a valid and distinct ISO name,
            // so no counters are needed and only the directory count is tested.
            std::snprintf(title, sizeof title, "D%07u", i);
            Folder(GetRootTreeNode(tree.get()), title);
        }
        DPM_FS_ISO9660 gen(tree.get(), Format::kIsoOnly, 0, false, true, false);
        EXPECT_EQ(gen.GenerateStuffsForHeaders(),
                  subfolders + 1 > 65535 ? engine_error::kIsoTooManyFolders : 0)
            << subfolders;
    }
}

}  // namespace
