/*
 * Checks that an engine code keeps its value between a signed 16-bit constant and a wider integer,
 * and reads the header's source text to find codes that clash.
 */
#include "Base/EngineErrors.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <regex>
#include <string>

#include "tests/support/TempDir.h"

TEST(EngineErrors, WideResultComparesAfterSignExtension) {
    // The unsigned cast keeps the top bit from extending: -1177 + 65536 = 64359, which EngineCode
    // must fold back to -1177.
    int32_t wide = static_cast<uint16_t>(engine_error::kCommandFailedWithSense);  // 64359
    EXPECT_EQ(wide, 64359);
    EXPECT_EQ(EngineCode(wide), -1177);
    EXPECT_EQ(EngineCode(int32_t{-1177}), -1177);
    EXPECT_EQ(static_cast<uint16_t>(EngineCode(wide)), 64359);
}

// Two conditions sharing a value could not be told apart by a caller or by the error table.
TEST(EngineErrors, EveryCodeHasItsOwnNegative16BitValue) {
    const std::string header =
        testsupport::ReadFile(testsupport::SourceDir() / "Base/EngineErrors.h");
    const std::regex declaration(R"(constexpr\s+int16_t\s+(k\w+)\s*=\s*(-?\d+)\s*;)");
    std::map<long, std::string> byValue;
    size_t codes = 0;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it) {
        const std::string name = (*it)[1];
        const long value = std::stol((*it)[2]);
        ++codes;
        EXPECT_TRUE(name == "kNone" ? value == 0 : value < 0 && value >= INT16_MIN) << name;
        // emplace leaves an existing entry alone, so on a clash `previous` is the code that took
        // the value first, and the message names both.
        const auto [previous, fresh] = byValue.emplace(value, name);
        EXPECT_TRUE(fresh) << name << " has the value of " << previous->second;
    }
    EXPECT_GT(codes, 40u);  // the declarations were found at all
}
