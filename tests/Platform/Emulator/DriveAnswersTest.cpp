// Answers that real tools rely on: MODE SELECT, READ SUB-CHANNEL, READ CD MSF, MECHANISM
// STATUS, SEEK, READ BUFFER, REZERO UNIT, GET PERFORMANCE asked header first, DVD media
// identifiers and write speeds that agree between page 2Ah and GET PERFORMANCE.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Answer;
using emulatortest::B;
using emulatortest::Send;
using emulatortest::SendData;
using emulatortest::SenseOf;

// Sends command blocks spelled out byte by byte and checks the answer's bytes or its sense. The
// mode tests run a cycle: read a page with its header, clear the header's length, change a few
// bytes, send the list back and read the page again. The audio tests share a hand-built two-track
// disc, and some depend on the head position that an earlier command left behind. The remaining
// tests ask about one fact in two ways, such as a header's count against the descriptors
// delivered, or look for the maker's name in the media data.
constexpr uint32_t kBadParameter = SenseOf(5, 0x26, 0);

// The write parameters page as MODE SENSE returns it, header included.
std::vector<uint8_t> SenseWritePage(drive::ScsiTransport& ch) {
    // The 60 bytes are the 8-byte header and a 52-byte page, so byte n of the page is found at
    // index 8 + n in all these tests.
    return Send(ch, {0x5A, 0, 0x05, 0, 0, 0, 0, 0, 60, 0}, 60).data;
}

// MODE SELECT(10) of a whole parameter list.
Answer Select(drive::ScsiTransport& ch, std::vector<uint8_t> list) {
    // The size is taken in its own statement because the list is moved away in the call below;
    // reading it among the arguments could see an already emptied vector.
    const auto n = static_cast<uint32_t>(list.size());
    return SendData(ch, {0x55, 0x10, 0, 0, 0, 0, 0, B(n, 8), B(n, 0), 0}, std::move(list));
}

// A list as a careful host sends it: what MODE SENSE returned with the header's length cleared.
std::vector<uint8_t> Cleared(std::vector<uint8_t> list) {
    // The drive returned 58 here, the 60 bytes less the field's own two. Sent back unchanged, that
    // value is refused, as the first refused case shows.
    list[0] = list[1] = 0;
    return list;
}

TEST(ModeSelect, WriteParametersAreKeptAndStrictFieldsRefused) {
    emulatortest::TestDrive d;
    auto page = SenseWritePage(*d.channel);
    ASSERT_EQ(page.size(), 60u);

    auto tao = Cleared(page);
    // 40h, 10h and 02h are added up here: underrun protection, test write and the write type.
    tao[8 + 2] = 0x52;  // BUFE, test write, session at once
    // C0h puts 3 in the multi-session field in the top two bits; the 4 below it is the track mode.
    tao[8 + 3] = 0xC4;  // next session allowed, data track
    tao[8 + 4] = 10;    // Mode 2 Form 1
    ASSERT_TRUE(Select(*d.channel, tao).Good());
    auto back = SenseWritePage(*d.channel);
    EXPECT_EQ(back[8 + 2], 0x52);
    EXPECT_EQ(back[8 + 3], 0xC4);
    EXPECT_EQ(back[8 + 4], 10);
    // 85h is page 05h with the top bits set to 2, which asks for default values instead of current
    // ones. They must equal the page read before any change.
    auto defaults = Send(*d.channel, {0x5A, 0, 0x85, 0, 0, 0, 0, 0, 60, 0}, 60).data;
    EXPECT_EQ(defaults, page) << "default values stay those of the drive";

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Each case spoils one byte of a list that starts out as the drive's own page, so the refusal
    // can be put down to that byte. For instance, 84h is 2 in the multi-session field with track
    // mode 4.
    const Case refused[] = {
        {"mode data length in the header", 1, 58},
        {"block descriptors", 7, 8},
        {"PS bit", 8, 0x85},
        {"data block type the drive lacks", 8 + 4, 7},
        {"write type the drive lacks", 8 + 2, 0x0F},
        {"multi-session field 2", 8 + 3, 0x84},
        {"page length", 9, 0x30},
        {"page the drive lacks", 8, 0x0B},
    };
    for (const auto& c : refused) {
        auto list = Cleared(page);
        list[c.at] = c.value;
        EXPECT_EQ(Select(*d.channel, list).Sense(), kBadParameter) << c.what;
    }
    // The 10 comes from the list accepted earlier.
    EXPECT_EQ(SenseWritePage(*d.channel)[8 + 4], 10) << "a refused list changes nothing";
}

