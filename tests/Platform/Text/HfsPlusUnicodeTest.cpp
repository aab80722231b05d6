#include "Platform/Text/HfsPlusUnicode.h"

#include <gtest/gtest.h>

#include <map>

#include "Platform/Text/HfsPlusTables.h"

namespace platform::text::hfsplus {
namespace {

// Sampled entries of the case-folding table printed in the volume format's technical note:
// the high-byte index (the sub-table of each high byte, 0 for none) and entries of the
// sub-tables for high bytes 00h, 20h, FEh and FFh.
TEST(HfsPlusCaseFolding, TableIsThePublishedOne) {
    ASSERT_EQ(kLowerCaseTableSize, 2816u);
    const std::map<uint16_t, uint16_t> subTables = {
        {0x00, 0x0100}, {0x01, 0x0200}, {0x03, 0x0300}, {0x04, 0x0400}, {0x05, 0x0500},
        {0x10, 0x0600}, {0x20, 0x0700}, {0x21, 0x0800}, {0xFE, 0x0900}, {0xFF, 0x0A00}};
    for (uint16_t high = 0; high < 256; ++high) {
        const auto found = subTables.find(high);
        EXPECT_EQ(kLowerCaseTable[high], found == subTables.end() ? 0 : found->second)
            << "high byte " << high;
    }
    const struct {
        uint16_t at, published;
    } entries[] = {
        {0x0100 + 0x00, 0xFFFF}, {0x0100 + 0x41, 0x0061}, {0x0100 + 0x5A, 0x007A},
        {0x0100 + 0x61, 0x0061}, {0x0100 + 0xC0, 0x00C0}, {0x0100 + 0xC6, 0x00E6},
        {0x0100 + 0xD0, 0x00F0}, {0x0100 + 0xD8, 0x00F8}, {0x0100 + 0xDE, 0x00FE},
        {0x0700 + 0x0B, 0x200B}, {0x0700 + 0x0C, 0x0000}, {0x0700 + 0x0F, 0x0000},
        {0x0700 + 0x2A, 0x0000}, {0x0700 + 0x2E, 0x0000}, {0x0700 + 0x6F, 0x0000},
        {0x0900 + 0xFF, 0x0000}, {0x0A00 + 0x21, 0xFF41}, {0x0A00 + 0x3A, 0xFF5A},
        {0x0A00 + 0x41, 0xFF41},
    };
    for (const auto& e : entries)
        EXPECT_EQ(kLowerCaseTable[e.at], e.published) << std::hex << "entry " << e.at;
}

struct FoldingCase {
    uint16_t unit;
    uint16_t folded;
};

class HfsPlusFolding : public testing::TestWithParam<FoldingCase> {};

TEST_P(HfsPlusFolding, FoldsAsPublished) {
    EXPECT_EQ(FoldCase(GetParam().unit), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Published, HfsPlusFolding,
    testing::Values(
        FoldingCase{0x0000, 0xFFFF}, FoldingCase{'A', 'a'}, FoldingCase{'a', 'a'},
        FoldingCase{0x00C6, 0x00E6},
        FoldingCase{0x00C0, 0x00C0},  // decomposable: its base letter is folded instead
        FoldingCase{0x0130, 0x0130}, FoldingCase{0x01A6, 0x01A6}, FoldingCase{0x01C5, 0x01C6},
        FoldingCase{0x0391, 0x03B1}, FoldingCase{0x03DA, 0x03DA}, FoldingCase{0x0410, 0x0430},
        FoldingCase{0x0419, 0x0419}, FoldingCase{0x04D4, 0x04D4}, FoldingCase{0x0531, 0x0561},
        FoldingCase{0x10A0, 0x10D0}, FoldingCase{0x2160, 0x2170}, FoldingCase{0xFF21, 0xFF41},
        FoldingCase{0x200B, 0x200B}, FoldingCase{0x200C, 0x0000}, FoldingCase{0x202E, 0x0000},
        FoldingCase{0x206F, 0x0000}, FoldingCase{0xFEFF, 0x0000}, FoldingCase{0x00AD, 0x00AD},
        FoldingCase{0x24B6, 0x24B6}, FoldingCase{0xFFFF, 0xFFFF}));

struct DecomposeCase {
    const char* what;
    std::u16string in;
    std::u16string out;
};

class HfsPlusDecomposition : public testing::TestWithParam<DecomposeCase> {};

TEST_P(HfsPlusDecomposition, Decomposes) {
    EXPECT_EQ(Decompose(GetParam().in), GetParam().out) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HfsPlusDecomposition,
    testing::Values(DecomposeCase{"precomposed letter", u"\u00E9t\u00E9", u"e\u0301te\u0301"},
                    DecomposeCase{"recursive, marks in canonical order", u"\u1E69",
                                  u"s\u0323\u0307"},
                    DecomposeCase{"marks reordered", u"a\u0307\u0323", u"a\u0323\u0307"},
                    DecomposeCase{"Hangul syllable", u"\uAC01", u"\u1100\u1161\u11A8"},
                    DecomposeCase{"U+2000 range kept", u"\u2126\u212B", u"\u2126\u212B"},
                    DecomposeCase{"compatibility ideographs kept", u"\uF900", u"\uF900"},
                    DecomposeCase{"outside the BMP", u"\U0001D15E", u"\U0001D157\U0001D165"},
                    DecomposeCase{"unpaired surrogate passes", std::u16string(1, char16_t(0xD800)),
                                  std::u16string(1, char16_t(0xD800))}));

}  // namespace
}  // namespace platform::text::hfsplus
