#include "Platform/Drive/SenseDecoding.h"

#include <gtest/gtest.h>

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

}  // namespace