// The probes for underrun protection: BUFE sticks, else the vendor link switch, else neither.
TEST(ModeSelect, UnderrunProtectionFollowsTheDrive) {
    // The three models differ step by step: the stock one keeps BUFE, linked swaps it for the
    // vendor page, and plain is linked without that page.
    RecorderModel linked = CdRecorderModel();
    linked.bufferUnderrunFree = false;
    linked.vendorLinkPage = true;
    RecorderModel plain = linked;
    plain.vendorLinkPage = false;
    struct Case {
        RecorderModel model;
        bool bufeSticks;
        bool linkSwitch;
    };
    for (const auto& c : {Case{CdRecorderModel(), true, false}, Case{linked, false, true},
                          Case{plain, false, false}}) {
        emulatortest::TestDrive d(c.model);
        auto list = Cleared(SenseWritePage(*d.channel));
        list[8 + 2] |= 0x40;
        // A drive without BUFE still accepts the list and simply drops the bit, so good status
        // proves nothing; the page has to be read back.
        ASSERT_TRUE(Select(*d.channel, list).Good());
        EXPECT_EQ((SenseWritePage(*d.channel)[8 + 2] & 0x40) != 0, c.bufeSticks);
        auto link = Send(*d.channel, {0x5A, 0, 0x30, 0, 0, 0, 0, 0, 24, 0}, 24);
        ASSERT_EQ(link.Good(), c.linkSwitch);
        // Without the page the command failed, so there is no list to change and send back.
        if (!c.linkSwitch)
            continue;
        auto on = Cleared(link.data);
        on[8 + 3] = 0x01;
        ASSERT_TRUE(Select(*d.channel, on).Good());
        EXPECT_EQ(Send(*d.channel, {0x5A, 0, 0x30, 0, 0, 0, 0, 0, 24, 0}, 24).data[8 + 3], 1);
    }
}

// A disc of two audio tracks of 1000 blocks each, at 0 to 999 and 1000 to 1999, with the lead-out
// at 2000. The 150-block pre-gap of track 2 takes blocks 850 to 999. One track has an ISRC and the
// other has none, so both answers can be checked.
class AudioDiscTest : public ::testing::Test {
  protected:
    emulatortest::TestDrive drive;

    void SetUp() override {
        auto m = std::make_shared<Medium>();
        m->profile = profile::kCdRom;
        m->mcn = "0123456789012";
        TrackInfo one;
        one.length = 1000;
        one.mode = SectorMode::Audio;
        one.control = 0;
        one.isrc = "QMXYZ2600001";
        // Track 2 starts as a copy, so length, mode and control carry over; the ISRC must be
        // cleared below or both tracks would report the same one.
        TrackInfo two = one;
        two.number = 2;
        two.start = 1000;
        two.pregap = 150;
        two.isrc.clear();
        m->tracks = {one, two};
        m->sessions = {SessionInfo{1, 1, 2, 2000, 0x00}};
        drive.Load(m);
    }
};

