/*
 * Checks that the length counted for a directory record equals the length then written, and that
 * the bytes land at fixed offsets. One table feeds the same identifier and options to
 * CountADirRecSize and WriteRecord, so a change to just one of them fails. The later tests build
 * on those lengths: where a record may start in a sector, what the appended fields hold, and how
 * many sectors DirRecSize gives a whole folder. Expected values are literal numbers, not
 * recomputed.
 */
#include "Engine/DPMs/ISO9660/DirectoryRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/ISO9660/SectorPlan.h"

namespace iso9660 {
namespace {

// The span borrows the characters of `s`, so they must outlive the RecordFields that holds it; the
// callers pass string literals.
std::span<const uint8_t> Bytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

struct SizeCase {
    const char* what;
    std::string_view identifier;
    // True for folders and the two dot records, which take the XA field but neither the Apple nor
    // the bridge field.
    bool folderOrDot;
    RecordOptions options;
    uint32_t expected;
};

class RecordSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RecordSize, CountedSizeEqualsWrittenLength) {
    const SizeCase& c = GetParam();
    const auto n = static_cast<uint16_t>(c.identifier.size());
    const bool apple = c.options.apple && !c.folderOrDot;
    EXPECT_EQ(CountADirRecSize(n, apple, c.folderOrDot, c.options), c.expected);

