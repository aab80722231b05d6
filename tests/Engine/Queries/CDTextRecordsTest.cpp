// Texts from CD-Text packs, as the lead-in gives them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Engine/Queries/CDTextRecords.h"

namespace {

using engine::queries::DecodeCDTextPacks;

// Builds CD-Text packs from short descriptions, runs them through DecodeCDTextPacks and compares
// the title and performer of each record, with record 0 for the disc and one for each track. Bytes
// lays the packs out as 18-byte blocks, and a table of cases supplies them with the expected
// texts.
struct Pack {
    uint8_t type;
    uint8_t track;
    std::string text;  // up to 12 bytes; the rest is zero
};

// The text starts at byte 4. Bytes 2 and 3 and the two checksum bytes at the end stay zero, and
// the packs are decoded all the same.
std::vector<uint8_t> Bytes(const std::vector<Pack>& packs) {
    std::vector<uint8_t> out;
    for (const Pack& p : packs) {
        uint8_t b[18] = {p.type, p.track};
        std::memcpy(b + 4, p.text.data(), std::min<size_t>(p.text.size(), 12));
        out.insert(out.end(), b, b + 18);
    }
    return out;
}

// Both lists of expected texts need tracks + 1 entries, since the loop indexes them by record
// without a check.
struct Case {
    const char* what;
    std::vector<Pack> packs;
    uint16_t tracks;
    std::vector<std::string> titles;  // records 0..tracks
    std::vector<std::string> performers;
};

// Texts with zeros inside are given with their length, or they would end at the first zero. In the
// first case "Seven" starts track 2 within track 1's pack, and "th" completes it.
TEST(CDTextRecordsTest, Cases) {
    const std::string longTitle(200, 'L');
    std::vector<Pack> longPacks;
    // 200 bytes make 16 full packs and one of 8, whose zero filling ends the title.
    for (size_t at = 0; at < longTitle.size(); at += 12)
        longPacks.push_back({0x80, 1, longTitle.substr(at, 12)});
    const Case cases[] = {
        {"a title runs on into the next pack",
         {{0x80, 1, std::string("Sixsix\0Seven", 12)}, {0x80, 2, std::string("th\0", 3)}},
         2,
         {"", "Sixsix", "Seventh"},
         {"", "", ""}},
        {"a genre pack moves the track counter but stores nothing",
         {{0x87, 0, std::string("Rock\0Jazz\0", 10)}, {0x81, 1, std::string("P1\0", 3)}},
         2,
         {"", "", ""},
         {"", "P1", ""}},
        {"packs above the track count are skipped",
         {{0x80, 3, std::string("Ghost\0", 6)}, {0x80, 1, std::string("Real\0", 5)}},
         2,
         {"", "Real", ""},
         {"", "", ""}},
        {"reading stops at the size information",
         {{0x80, 1, std::string("One\0", 4)}, {0x8F, 0, ""}, {0x80, 2, std::string("Two\0", 4)}},
         2,
         {"", "One", ""},
         {"", "", ""}},
        {"ISO 8859-1, the code of a disc without size information, becomes UTF-8",
         {{0x80, 1, std::string("\xDCn\xEF\0", 4)}},
         1,
         {"", "\xC3\x9Cn\xC3\xAF"},
         {"", ""}},
        {"ISO 646 keeps no byte above 7Fh",
         {{0x80, 1, std::string("A\xDC\0", 3)}, {0x8F, 0, std::string("\x01", 1)}},
         1,
         {"", "A\xEF\xBF\xBD"},
         {"", ""}},
        {"a title of 200 bytes is cut to 159",
         longPacks,
         1,
         {"", longTitle.substr(0, 159)},
         {"", ""}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = Bytes(c.packs);
        std::vector<AudioCDText> records(c.tracks + 1u);
        // A record that the decoder never touches then reads as empty text.
        std::memset(records.data(), 0, records.size() * sizeof(AudioCDText));
        // The second argument counts packs, not bytes.
        DecodeCDTextPacks(bytes.data(), c.packs.size(), c.tracks, records.data());
        for (size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].title, c.titles[i]) << c.what << ", record " << i;
            EXPECT_EQ(records[i].performer, c.performers[i]) << c.what << ", record " << i;
        }
    }
}

}  // namespace
