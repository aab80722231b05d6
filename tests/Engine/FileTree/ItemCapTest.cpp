/*
 * Checks how a text becomes the item cap of an add. A whole number below kMaxLayoutItems, such as
 * 131072 or 1, is taken as it stands; null, empty, zero, negative, malformed or too large text
 * gives kMaxLayoutItems, so a text cannot raise the cap.
 */
#include "Engine/FileTree/ItemCap.h"

#include <gtest/gtest.h>

namespace {

using engine::filetree::addItemCapFrom;
using engine::filetree::kMaxLayoutItems;

TEST(ItemCap, ATestMayOnlyLowerTheCapOfAnAdd) {
    const struct {
        const char* text;
        uint32_t cap;
    } cases[] = {
        {nullptr, kMaxLayoutItems},   {"", kMaxLayoutItems},          {"131072", 131072},
        {"1", 1},                     {"1048576", kMaxLayoutItems},   {"1048577", kMaxLayoutItems},
        {"0", kMaxLayoutItems},       {"-5", kMaxLayoutItems},        {"12x", kMaxLayoutItems},
        {"many", kMaxLayoutItems},    {"99999999999999999999", kMaxLayoutItems},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(unset)");
        EXPECT_EQ(addItemCapFrom(c.text), c.cap);
    }
}

}  // namespace
