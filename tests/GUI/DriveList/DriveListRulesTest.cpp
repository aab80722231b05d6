/*
 * Checks the rules behind the drive list on plain values, with no drive or window involved. Discs
 * are classified from their reported facts, speed masks become text, the speed ranges of several
 * recorders settle on a common speed, and drive titles and model matches are compared as whole
 * strings. Most tests walk a table whose rows pair an input with its expected result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "GUI/DriveList/DriveListRules.h"

namespace gui {
namespace {

// Status 0 or 4 gives a blank DVD whatever the specification says: {5, 0} is blank although {5, 1}
// is a DVD+RW. Specifications outside 1 to 8 fall to kOtherDVD.
TEST(ClassifyDisc, DvdsByTheirSpecificationAndBlankFirst) {
    const struct {
        uint8_t dvdSpec;
        uint8_t discStatus;
        DiscTypeEnum expected;
    } cases[] = {{1, 1, kDVDROM},    {2, 1, kDVDMinusR},  {3, 2, kDVDMinusRW}, {4, 1, kDVDPlusR},
                 {5, 1, kDVDPlusRW}, {6, 1, kDVDPlusRDL}, {7, 1, kDVDRAM},     {8, 1, kDVDMinusRDL},
                 {0, 1, kOtherDVD},  {9, 1, kOtherDVD},   {200, 2, kOtherDVD}, {5, 0, kBlankDVD},
                 {1, 4, kBlankDVD}};
    for (const auto& c : cases) {
        const DiscFacts disc{1, c.discStatus, c.dvdSpec, 0, {}};
        EXPECT_EQ(classifyDisc(disc, true), c.expected)
            << int(c.dvdSpec) << "/" << int(c.discStatus);
        // For DVDs the flag makes no difference, unlike for CDs of type 0x30 below.
        EXPECT_EQ(classifyDisc(disc, false), c.expected);
    }
}

TEST(ClassifyDisc, CdsByDiscTypeAndTracks) {
    // The track values decide between the kinds: zeros alone make audio, 8 then 0 mixed mode,
    // zeros followed by 9 a CD Extra, and an unknown 255 counts as data.
    const std::vector<uint16_t> audio{0, 0}, data{8}, xa{9, 0 + 9}, mixed{8, 0}, extra{0, 0, 9},
        other{255};
    const struct {
        uint8_t discType;
        uint8_t discStatus;
        const std::vector<uint16_t>* tracks;
        DiscTypeEnum oneDrive;
        DiscTypeEnum allDrives;
    } cases[] = {
        {0x00, 0, &audio, kBlankCD, kBlankCD},
        {0x10, 1, &data, kCDI, kCDI},
        {0xFF, 1, &data, kOtherCD, kOtherCD},
        {0x00, 1, &audio, kAudioCD, kAudioCD},
        {0x00, 2, &data, kDataCD, kDataCD},
        {0x20, 1, &xa, kCDROMXA, kCDROMXA},
        {0x20, 1, &mixed, kMixedModeCD, kMixedModeCD},
        {0x00, 1, &extra, kCDExtra, kCDExtra},
        {0x00, 1, &other, kDataCD, kDataCD},
        {0x30, 1, &audio, kOtherCD, kNoDisc},
    };
    for (const auto& c : cases) {
        const DiscFacts disc{0, c.discStatus, 0, c.discType, *c.tracks};
        EXPECT_EQ(classifyDisc(disc, true), c.oneDrive) << int(c.discType);
        EXPECT_EQ(classifyDisc(disc, false), c.allDrives) << int(c.discType);
    }
}

TEST(SpeedListText, MasksBecomeSpeedLists) {
    // Each set bit picks one speed from the list for its medium: 0x77 has bits 0, 1, 2, 4, 5 and
    // 6, giving 1, 2, 4, 8, 10, 12. Only an empty mask reads N/A; 0x800 has a bit past the DVD
    // list and gives an empty text.
    const struct {
        uint32_t mask;
        int bits;
        const char* expected;
    } cases[] = {{0x77, kCDSpeedBits, "1, 2, 4, 8, 10, 12"},
                 {0x80000001u, kCDSpeedBits, "1, 62"},
                 {0x800u, kDVDSpeedBits, ""},
                 {0, kDVDSpeedBits, "N/A"},
                 {0, kCDSpeedBits, "N/A"},
                 {0x1, kDVDSpeedBits, "1"}};
    for (const auto& c : cases)
        EXPECT_EQ(speedListText(c.mask, c.bits), QString::fromLatin1(c.expected)) << c.mask;
}

TEST(SettleCommonSpeed, TheHighestSpeedEveryRecorderHolds) {
    // The returned maximum is the highest top of the ranges, not the settled speed: 4-16 and 4-12
    // settle at 12 but return 16. With no range that tells a speed it is 1.
    const struct {
        std::vector<SpeedRange> ranges;
        std::vector<uint32_t> settled;
        uint32_t maximum;
    } cases[] = {
        {{{4, 16}, {4, 12}}, {12, 12}, 16},
        {{{8, 16}, {1, 4}}, {8, 4}, 16},
        // No common speed: each keeps the last speed its own range held.
        {{{4, 16}, {2, 8}, {18, 24}}, {16, 8, 18}, 24},
        {{}, {}, 1},
        // A disc that told no speed yet lowers no other one and takes the speed found.
        {{{4, 16}, {0, 0}, {4, 12}}, {12, 12, 12}, 16},
        {{{0, 0}, {8, 16}, {1, 4}}, {16, 8, 4}, 16},
        {{{0, 0}, {0, 0}}, {0, 0}, 1},
    };
    // Taken by value because settleCommonSpeed writes each settled speed into the ranges it is
    // given, and the table is const.
    for (auto c : cases) {
        EXPECT_EQ(settleCommonSpeed(c.ranges), c.maximum);
        std::vector<uint32_t> settled;
        for (const SpeedRange& r : c.ranges)
            settled.push_back(r.settled);
        EXPECT_EQ(settled, c.settled);
    }
}

TEST(DriveTexts, TitlesInterfacesAndWriteContinueModels) {
    EXPECT_EQ(driveTitle(2, "QUILLMAR", "EMU DVD", "USB2", true),
              QStringLiteral("2. QUILLMAR EMU DVD @ USB2"));
    EXPECT_EQ(driveTitle(1, "QUILLMAR", "EMU CD", "ATAPI", false),
              QStringLiteral("1. QUILLMAR EMU CD"));
    EXPECT_EQ(interfaceText("USB2"), QStringLiteral("usb"));
    EXPECT_EQ(interfaceText("FireWire"), QStringLiteral("firewire"));
    // The model must match to the blank: two spaces before CRX175A match, one does not. Null names
    // are accepted and match nothing.
    EXPECT_TRUE(isWriteContinueModel("SONY", "CD-RW  CRX175A"));
    EXPECT_FALSE(isWriteContinueModel("SONY", "CD-RW CRX175A"));
    EXPECT_FALSE(isWriteContinueModel("QUILLMAR", "CD-RW  CRX175A"));
    EXPECT_FALSE(isWriteContinueModel(nullptr, nullptr));
}

}  // namespace
}  // namespace gui
