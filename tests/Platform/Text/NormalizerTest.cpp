#include "Platform/Text/Normalizer.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::text {
namespace {

std::u16string Normalized(NormalForm form, const std::u16string& in, size_t capacity) {
    auto normalizer = Normalizer::Create(form);
    EXPECT_NE(normalizer, nullptr);
    std::u16string out(capacity, u'\0');
    size_t count = 0;
    EXPECT_TRUE(normalizer->Normalize(in.data(), in.size(), out.data(), capacity, &count));
    out.resize(count);
    return out;
}

TEST(Normalizer, ComposesAndDecomposes) {
    EXPECT_EQ(Normalized(NormalForm::kComposed, u"e\u0301", 8), u"\u00E9");
    EXPECT_EQ(Normalized(NormalForm::kDecomposed, u"\u00E9", 8), u"e\u0301");
}

TEST(Normalizer, CutNeverSplitsASurrogatePair) {
    EXPECT_EQ(Normalized(NormalForm::kComposed, u"ab\U0001F3B5", 3), u"ab");
    EXPECT_EQ(Normalized(NormalForm::kComposed, u"ab\U0001F3B5", 4), u"ab\U0001F3B5");
}

TEST(Normalizer, DecompositionLongerThanTheInputIsCut) {
    // Each of the 10 syllables becomes 2 jamo.
    EXPECT_EQ(Normalized(NormalForm::kDecomposed, std::u16string(10, u'\uAC00'), 5).size(), 5u);
}

}  // namespace
}  // namespace platform::text
