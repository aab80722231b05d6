// Which names a generator notes as changed: what readers list otherwise than the title, once
// both are composed, and ignoring the case of ASCII letters where every name is upper case.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/DPMs/FileSystem/NameChanges.h"
#include "Engine/FileTree/FS_Node.h"

namespace {

// One list collects the notes of all rows, so the running count catches both a missed change and a
// needless note at the row that caused it.
TEST(NameChanges, OnlyNamesThatReadOtherwiseAreNoted) {
    struct Case {
        const char* what;
        std::string title;
        std::u16string onDisc;
        // The flag, not the file system name, decides whether ASCII case counts: the same title
        // and disc name appear with both values under "Joliet" and give opposite results.
        bool foldsCase;
        bool changed;
    };
    const Case cases[] = {
        {"kept", "notes.txt", u"notes.txt", false, false},
        {"cut", std::string(65, 'b') + ".txt", std::u16string(60, u'b') + u".txt", false, true},
        {"numbered", "photo.jpg", u"photo1.jpg", false, true},
        {"a character replaced", "what?.txt", u"what_.txt", false, true},
        {"upper-cased where every name is", "readme.txt", u"README.TXT", true, false},
        {"upper-cased where names keep their case", "readme.txt", u"README.TXT", false, true},
        {"decomposed title, composed name", "re\xCC\x81sume\xCC\x81", u"r\u00E9sum\u00E9", false,
         false},
        {"composed title, decomposed name", "caf\xC3\xA9", u"cafe\u0301", false, false},
        {"a Latin-1 title read as the lists show it", "caf\xE9", u"caf\u00E9", false, false},
        {"a letter beyond ASCII is not folded", "\xC3\xA9t\xC3\xA9", u"\u00C9T\u00C9", true, true},
    };
    FS_NameChanges changes;
    // Keeps the nodes alive while the list is compared against their addresses.
    std::vector<std::unique_ptr<FS_Node>> nodes;
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nodes.push_back(std::make_unique<FS_Node>(c.title.c_str(), nullptr, false));
        changes.Note(nodes.back().get(), "Joliet", c.onDisc, c.foldsCase);
        expected += c.changed ? 1 : 0;
        // Must stop the test on a mismatch, since back() below needs a list that is not empty.
        ASSERT_EQ(changes.List().size(), expected);
        if (c.changed) {
            EXPECT_EQ(changes.List().back().node, nodes.back().get());
            EXPECT_STREQ(changes.List().back().fileSystem, "Joliet");
        }
    }
    // Notes keep the order they were made in and hold the disc name as UTF-8. The "kept" row adds
    // none, so index 0 is the cut name and index 1 the numbered one.
    EXPECT_EQ(changes.List()[0].onDisc, std::string(60, 'b') + ".txt");
    EXPECT_EQ(changes.List()[1].onDisc, "photo1.jpg");
}

}  // namespace