TEST_F(AudioDiscTest, SubChannelGivesPositionCatalogueAndIsrc) {
    auto& ch = *drive.channel;
    // The seek comes first because READ SUB-CHANNEL reports where the head is. Block 900 lies in
    // the pre-gap of track 2, 100 blocks before its start, hence index 0 and a relative address of
    // -100.
    ASSERT_TRUE(Send(ch, {0x2B, 0, 0, 0, B(900, 8), B(900, 0), 0, 0, 0, 0}).Good());
    auto pos = Send(ch, {0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}, 16);
    ASSERT_TRUE(pos.Good());
    ASSERT_EQ(pos.data.size(), 16u);
    EXPECT_EQ(pos.data[3], 12);  // data length
    EXPECT_EQ(pos.data[6], 2);   // in the pre-gap of track 2
    EXPECT_EQ(pos.data[7], 0);   // index 0
    EXPECT_EQ(pos.data[11], 900 % 256);
    // The four bytes are joined and then read as a signed number: FFFFFF9Ch is -100.
    EXPECT_EQ(static_cast<int32_t>(pos.data[12] << 24 | pos.data[13] << 16 | pos.data[14] << 8 |
                                   pos.data[15]),
              -100);

    auto mcn = Send(ch, {0x42, 0, 0x40, 0x02, 0, 0, 0, 0, 24, 0}, 24);
    ASSERT_TRUE(mcn.Good());
    // The top bit of byte 8 says whether the catalogue number is valid; its 13 digits follow in
    // bytes 9 to 21.
    EXPECT_EQ(mcn.data[8] & 0x80, 0x80);
    EXPECT_EQ(std::string(mcn.data.begin() + 9, mcn.data.begin() + 22), "0123456789012");

    auto isrc = Send(ch, {0x42, 0, 0x40, 0x03, 0, 0, 1, 0, 24, 0}, 24);
    ASSERT_TRUE(isrc.Good());
    EXPECT_EQ(isrc.data[8] & 0x80, 0x80);
    EXPECT_EQ(std::string(isrc.data.begin() + 9, isrc.data.begin() + 21), "QMXYZ2600001");
    // A track without an ISRC answers normally with the valid bit clear, while track 9, which does
    // not exist, is refused.
    EXPECT_EQ(Send(ch, {0x42, 0, 0x40, 0x03, 0, 0, 2, 0, 24, 0}, 24).data[8] & 0x80, 0);
    EXPECT_EQ(Send(ch, {0x42, 0, 0x40, 0x03, 0, 0, 9, 0, 24, 0}, 24).Sense(), SenseOf(5, 0x24, 0));
    // With the sub-channel bit of byte 2 clear, the 4-byte header comes alone although 16 bytes
    // were asked for.
    auto headerOnly = Send(ch, {0x42, 0, 0x00, 0x01, 0, 0, 0, 0, 16, 0}, 16);
    EXPECT_EQ(headerOnly.data.size(), 4u);
}

TEST_F(AudioDiscTest, ReadCdMsfMatchesReadCd) {
    auto& ch = *drive.channel;
    const uint32_t lba = 1000;
    // Each block gives 2352 bytes of main channel and 16 of formatted Q, 2368 in all.
    auto byLba = Send(ch, {0xBE, 0, 0, 0, B(lba, 8), B(lba, 0), 0, 0, 2, 0xF8, 0x02, 0}, 2 * 2368);
    // 1000 + 150 = 1150 blocks = 00:15:25; two blocks end at 00:15:27.
    auto byMsf = Send(ch, {0xB9, 0, 0, 0, 15, 25, 0, 15, 27, 0xF8, 0x02, 0}, 2 * 2368);
    ASSERT_TRUE(byLba.Good());
    ASSERT_TRUE(byMsf.Good());
    EXPECT_EQ(byMsf.data, byLba.data);
    // The end lies before the start, which is an invalid field and not an address out of range.
    EXPECT_EQ(Send(ch, {0xB9, 0, 0, 0, 15, 27, 0, 15, 25, 0x10, 0, 0}, 2352).Sense(),
              SenseOf(5, 0x24, 0));
    // 00:00:01 is frame 1, or block 1 - 150 = -149, before the start of the program area.
    EXPECT_EQ(Send(ch, {0xB9, 0, 0, 0, 0, 1, 0, 0, 3, 0x10, 0, 0}, 2352).Sense(),
              SenseOf(5, 0x21, 0));
}

