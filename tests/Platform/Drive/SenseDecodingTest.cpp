#include "Platform/Drive/SenseDecoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using platform::drive::DecodeSense;

struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool decoded;
    uint8_t key, asc, ascq;
};

std::vector<uint8_t> Fixed(uint8_t code, uint8_t key, uint8_t asc, uint8_t ascq,
                           uint8_t addl = 10) {
    std::vector<uint8_t> b(18, 0);
    b[0] = code;
    b[2] = key;
    b[7] = addl;
    b[12] = asc;
    b[13] = ascq;
    return b;
}

TEST(SenseDecodingTest, FixedAndDescriptorFormats) {
    const Case cases[] = {
        {"fixed current", Fixed(0x70, 0x02, 0x3A, 0x01), true, 0x02, 0x3A, 0x01},
        {"fixed deferred, valid bit", Fixed(0xF1, 0x03, 0x0C, 0x00), true, 0x03, 0x0C, 0x00},
        {"fixed, flags above the key", Fixed(0x70, 0xE5, 0x24, 0x00), true, 0x05, 0x24, 0x00},
        {"fixed, additional length short of ASC", Fixed(0x70, 0x06, 0x28, 0x00, 4), true, 0x06, 0,
         0},
        {"fixed, answer stops after the key", {0x70, 0x00, 0x06}, true, 0x06, 0, 0},
        {"fixed, too short for a key", {0x70, 0x00}, false, 0, 0, 0},
        {"descriptor current", {0x72, 0x05, 0x21, 0x02, 0, 0, 0, 0}, true, 0x05, 0x21, 0x02},
        {"descriptor deferred", {0x73, 0x14, 0x30, 0x05}, true, 0x04, 0x30, 0x05},
        {"descriptor too short", {0x72, 0x05, 0x21}, false, 0, 0, 0},
        {"vendor format", {0x7F, 0x05, 0x21, 0x02}, false, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        auto sense = DecodeSense(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(sense.has_value(), c.decoded) << c.name;
        if (!sense)
            continue;
        EXPECT_EQ(sense->key, c.key) << c.name;
        EXPECT_EQ(sense->asc, c.asc) << c.name;
        EXPECT_EQ(sense->ascq, c.ascq) << c.name;
    }
    EXPECT_FALSE(DecodeSense(nullptr, 18));
}

// The information field (the block a read or write failed at) only when the drive marked it
// valid and its bytes arrived.
TEST(SenseDecodingTest, TheInformationFieldWhenValid) {
    std::vector<uint8_t> fixed = Fixed(0xF0, 0x03, 0x0C, 0x00);
    fixed[3] = 0x00, fixed[4] = 0x00, fixed[5] = 0x05, fixed[6] = 0xDC;  // 1500
    std::vector<uint8_t> notValid = fixed;
    notValid[0] = 0x70;
    std::vector<uint8_t> descriptor = {0x72, 0x03, 0x0C, 0x00, 0, 0, 0, 12,
                                       0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x6A};
    std::vector<uint8_t> wide = descriptor;
    wide[15] = 0x01;  // beyond 32 bits
    std::vector<uint8_t> descriptorNotValid = descriptor;
    descriptorNotValid[10] = 0x00;
    std::vector<uint8_t> afterAnother = {0x72, 0x03, 0x0C, 0x00, 0, 0, 0, 16, 0x02, 0x02, 0, 0,
                                         0x00, 0x0A, 0x80, 0, 0, 0, 0, 0, 0, 0, 0x05, 0xDC};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::optional<uint32_t> information;
    } cases[] = {
        {"fixed, valid", fixed, 1500},
        {"fixed, not valid", notValid, std::nullopt},
        {"fixed, cut before the field ends", {0xF0, 0x00, 0x03, 0x00, 0x00, 0x05}, std::nullopt},
        {"descriptor, valid (the pre-gap's -150)", descriptor, 0xFFFFFF6A},
        {"descriptor, wider than a block address", wide, std::nullopt},
        {"descriptor, not valid", descriptorNotValid, std::nullopt},
        {"descriptor, after another descriptor", afterAnother, 1500},
        {"descriptor, cut short", {descriptor.begin(), descriptor.begin() + 16}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto sense = DecodeSense(c.bytes.data(), c.bytes.size());
        ASSERT_TRUE(sense.has_value()) << c.name;
        EXPECT_EQ(sense->information, c.information) << c.name;
    }
}

}  // namespace
