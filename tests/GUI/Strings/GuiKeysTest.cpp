/*
 * Searches the window sources for literal GuiKey lookups and requires an English entry for each
 * key found, so a missing text fails here instead of turning up in a window; a second case checks
 * that the default table loads with entries.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "Platform/Kit/Core/Resources/StringTable.h"
#include "tests/support/TempDir.h"

namespace {

// Every key the windows' code names through GuiKey.
std::set<std::string> KeysInCode() {
    // Escaped characters are matched in pairs, so a quote after a backslash does not end the key.
    // The key is captured as written in the source, with its escapes.
    static const std::regex key(R"re(GuiKey\("((?:[^"\\]|\\.)*)"\))re");
    std::set<std::string> keys;
    const auto root = testsupport::SourceDir() / "GUI";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h")
            continue;
        const std::string text = testsupport::ReadFile(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
            keys.insert((*it)[1].str());
    }
    return keys;
}

TEST(GuiKeys, EveryKeyTheCodeLooksUpHasAnEnglishEntry) {
    const auto table = platform::kit::StringTable::load(QString::fromStdString(
        (testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings").string()));
    const std::set<std::string> keys = KeysInCode();
    // Guards against a scan that finds almost nothing, which would let the loop pass unnoticed.
    ASSERT_GT(keys.size(), 30u);
    for (const std::string& key : keys)
        EXPECT_TRUE(table.contains(QString::fromStdString(key))) << key;
}

TEST(GuiKeys, TheDefaultTableReads) {
    const auto table = platform::kit::StringTable::load(QString::fromStdString(
        (testsupport::SourceDir() / "Resources/Strings/en/Localizable.strings").string()));
    EXPECT_GT(table.size(), 0);
}

}  // namespace
