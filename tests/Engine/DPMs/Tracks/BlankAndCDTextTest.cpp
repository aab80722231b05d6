#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/DPMs/Tracks/DPM_CDText.h"

namespace {

using namespace engine_error;

std::vector<uint8_t> Numbered(size_t bytes) {
    std::vector<uint8_t> data(bytes);
    std::iota(data.begin(), data.end(), uint8_t{0});
    return data;
}

// Asks for `wanted` blocks into a buffer of `bufferBytes` filled with 0xAA.
struct Delivery {
    int result = 0;
    uint32_t blocks = 0;
    std::vector<uint8_t> buffer;
};

Delivery Ask(DPM_Base& p, uint32_t wanted, uint32_t bufferBytes) {
    Delivery d;
    d.buffer.assign(bufferBytes, 0xAA);
    d.result = p.NextBlocks(d.buffer.data(), bufferBytes, wanted, &d.blocks);
    return d;
}

TEST(DPM_Blank, DeliversWhatRemainsThenNothing) {
    DPM_Blank blank(2352, 150);
    uint16_t size = 0;
    ASSERT_EQ(blank.PrepareAll(&size, nullptr, nullptr), 150u);
    EXPECT_EQ(size, 2352);
    for (uint32_t expected : {100u, 50u, 0u}) {
        const Delivery d = Ask(blank, 100, 100 * 2352 + 1);
        EXPECT_EQ(d.result, 0);
        ASSERT_EQ(d.blocks, expected);
        const auto zeros = d.buffer.begin() + expected * 2352;
        EXPECT_TRUE(std::all_of(d.buffer.begin(), zeros, [](uint8_t b) { return b == 0; }));
        EXPECT_TRUE(std::all_of(zeros, d.buffer.end(), [](uint8_t b) { return b == 0xAA; }));
    }
}

TEST(DPM_Blank, WishedBlockSizeReplacesItsOwn) {
    DPM_Blank blank(2048, 3);
    uint16_t size = 2336;
    ASSERT_EQ(blank.PrepareAll(&size, nullptr, nullptr), 3u);
    EXPECT_EQ(blank.BlockSize(), 2336u);
    const Delivery d = Ask(blank, 3, 4 * 2336);
    ASSERT_EQ(d.blocks, 3u);
    EXPECT_EQ(d.buffer[3 * 2336 - 1], 0);
    EXPECT_EQ(d.buffer[3 * 2336], 0xAA);
}

TEST(DPM_Blank, CountFixedByPrepareIsDelivered) {
    DPM_Blank blank(2048, 4);
    ASSERT_EQ(blank.PrepareAll(nullptr, nullptr, nullptr), 4u);
    blank.SetTotalBlocks(1);
    EXPECT_EQ(Ask(blank, 10, 10 * 2048).blocks, 4u);
}

TEST(DPM_Blank, NoBufferIsRefused) {
    DPM_Blank blank(2048, 4);
    blank.PrepareAll(nullptr, nullptr, nullptr);
    uint32_t delivered = 9;
    EXPECT_EQ(blank.NextBlocks(nullptr, 8192, 4, &delivered), kNoMemory);
    EXPECT_EQ(delivered, 0u);
    EXPECT_EQ(Ask(blank, 4, 8192).blocks, 4u);  // nothing was used up
}

// Both producers deliver no more blocks than the buffer holds.
struct FitCase {
    const char* name;
    std::function<std::unique_ptr<DPM_Base>()> make;
    uint32_t blockSize;
};

const FitCase kFitCases[] = {
    {"blank", [] { return std::make_unique<DPM_Blank>(2352, 10); }, 2352},
    {"CD-Text",
     [] {
         const auto data = Numbered(150);
         return std::make_unique<DPM_CDText>(10, data.data(), data.size());
     },
     96},
};

TEST(TrackProducers, DeliverOnlyWholeBlocksThatFit) {
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.name);
        auto p = c.make();
        ASSERT_EQ(p->PrepareAll(nullptr, nullptr, nullptr), 10u);
        const Delivery d = Ask(*p, 5, c.blockSize * 5 / 2);
        EXPECT_EQ(d.result, 0);
        EXPECT_EQ(d.blocks, 2u);
        EXPECT_EQ(d.buffer.back(), 0xAA);
        EXPECT_EQ(Ask(*p, 5, c.blockSize - 1).blocks, 0u);
        EXPECT_EQ(Ask(*p, 100, c.blockSize * 100).blocks, 8u);
    }
}

