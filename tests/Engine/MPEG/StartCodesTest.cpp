// The start-code searches against a plain byte-by-byte search, across window reloads.

#include <gtest/gtest.h>

#include <random>

#include "Engine/MPEG/StartCodes.h"
#include "tests/support/TempDir.h"

namespace {

using mpeg::kAnyCode;

// Bytes rich in start codes and near misses, with codes straddling each window edge.
std::string CodeRichBytes(size_t size) {
    std::mt19937 random(32);
    // Three of the eight entries are zero and one is 1, so a given position starts 00 00 01 with a
    // chance of 9 in 512, about once in 57 bytes.
    const char alphabet[] = {'\0', '\0', '\1', '\xBA', '\xB3', '\x00', '\x55', '\xE0'};
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = alphabet[random() % sizeof alphabet];
    // The two zeros land just before the edge, the 1 and the code byte just after it.
    for (size_t edge = mpeg::kWindowBytes; edge + 4 < size; edge += mpeg::kWindowBytes)
        bytes.replace(edge - 2, 4, std::string("\0\0\1\xBA", 4));
    return bytes;
}

// The reference answer: the position of the first zero of the nearest matching code, with `from`
// itself included in both directions. It needs at least four bytes, or the subtraction in the
// backward case wraps.
std::optional<uint64_t> Naive(const std::string& b, uint64_t from, uint8_t code, bool forward) {
    auto matches = [&](uint64_t p) {
        return b[p] == 0 && b[p + 1] == 0 && b[p + 2] == 1 &&
               (code == kAnyCode || static_cast<uint8_t>(b[p + 3]) == code);
    };
    if (forward) {
        for (uint64_t p = from; p + 4 <= b.size(); ++p)
            if (matches(p))
                return p;
        return std::nullopt;
    }
    // The start is clamped to the last place where four bytes fit. The decrement inside the
    // condition lets the unsigned counter test position 0 and still stop: from 5, it tries 5 down
    // to 0.
    for (uint64_t p = std::min<uint64_t>(from, b.size() - 4) + 1; p-- > 0;)
        if (matches(p))
            return p;
    return std::nullopt;
}

TEST(StartCodes, FindTheSameCodesAsAPlainSearch) {
    const std::string bytes = CodeRichBytes(3 * mpeg::kWindowBytes + 777);
    testsupport::TempDir dir;
    GU_SFB_Rec* reader = GU_SFB_Init(dir.WriteFile("codes", bytes).c_str(), mpeg::kWindowBytes);
    ASSERT_NE(reader, nullptr);
    // One window serves all the searches, so each begins in whatever state the previous one left.
    mpeg::ScanWindow window(reader);
    std::vector<uint64_t> starts;
    for (uint64_t p = 0; p < bytes.size(); p += 41)
        starts.push_back(p);
    // Nine starts around each edge, from 6 before to 2 after, fall before, inside and behind the
    // code planted at edge - 2.
    for (uint64_t edge = mpeg::kWindowBytes; edge < bytes.size(); edge += mpeg::kWindowBytes)
        for (uint64_t p = edge - 6; p < edge + 3; ++p)
            starts.push_back(p);
    starts.push_back(bytes.size() - 4);
    for (const uint8_t code : {kAnyCode, mpeg::kPackHeader, mpeg::kPictureStart, uint8_t{0x01}}) {
        for (const uint64_t from : starts) {
            SCOPED_TRACE(testing::Message() << "code " << +code << " from " << from);
            const auto forward = mpeg::FindForward(window, from, code);
            ASSERT_EQ(forward ? std::optional(forward->position) : std::nullopt,
                      Naive(bytes, from, code, true));
            const auto backward = mpeg::FindBackward(window, from, code);
            ASSERT_EQ(backward ? std::optional(backward->position) : std::nullopt,
                      Naive(bytes, from, code, false));
            if (forward) {
                // With kAnyCode the search reports which code it met, so that byte is checked too.
                ASSERT_EQ(forward->code, static_cast<uint8_t>(bytes[forward->position + 3]));
            }
        }
    }
    // A bounded search never reports a code past its last position.
    const auto first = Naive(bytes, 100, kAnyCode, true);
    ASSERT_TRUE(first);
    // The limit is inclusive and applies to the code's first byte: one position short finds
    // nothing, the exact position finds it.
    EXPECT_FALSE(mpeg::FindForward(window, 100, kAnyCode, *first - 1));
    EXPECT_EQ(mpeg::FindForward(window, 100, kAnyCode, *first)->position, *first);
    GU_SFB_Term(reader);
}

}  // namespace
