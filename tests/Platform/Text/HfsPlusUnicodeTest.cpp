#include "Platform/Text/HfsPlusUnicode.h"

#include <gtest/gtest.h>

#include "Platform/Text/HfsPlusTables.h"

namespace platform::text::hfsplus {
namespace {

uint32_t Fnv1a(const uint16_t* units, size_t count) {
    uint32_t hash = 0x811C9DC5u;
    for (size_t i = 0; i < count; ++i) {
        for (uint8_t byte : {uint8_t(units[i] & 0xFF), uint8_t(units[i] >> 8)}) {
            hash = (hash ^ byte) * 0x01000193u;
        }
    }
    return hash;
}

TEST(HfsPlusCaseFolding, TableIsThePublishedOne) {
    ASSERT_EQ(kLowerCaseTableSize, 2816u);
    // Digest of the 2,816 entries of the table printed in the volume format's technical note.
    EXPECT_EQ(Fnv1a(kLowerCaseTable, kLowerCaseTableSize), 0x3031A47Eu);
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