TEST_F(AudioDiscTest, HeadCommandsAndBuffer) {
    auto& ch = *drive.channel;
    // Block 2000 is the lead-out; the last block a seek can reach is 1999.
    EXPECT_EQ(Send(ch, {0x2B, 0, 0, 0, B(2000, 8), B(2000, 0), 0, 0, 0, 0}).Sense(),
              SenseOf(5, 0x21, 0));
    ASSERT_TRUE(Send(ch, {0x2B, 0, 0, 0, B(1500, 8), B(1500, 0), 0, 0, 0, 0}).Good());
    auto mech = Send(ch, {0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 8);
    ASSERT_TRUE(mech.Good());
    EXPECT_EQ(mech.data[3] << 8 | mech.data[4], 1500);
    // REZERO UNIT takes the head back to block 0. The low byte alone shows it, since for 1500 that
    // byte was 220.
    ASSERT_TRUE(Send(ch, {0x01, 0, 0, 0, 0, 0}).Good());
    EXPECT_EQ(Send(ch, {0xBD, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0}, 8).data[4], 0);

    // Ten blocks from 1990 end exactly at 1999; from 1991 they would run into the lead-out.
    EXPECT_TRUE(Send(ch, {0x2F, 0, 0, 0, B(1990, 8), B(1990, 0), 0, 0, 10, 0}).Good());
    EXPECT_EQ(Send(ch, {0x2F, 0, 0, 0, B(1991, 8), B(1991, 0), 0, 0, 10, 0}).Sense(),
              SenseOf(5, 0x21, 0));
    // The block is marked after the same range has verified well, so the medium error that follows
    // comes from the mark alone.
    drive.recorder->AddUnreadableBlocks(1995);
    EXPECT_EQ(Send(ch, {0x2F, 0, 0, 0, B(1990, 8), B(1990, 0), 0, 0, 10, 0}).Sense(),
              SenseOf(3, 0x11, 0));

    auto descriptor = Send(ch, {0x3C, 0x03, 0, 0, 0, 0, 0, 0, 4, 0}, 4);
    ASSERT_TRUE(descriptor.Good());
    // The capacity has just three bytes here, so a buffer size of 16 MB or more would not fit the
    // comparison.
    EXPECT_EQ(descriptor.data[1] << 16 | descriptor.data[2] << 8 | descriptor.data[3],
              static_cast<int>(drive.recorder->Model().bufferSizeKB) * 1024);
    EXPECT_EQ(Send(ch, {0x3C, 0x02, 0, 0, 0, 0, 0, 2, 0, 0}, 512).data.size(), 512u);
    EXPECT_EQ(Send(ch, {0x3C, 0x0A, 0, 0, 0, 0, 0, 0, 4, 0}, 4).Sense(), SenseOf(5, 0x24, 0));
}

uint32_t DataLength(const Answer& a) {
    // The first byte is widened before the shift by 24, where a plain int could run into its sign
    // bit. The length leaves out its own four bytes.
    return uint32_t{a.data[0]} << 24 | a.data[1] << 16 | a.data[2] << 8 | a.data[3];
}

// A host that asks for the header first learns how many descriptors there are.
TEST(GetPerformance, HeaderCountsEveryDescriptorAvailable) {
    emulatortest::TestDrive d;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRw));
    const auto& drive = d.recorder->Model().dvdWriteSpeeds;
    // A DVD+RW is offered up to 8x only.
    const auto speeds = static_cast<size_t>(std::count_if(
        drive.begin(), drive.end(), [](const WriteSpeed& s) { return s.kBps <= 8 * 1385; }));
    for (uint8_t type : {0x00, 0x03}) {
        // A descriptor count of 0 asks for the header alone, whose length must still tell how much
        // there is to fetch.
        auto header = Send(*d.channel, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 0, type, 0}, 8);
        ASSERT_TRUE(header.Good());
        ASSERT_EQ(header.data.size(), 8u);
        // The length covers the other four header bytes and 16 for each descriptor: three
        // descriptors give 52, and (52 - 4) / 16 is 3 again.
        const uint32_t available = (DataLength(header) - 4) / 16;
        EXPECT_EQ(available, type == 0x03 ? speeds : 1u) << int{type};
        auto all = Send(*d.channel, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, B(available, 0), type, 0},
                        8 + 16 * available);
        EXPECT_EQ(all.data.size(), 8 + 16 * available);
    }
}