    // A record stores its own length in its first byte, so 256 bytes hold the longest one
    // possible.
    std::array<uint8_t, 256> record{};
    // All zeros will do: a non-null pointer is what adds the field, and just its length counts
    // here.
    const AppleInfo info{};
    RecordFields f;
    f.identifier = Bytes(c.identifier);
    f.withXA = c.options.xa;
    f.apple = apple ? &info : nullptr;
    f.bridge = c.options.bridge && !c.folderOrDot;
    EXPECT_EQ(WriteRecord(record.data(), f), c.expected);
    EXPECT_EQ(record[0], c.expected);
}

// Each size is 33 plus the identifier, rounded up to even, then 14 for XA, 14 for Apple and 6 for
// bridge. For file_xa_apple, 33 + 12 = 45 becomes 46, and 46 + 14 + 14 = 74. The dot identifiers
// need an explicit length, because "\0" read as a C string would be empty.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordSize,
    testing::Values(SizeCase{"file", "README.TXT;1", false, {}, 46},
                    SizeCase{"file_xa", "README.TXT;1", false, {.xa = true}, 60},
                    SizeCase{"file_xa_apple", "README.TXT;1", false, {true, true, false}, 74},
                    SizeCase{"file_bridge", "README.TXT;1", false, {.bridge = true}, 52},
                    SizeCase{"folder", "DOCS", true, {}, 38},
                    SizeCase{"folder_xa", "DOCS", true, {.xa = true}, 52},
                    SizeCase{"folder_apple_bridge", "DOCS", true, {false, true, true}, 38},
                    SizeCase{"dot", std::string_view("\0", 1), true, {}, 34},
                    SizeCase{"dot_xa", std::string_view("\1", 1), true, {.xa = true}, 48},
                    SizeCase{"odd_name_no_pad", "A.B;1", false, {}, 38}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(RecordPlacement, RecordNeverCrossesASectorBoundary) {
    struct {
        // `after` is the offset where the record ends, any skipped bytes included: 2020 + 46 would
        // reach 2066, so the record starts at 2048 and ends at 2094.
        uint32_t offset, size, after;
    } cases[] = {
        {2020, 46, 2094},  // moves to the next sector
        {2002, 46, 2048},  // fits exactly
        {2048, 46, 2094},  // a boundary offset has a whole sector of room
        {0, 34, 34},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round_Up(c.offset, kSectorBytes, c.size), c.after) << c.offset;
        EXPECT_EQ(RecordStart(c.offset, c.size), c.after - c.size) << c.offset;
    }
}

TEST(RecordBytes, FieldsAreWhereReadersLook) {
    std::array<uint8_t, 256> r{};
    RecordFields f;
    f.extent = 0x01020304;
    f.length = 5000;
    f.date.tm_year = 126;
    f.date.tm_mon = 11;
    f.date.tm_mday = 12;
    f.date.tm_hour = 18;
    f.date.tm_min = 30;
    f.date.tm_sec = 7;
    f.date.tm_gmtoff = 3600;
    f.flags = kFlagHidden | kFlagAssociated;
    f.identifier = Bytes("A.TXT;1");
    f.withXA = true;
    f.xaAttributes = kXAForm2File;
    // 33 + 7 is already even, so no pad byte comes before the 14-byte XA field, which starts at
    // 40.
    ASSERT_EQ(WriteRecord(r.data(), f), 33u + 7 + 14);
    EXPECT_EQ(byteorder::LoadLE32(r.data() + 2), 0x01020304u);
    EXPECT_EQ(byteorder::LoadBE32(r.data() + 6), 0x01020304u);
    EXPECT_EQ(byteorder::LoadLE32(r.data() + 10), 5000u);
    EXPECT_EQ(byteorder::LoadBE32(r.data() + 14), 5000u);
    // The year counts from 1900 and tm_mon from 0, so 11 is stored as 12. The zone is in quarter
    // hours: 3600 s / 900 = 4.
    EXPECT_EQ((std::vector<uint8_t>(r.begin() + 18, r.begin() + 25)),
              (std::vector<uint8_t>{126, 12, 12, 18, 30, 7, 4}));
    EXPECT_EQ(r[25], 5);
    EXPECT_EQ(byteorder::LoadLE16(r.data() + 28), 1);
    EXPECT_EQ(byteorder::LoadBE16(r.data() + 30), 1);
    EXPECT_EQ(r[32], 7);
    // CD-XA field right after the odd identifier: attributes big-endian, then "XA".
    EXPECT_EQ(byteorder::LoadBE16(r.data() + 40 + 4), 0x1911);
    EXPECT_EQ(r[40 + 6], 'X');
    EXPECT_EQ(r[40 + 7], 'A');
}

TEST(AppleField, TypeAndCreatorInOrderFinderFlagsLowByteFirst) {
    std::array<uint8_t, 64> r{};
    // The field goes where the length byte says the record ends, and that byte then grows by 14.
    r[0] = 34;
    AddAppleExtensions(r.data(), {0x54455854 /*TEXT*/, 0x74747874 /*ttxt*/, 0x4000});
    EXPECT_EQ(r[0], 48);
    const std::vector<uint8_t> field(r.begin() + 34, r.begin() + 48);
    EXPECT_EQ(field, (std::vector<uint8_t>{'A', 'A', 14, 2, 'T', 'E', 'X', 'T', 't', 't', 'x', 't',
                                           0x00, 0x40}));
}

TEST(BridgeField, SixZeroBytes) {
    std::array<uint8_t, 64> r{};
    // A non-zero fill shows that the six zeros are really written and that byte 40, just past
    // them, is left alone.
    r.fill(0xEE);
    r[0] = 34;
    AppendCGMS(r.data());
    EXPECT_EQ(r[0], 40);
    for (int i = 34; i < 40; ++i)
        EXPECT_EQ(r[i], 0) << i;
    EXPECT_EQ(r[40], 0xEE);
}

TEST(DirectoryExtent, DotRecordsAlone) {
    EXPECT_EQ(CountADirRecSize(1, false, true, {}) * 2, 68u);
    EXPECT_EQ(CountADirRecSize(1, false, true, {.xa = true}) * 2, 96u);
    // A folder without children still takes one sector for its two dot records.
    EXPECT_EQ(DirRecSize({}, {}), 1u);
}

TEST(DirectoryExtent, FoldersCountedAsFilesWithAppleField) {
    // 40 eight-character folders, Apple on: counted as 56-byte records, 35 fit after the dot
    // records, 5 spill into a second sector.
    std::vector<ChildShape> children(40, ChildShape{8, false});
    EXPECT_EQ(DirRecSize(children, {.apple = true}), 2u);
    // Without the Apple field each record takes 42 bytes, and 68 + 40 * 42 = 1748 fits one sector.
    EXPECT_EQ(DirRecSize(children, {}), 1u);
}

TEST(DirectoryExtent, AssociatedRecordsCountOnlyWithApple) {
    // `true` gives a child a second, associated record once Apple is on: 60 records, of which 33
    // fill the first sector and 27 go to the next.
    std::vector<ChildShape> children(30, ChildShape{12, true});
    EXPECT_EQ(DirRecSize(children, {}), 1u);               // 68 + 30 * 46
    EXPECT_EQ(DirRecSize(children, {.apple = true}), 2u);  // 68 + 33 * 60 fill one sector
}

}  // namespace
}  // namespace iso9660
