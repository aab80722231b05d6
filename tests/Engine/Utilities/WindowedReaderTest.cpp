#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Utilities/GeneralUtilities.h"
#include "tests/support/TempDir.h"

namespace {

struct ReaderDeleter {
    void operator()(GU_SFB_Rec* r) const { GU_SFB_Term(r); }
};
using Reader = std::unique_ptr<GU_SFB_Rec, ReaderDeleter>;

// A file whose byte at offset i is i.
std::string Counting(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i);
    return s;
}

}  // namespace

TEST(GeneralUtilitiesReader, RefusesTinyOrMissingFiles) {
    testsupport::TempDir dir;
    struct Case {
        size_t bytes;
        bool opens;
    };
    for (Case c : {Case{0, false}, Case{15, false}, Case{16, true}}) {
        auto path = dir.WriteFile("f" + std::to_string(c.bytes), Counting(c.bytes));
        Reader r(GU_SFB_Init(path.c_str(), 4));
        EXPECT_EQ(r != nullptr, c.opens) << c.bytes;
        if (r) {
            EXPECT_EQ(GU_SFB_FileSize(r.get()), c.bytes);
        }
    }
    EXPECT_EQ(GU_SFB_Init(nullptr, 4), nullptr);
    EXPECT_EQ(GU_SFB_Init("", 4), nullptr);
    EXPECT_EQ(GU_SFB_Init((dir.Path() / "missing").c_str(), 4), nullptr);
    EXPECT_EQ(GU_SFB_Init(dir.WriteFile("g", Counting(32)).c_str(), 0), nullptr);
    EXPECT_EQ(GU_SFB_Term(nullptr), -1);
    EXPECT_EQ(GU_SFB_GetByte(nullptr, 0), 255);
    EXPECT_EQ(GU_SFB_FileSize(nullptr), 0u);
}

TEST(GeneralUtilitiesReader, ReloadsWindowByDirection) {
    testsupport::TempDir dir;
    auto path = dir.WriteFile("hundred", Counting(100));
    struct Case {
        uint32_t direction;
        uint64_t offset;
        uint64_t windowStart;
    };
    const Case cases[] = {
        {kGU_SFB_Forward, 50, 50},
        {kGU_SFB_Backward, 50, 47},
        {kGU_SFB_Backward, 2, 0},
        {kGU_SFB_Forward, 98, 98},  // near the end the window holds fewer bytes
    };
    for (const auto& c : cases) {
        Reader r(GU_SFB_Init(path.c_str(), 4));
        ASSERT_TRUE(r);
        if (c.offset == 2)
            GU_SFB_GetByte(r.get(), 50);  // move the window away from 0 first
        GU_SFB_SetDirection(r.get(), c.direction);
        EXPECT_EQ(GU_SFB_GetByte(r.get(), c.offset), c.offset);
        EXPECT_EQ(r->windowOffset, c.windowStart) << c.offset;
    }
}

TEST(GeneralUtilitiesReader, ReadsBigEndianPairs) {
    testsupport::TempDir dir;
    Reader r(GU_SFB_Init(dir.WriteFile("f", Counting(64)).c_str(), 8));
    ASSERT_TRUE(r);
    EXPECT_EQ(GU_SFB_Get2Bytes(r.get(), 7), 7 * 256 + 8);  // straddles the window's end
}

TEST(GeneralUtilitiesReader, AtOrPastTheEndGivesNoByte) {
    testsupport::TempDir dir;
    Reader r(GU_SFB_Init(dir.WriteFile("f", Counting(20)).c_str(), 4));
    ASSERT_TRUE(r);
    EXPECT_EQ(GU_SFB_GetByte(r.get(), 19), 19);
    EXPECT_EQ(GU_SFB_GetByte(r.get(), 20), 255);
    EXPECT_EQ(GU_SFB_GetByte(r.get(), 1000), 255);
    EXPECT_EQ(r->windowOffset, 19u);  // no reload for an offset outside the file
}

TEST(GeneralUtilitiesReader, GetDataAcrossWindowEndLeavesWindow) {
    testsupport::TempDir dir;
    Reader r(GU_SFB_Init(dir.WriteFile("f", Counting(100)).c_str(), 4));
    ASSERT_TRUE(r);
    uint8_t out[10] = {};
    struct Case {
        uint64_t offset;
        uint32_t length;
        uint32_t expected;
    };
    for (Case c : {Case{1, 3, 3}, Case{2, 6, 6}, Case{95, 10, 5}}) {
        EXPECT_EQ(GU_SFB_GetData(r.get(), out, c.offset, c.length), c.expected);
        for (uint32_t i = 0; i < c.expected; ++i)
            EXPECT_EQ(out[i], c.offset + i);
        EXPECT_EQ(r->windowOffset, 0u);
        EXPECT_EQ(r->count, 4u);
    }
}
