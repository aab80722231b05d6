/*
 * Builds CD-Text packs from disc and track texts and checks them against written-out bytes, a
 * separately computed CRC and libcdio's parser. Build fills a temporary FS_List, calls
 * CreateCDTextData and undoes the six-bit form, so the tests see plain 18-byte packs: four header
 * bytes, twelve of text, two of CRC. Title packs come first, then performers, and three size packs
 * close the block, which is why some tests count back from the end. The Latin-1 conversion and the
 * check for unwritable characters are also tested directly.
 */
#include <cdio/cdtext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/CDText/CDTextCharset.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_Node.h"
#include "tests/Engine/CDText/RawPacks.h"

namespace {

using cdtexttest::PacksOf;

// An empty string stands for a track without that text.
struct TrackTexts {
    std::string title, performer;
};

// A track list whose nodes carry the given texts.
class TrackList {
  public:
    explicit TrackList(const std::vector<TrackTexts>& tracks) {
        for (const auto& t : tracks) {
            auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
            // Copies at most one byte less than the field holds; the last byte stays zero from
            // calloc, so a longer text is cut but still terminated.
            std::strncpy(info->cdTextTitle, t.title.c_str(), sizeof info->cdTextTitle - 1);
            std::strncpy(info->cdTextPerformer, t.performer.c_str(),
                         sizeof info->cdTextPerformer - 1);
            auto* node = new FS_Node("t", nullptr, false);
            // The info comes from calloc, so it must be released with std::free and not with
            // delete.
            node->SetUserData(info, std::free);
            list.Append(node);
        }
    }
    ~TrackList() { list.Clear(true); }
    FS_List list;
};

// Passes 9 as the first argument and leaves the other disc texts empty. The offset is the number
// of tracks ahead of the first listed one, so with 1 the first entry becomes track 2.
std::vector<uint8_t> Build(const std::vector<TrackTexts>& tracks, const char* title,
                           const char* performer = "", uint16_t offset = 0) {
    TrackList list(tracks);
    return PacksOf(CreateCDTextData(9, &list.list, title, performer, "", "", "", offset));
}

// Points into the vector, so the packs must outlive the pointer and stay unchanged.
const uint8_t* Pack(const std::vector<uint8_t>& packs, size_t i) {
    return packs.data() + i * 18;
}

std::vector<uint8_t> Text(const uint8_t* pack) {
    return {pack + 4, pack + 16};
}

// The titles (or performers) libcdio reads from the packs, disc first.
std::vector<std::string> Decoded(std::vector<uint8_t> packs, cdtext_field_t field, int tracks) {
    cdtext_t* text = cdtext_init();
    std::vector<std::string> out;
    // Zero means libcdio accepted the packs. On a refusal the result stays empty, and the
    // comparison in the calling test fails.
    if (cdtext_data_init(text, packs.data(), packs.size()) == 0)
        for (int t = 0; t <= tracks; ++t) {
            // Index 0 is the disc, so there is one entry more than there are tracks. The string
            // belongs to the cdtext_t and is copied before that is destroyed.
            const char* s = cdtext_get_const(text, field, static_cast<track_t>(t));
            out.push_back(s ? s : "");
        }
    cdtext_destroy(text);
    return out;
}

TEST(CDTextPacksTest, DiscAndTwoTitlesGiveOneTitlePackAndThreeSizePacks) {
    const auto packs = Build({{"A", ""}, {"Be", ""}}, "Songs");
    ASSERT_EQ(packs.size(), 4u * 18);
    const uint8_t* title = Pack(packs, 0);
    EXPECT_EQ(std::vector<uint8_t>(title, title + 4), (std::vector<uint8_t>{0x80, 0, 0, 0}));
    EXPECT_EQ(Text(title),
              (std::vector<uint8_t>{'S', 'o', 'n', 'g', 's', 0, 'A', 0, 'B', 'e', 0, 0}));
    // The 36 bytes of the three size packs, in order: character code, first and last track, a
    // zero, sixteen pack counts by type from 0x80 on, eight last sequence numbers, eight language
    // codes. Here that is one title pack, three size packs, last sequence number 3 and the 9 that
    // Build passes.
    const std::vector<std::vector<uint8_t>> sizeInfo = {
        {0x01, 1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 3, 3, 0, 0, 0},
        {0, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0},
    };
    for (uint8_t i = 0; i < 3; ++i) {
        const uint8_t* p = Pack(packs, 1 + i);
        EXPECT_EQ(std::vector<uint8_t>(p, p + 4),
                  (std::vector<uint8_t>{0x8F, i, uint8_t(1 + i), 0}));
        EXPECT_EQ(Text(p), sizeInfo[i]) << "size pack " << int(i);
    }
}

TEST(CDTextPacksTest, EveryPackCarriesTheGsmCrc) {
    // Both kinds of text are given, so title, performer and size packs are all checked.
    const auto packs = Build({{"A long first title", "Someone"}, {"Be", "Else"}}, "Songs", "Band");
    ASSERT_EQ(packs.size() % 18, 0u);
    for (size_t i = 0; i < packs.size() / 18; ++i) {
        const uint8_t* p = Pack(packs, i);
        EXPECT_EQ(p[16] << 8 | p[17], cdtexttest::Crc16Gsm(p, 16)) << "pack " << i;
    }
}

TEST(CDTextPacksTest, LibcdioReadsTheSameTextsPerTrack) {
    const std::vector<TrackTexts> tracks = {{"Opening", "Alice"},
                                            {"A rather longer second title", "Bob"},
                                            {"Third", "Carol"},
                                            {"Last", "Dave"}};
    const auto packs = Build(tracks, "Collected Songs", "Ensemble");
    EXPECT_EQ(Decoded(packs, CDTEXT_FIELD_TITLE, 4),
              (std::vector<std::string>{"Collected Songs", "Opening",
                                        "A rather longer second title", "Third", "Last"}));
    EXPECT_EQ(Decoded(packs, CDTEXT_FIELD_PERFORMER, 4),
              (std::vector<std::string>{"Ensemble", "Alice", "Bob", "Carol", "Dave"}));
}

TEST(CDTextPacksTest, EmptyTextBetweenTwoKeepsItsNul) {
    // Nothing is stored for the empty disc title and track 1, as no text precedes them. Track 3
    // lies between two texts and needs its lone NUL, or C would be read as track 3's title.
    const auto packs = Build({{"", ""}, {"A", ""}, {"", ""}, {"C", ""}, {"", ""}}, "");
    const uint8_t* title = Pack(packs, 0);
    EXPECT_EQ(title[1], 2);  // the first text is track 2's
    EXPECT_EQ(Text(title), (std::vector<uint8_t>{'A', 0, 0, 'C', 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(CDTextPacksTest, LongTitleContinuesAtItsCharacterPosition) {
    // Twelve of the 20 letters fill the first pack. M to T and the NUL take nine bytes of the
    // second, so X follows at text byte 9.
    const auto packs = Build({{"X", ""}}, "ABCDEFGHIJKLMNOPQRST");
    const uint8_t* second = Pack(packs, 1);
    EXPECT_EQ(second[0], 0x80);
    EXPECT_EQ(second[1], 0);  // the pack starts inside the disc title
    // Characters of this title already stored in earlier packs.
    EXPECT_EQ(second[3], 12);
    EXPECT_EQ(second[4], 'M');
    EXPECT_EQ(second[4 + 9], 'X');
}

TEST(CDTextPacksTest, MixedModeLeadsWithADashEntry) {
    // The offset moves the three listed tracks to 2, 3 and 4, and track 1 gets the dash in titles
    // and performers alike. The disc's own texts stay at index 0.
    const auto packs =
        Build({{"One", "P1"}, {"Two", "P2"}, {"Three", "P3"}}, "Mixed", "Band", /*offset=*/1);
    EXPECT_EQ(Decoded(packs, CDTEXT_FIELD_TITLE, 4),
              (std::vector<std::string>{"Mixed", "-", "One", "Two", "Three"}));
    EXPECT_EQ(Decoded(packs, CDTEXT_FIELD_PERFORMER, 4),
              (std::vector<std::string>{"Band", "-", "P1", "P2", "P3"}));
    const uint8_t* size0 = Pack(packs, packs.size() / 18 - 3);
    EXPECT_EQ(size0[4 + 2], 4);  // last track
}

TEST(CDTextPacksTest, PerformersOnlyStartAtSequenceZero) {
    // Duo, Alice and Bob take 4 + 6 + 4 = 14 bytes with their NULs, hence two performer packs.
    const auto packs = Build({{"", "Alice"}, {"", "Bob"}}, "", "Duo");
    EXPECT_EQ(Pack(packs, 0)[0], 0x81);
    EXPECT_EQ(Pack(packs, 0)[2], 0);
    const uint8_t* size0 = Pack(packs, packs.size() / 18 - 3);
    EXPECT_EQ(size0[4 + 4], 0);  // title packs
    EXPECT_EQ(size0[4 + 5], 2);  // performer packs
}

TEST(CDTextPacksTest, NonAsciiTextIsStampedInLatin1) {
    // Pure ASCII gives character code 0x01, anything else 0x00. In the third title the accented z
    // falls back to a plain z, while the first letter has no base and becomes '?'. Its literal is
    // split because the 'd' would otherwise be read as part of the hex escape.
    const struct {
        const char* title;
        uint8_t characterCode;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"Plain", 0x01, {'P', 'l', 'a', 'i', 'n', 0}},
        {"Caf\xC3\xA9", 0x00, {'C', 'a', 'f', 0xE9, 0}},
        {"\xC5\x81\xC3\xB3"
         "d\xC5\xBA",
         0x00,
         {'?', 0xF3, 'd', 'z', 0}},
        {"Na\xEFve", 0x00, {'N', 'a', 0xEF, 'v', 'e', 0}},  // already Latin-1
    };
    for (const auto& c : cases) {
        // One track without texts is needed, since an empty list gives no packs at all.
        const auto packs = Build({{"", ""}}, c.title);
        const uint8_t* title = Pack(packs, 0);
        EXPECT_EQ(std::vector<uint8_t>(title + 4, title + 4 + c.bytes.size()), c.bytes) << c.title;
        EXPECT_EQ(Pack(packs, packs.size() / 18 - 3)[4], c.characterCode) << c.title;
    }
}

// What the editor warns of: exactly the texts that would be stamped with a '?'.
TEST(CDTextPacksTest, UnwritableCharactersAreFoundBeforeTheyBecomeQuestionMarks) {
    const struct {
        const char* text;
        bool unwritable;
    } cases[] = {
        {"Plain", false},
        {"Who? Me?", false},                                   // a real question mark
        {"Caf\xC3\xA9", false},                               // Latin-1
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", true},                // Ł has no Latin-1 base
        {"\xC5\x91", false},                                  // ő becomes o
        {"\xE6\x9D\xB1\xE4\xBA\xAC", true},                  // Japanese
        {"\xF0\x9F\x8E\xB5", true},                           // beyond the BMP
        {"Na\xEFve", false},                                   // a stray Latin-1 byte stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cdtext::HasUnwritable(c.text), c.unwritable) << c.text;
        // A question mark added by the conversion shows as a changed first position. A real one
        // must therefore have only one-byte characters before it: after a two-byte letter it would
        // move from index 2 to 1 with nothing lost.
        EXPECT_EQ(cdtext::HasUnwritable(c.text),
                  cdtext::ToLatin1(c.text).find('?') != std::string(c.text).find('?'))
            << c.text;
    }
}

TEST(CDTextPacksTest, LongTextsStopAtTheBlockLimit) {
    // A hundred titles of 160 bytes with their NULs need 1,334 packs, far beyond the limit, even
    // before the performers.
    std::vector<TrackTexts> tracks(99, TrackTexts{std::string(159, 't'), std::string(159, 'p')});
    const auto packs = Build(tracks, std::string(159, 'd').c_str());
    ASSERT_EQ(packs.size(), 256u * 18);
    // The sequence number is one byte, so 256 packs use each value from 0 to 255 once.
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(Pack(packs, i)[2], i) << "sequence of pack " << i;
    const uint8_t* size0 = Pack(packs, 253);
    EXPECT_EQ(size0[0], 0x8F);
    // The size packs keep their three places even when texts are cut: 256 - 3 = 253 are left for
    // titles and performers.
    EXPECT_EQ(size0[4 + 4] + size0[4 + 5], 253);
    EXPECT_EQ(Pack(packs, 254)[4 + 8], 255);  // last sequence number
}

TEST(CDTextPacksTest, NoTrackEntriesGiveNothing) {
    FS_List empty;
    // A disc title alone is not enough, and a null list counts as an empty one.
    EXPECT_TRUE(CreateCDTextData(9, &empty, "Title", "", "", "", "", 0).empty());
    EXPECT_TRUE(CreateCDTextData(9, nullptr, "Title", "", "", "", "", 0).empty());
}

}  // namespace