// A drive that cannot write the medium lists no write speed anywhere.
TEST(WriteSpeeds, CapabilitiesPageAgreesWithGetPerformance) {
    // Declared before the media so that it is destroyed after them; the pressed disc is built from
    // an image in this directory.
    testsupport::TempDir dir;
    const auto image = dir.WriteFile("disc.iso", std::string(32 * 2048, 'x'));
    std::string error;
    struct Case {
        std::shared_ptr<Medium> medium;
        size_t speeds;
    };
    const RecorderModel model = DvdRecorderModel();
    const Case cases[] = {
        {MakePressedMedium(image.string(), PressedKind::DvdRom, &error), 0},
        {MakeBlankMedium(BlankKind::DvdPlusR), model.dvdWriteSpeeds.size()},
        {MakeBlankMedium(BlankKind::CdR), model.cdWriteSpeeds.size()},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d(model);
        d.Load(c.medium);
        auto page = Send(*d.channel, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, 255);
        ASSERT_TRUE(page.Good());
        EXPECT_EQ(size_t{page.data[8 + 30]} << 8 | page.data[8 + 31], c.speeds);
        auto perf = Send(*d.channel, {0xAC, 0, 0, 0, 0, 0, 0, 0, 0, 16, 3, 0}, 8 + 16 * 16);
        // The count is taken from the length in the header, not from the bytes received.
        EXPECT_EQ((DataLength(perf) - 4) / 16, c.speeds);
    }
}

TEST(DvdMediaId, RecordableKindsNameTheirMaker) {
    struct Case {
        BlankKind kind;
        uint8_t format;
        // The offset includes the 4-byte header of the answer, so 4 + 19 is byte 19 of the
        // structure itself.
        size_t at;  // manufacturer in the answer
    };
    // DVD+RW appears twice because it names its maker at the same place in both format 11h and
    // format 00h.
    const Case cases[] = {
        {BlankKind::DvdPlusRw, 0x11, 4 + 19},  {BlankKind::DvdPlusR, 0x11, 4 + 19},
        {BlankKind::DvdPlusRDl, 0x11, 4 + 19}, {BlankKind::DvdPlusRw, 0x00, 4 + 19},
        {BlankKind::DvdMinusR, 0x0E, 4 + 17},  {BlankKind::DvdMinusRw, 0x0E, 4 + 17},
    };
    for (const auto& c : cases) {
        emulatortest::TestDrive d;
        d.Load(MakeBlankMedium(c.kind));
        auto a = Send(*d.channel, {0xAD, 0, 0, 0, 0, 0, 0, c.format, 0x10, 0x04, 0, 0}, 0x1004);
        ASSERT_TRUE(a.Good()) << int{c.format};
        EXPECT_EQ(std::string(a.data.begin() + static_cast<long>(c.at),
                              a.data.begin() + static_cast<long>(c.at) + 6),
                  "QUILLM");
    }
    emulatortest::TestDrive d;
    d.Load(MakeBlankMedium(BlankKind::DvdMinusR));
    // Format 11h belongs to the plus media, so a DVD-R refuses it as incompatible with the medium.
    EXPECT_EQ(Send(*d.channel, {0xAD, 0, 0, 0, 0, 0, 0, 0x11, 1, 4, 0, 0}, 260).Sense(),
              SenseOf(5, 0x30, 2));
}

}  // namespace
}  // namespace platform::emulator