TEST(DPM_CDText, RepeatsTheDataAndContinuesWhereItStopped) {
    const auto data = Numbered(150);
    DPM_CDText text(10, data.data(), data.size());
    uint16_t size = 2048;
    ASSERT_EQ(text.PrepareAll(&size, nullptr, nullptr), 10u);
    EXPECT_EQ(size, 96);
    Delivery d = Ask(text, 2, 192);
    ASSERT_EQ(d.blocks, 2u);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), d.buffer.begin()));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 42, d.buffer.begin() + 150));
    d = Ask(text, 1, 96);
    ASSERT_EQ(d.blocks, 1u);
    EXPECT_TRUE(std::equal(data.begin() + 42, data.begin() + 138, d.buffer.begin()));
}

TEST(DPM_CDText, DeliversExactlyItsBlocksOverAnySplit) {
    const auto data = Numbered(150);
    for (uint32_t split : {1u, 7u, 96u, 1000u, 11475u, 20000u}) {
        SCOPED_TRACE(split);
        DPM_CDText text(11475, data.data(), data.size());
        ASSERT_EQ(text.PrepareAll(nullptr, nullptr, nullptr), 11475u);
        std::vector<uint8_t> stream;
        for (int calls = 0; calls < 20000; ++calls) {
            const Delivery d = Ask(text, split, split * 96);
            ASSERT_EQ(d.result, 0);
            if (d.blocks == 0)
                break;
            stream.insert(stream.end(), d.buffer.begin(), d.buffer.begin() + d.blocks * 96);
        }
        ASSERT_EQ(stream.size(), 11475u * 96);
        for (size_t i = 0; i < stream.size(); i += 997)
            ASSERT_EQ(stream[i], data[i % data.size()]) << i;
    }
}

TEST(DPM_CDText, PrepareRewinds) {
    const auto data = Numbered(150);
    DPM_CDText text(3, data.data(), data.size());
    text.PrepareAll(nullptr, nullptr, nullptr);
    Ask(text, 3, 3 * 96);
    ASSERT_EQ(text.PrepareAll(nullptr, nullptr, nullptr), 3u);
    const Delivery d = Ask(text, 1, 96);
    ASSERT_EQ(d.blocks, 1u);
    EXPECT_EQ(d.buffer[0], 0);
}

TEST(DPM_CDText, WithoutDataNothingIsDue) {
    const auto data = Numbered(10);
    DPM_CDText none(5, nullptr, 10);
    EXPECT_EQ(none.PrepareAll(nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(none.TotalBlocks(), 0u);
    EXPECT_EQ(Ask(none, 5, 5 * 96).blocks, 0u);
    DPM_CDText empty(5, data.data(), 0);
    EXPECT_EQ(empty.PrepareAll(nullptr, nullptr, nullptr), 0u);
}

TEST(DPM_CDText, MissingArgumentsAreRefused) {
    const auto data = Numbered(96);
    DPM_CDText text(5, data.data(), data.size());
    text.PrepareAll(nullptr, nullptr, nullptr);
    std::vector<uint8_t> buffer(96);
    uint32_t delivered = 0;
    EXPECT_EQ(text.NextBlocks(nullptr, 96, 1, &delivered), kBadArgument);
    EXPECT_EQ(text.NextBlocks(buffer.data(), 96, 0, &delivered), kBadArgument);
    EXPECT_EQ(text.NextBlocks(buffer.data(), 96, 1, nullptr), kBadArgument);
    EXPECT_EQ(Ask(text, 5, 5 * 96).blocks, 5u);  // none of them used up a block
}

}  // namespace
