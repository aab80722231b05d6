// What a drive reports of each kind of blank medium, and the answers whose shape depends on
// the drive (track information length, layers, speeds, buffer).

#include <gtest/gtest.h>

#include <algorithm>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"

namespace platform::emulator {
namespace {

using emulatortest::Answer;
using emulatortest::Be32;
using emulatortest::Send;
using emulatortest::SenseOf;

// Loads blank media into an emulated drive, sends raw command blocks over its channel and checks
// single bytes of the answers. The small query methods wrap the commands that several tests
// repeat; rarer commands are spelled out in place. A refused command is recognised by its sense,
// compared with SenseOf(key, code, qualifier). The tests on blank media go kind by kind with a
// fresh drive for each, while the later ones change the recorder model or the medium and expect
// the answer to change with it.
class Drive : public emulatortest::TestDrive {
  public:
    using TestDrive::TestDrive;
    Answer DiscInfo() { return Send(*channel, {0x51, 0, 0, 0, 0, 0, 0, 0, 64, 0}, 64); }
    // Byte 1 set to 1 makes the drive read the address field as a track number. The number fills
    // just the low byte of that field, and FFh asks for the invisible track.
    Answer TrackInfo(uint8_t number) {
        return Send(*channel, {0x52, 1, 0, 0, 0, number, 0, 0, 64, 0}, 64);
    }
    Answer FormatCapacities() { return Send(*channel, {0x23, 0, 0, 0, 0, 0, 0, 0, 252, 0}, 252); }
    // Eight bytes are enough: the feature header ends with the current profile, high byte first.
    // The status is not checked here, so a command that returns fewer than eight bytes would make
    // the indexing invalid.
    uint16_t Profile() {
        auto a = Send(*channel, {0x46, 0, 0, 0, 0, 0, 0, 0, 8, 0}, 8);
        return static_cast<uint16_t>(a.data[6] << 8 | a.data[7]);
    }
};

TEST(BlankMedia, EachKindReportsItsStateAndCapacity) {
    struct Case {
        BlankKind kind;
        uint16_t profile;
        // The low two bits give the disc status, the next two the state of the last session, and
        // 10h marks erasable media. DVD-RAM's 1Fh therefore sets both fields to 3 on an erasable
        // disc.
        uint8_t discStatusByte;  // READ DISC INFORMATION byte 2
        uint32_t freeBlocks;     // of track 1 (0: not a blank track)
        uint8_t capacityType;    // READ FORMAT CAPACITIES current descriptor
        uint8_t firstFormat;     // first formattable type, FFh: none
    };
    const Case cases[] = {
        {BlankKind::CdR, 0x09, 0x00, 359849, 1, 0xFF},
        {BlankKind::CdRw, 0x0A, 0x10, 359849, 1, 0x00},
        {BlankKind::DvdMinusR, 0x11, 0x00, 2298496, 1, 0xFF},
        {BlankKind::DvdMinusRw, 0x14, 0x10, 2298496, 1, 0x00},
        {BlankKind::DvdPlusR, 0x1B, 0x00, 2295104, 1, 0xFF},
        {BlankKind::DvdPlusRw, 0x1A, 0x10, 2295104, 1, 0x26},
        {BlankKind::DvdPlusRDl, 0x2B, 0x00, 4173824, 1, 0xFF},
        {BlankKind::DvdRam, 0x12, 0x1F, 0, 2, 0x00},
    };
    for (const auto& c : cases) {
        Drive d;
        d.Load(MakeBlankMedium(c.kind));
        SCOPED_TRACE(static_cast<int>(c.kind));
        EXPECT_EQ(d.Profile(), c.profile);
        auto info = d.DiscInfo();
        ASSERT_TRUE(info.Good());
        EXPECT_EQ(info.data[2], c.discStatusByte);
        auto track = d.TrackInfo(1);
        ASSERT_TRUE(track.Good());
        // DVD-RAM has 0 in the table and skips these checks, since its track is not a blank one.
        if (c.freeBlocks) {
            EXPECT_EQ(track.data[6] & 0x40, 0x40);  // blank
            EXPECT_EQ(track.data[7] & 0x01, 0x01);  // next writable address valid
            EXPECT_EQ(Be32(track.data, 12), 0u);
            // With the next writable address at 0, the free blocks are the whole capacity.
            EXPECT_EQ(Be32(track.data, 16), c.freeBlocks);
            EXPECT_EQ(d.TrackInfo(0xFF).data[2], 1);  // the invisible track
            EXPECT_EQ(Send(*d.channel, {0x43, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12).Sense(),
                      SenseOf(5, 0x24, 0));
        }
        auto caps = d.FormatCapacities();
        ASSERT_TRUE(caps.Good());
        EXPECT_EQ(caps.data[8] & 0x03, c.capacityType);
        // Byte 3 is the length of the list. A value of 8 means that the current descriptor stands
        // alone; anything longer puts the first formattable descriptor at byte 12, with its type
        // in the upper six bits of byte 16. Type 26h is thus sent as 98h, and 98h >> 2 gives 26h
        // again.
        EXPECT_EQ(caps.data[3] > 8 ? caps.data[16] >> 2 : 0xFF, c.firstFormat);
    }
}

TEST(BlankMedia, RecordableCdHasAtipAndLastPossibleLeadOut) {
    for (bool rewritable : {false, true}) {
        Drive d;
        d.Load(MakeBlankMedium(rewritable ? BlankKind::CdRw : BlankKind::CdR));
        auto info = d.DiscInfo();
        // The last possible lead-out is 79:59:74, or 359999 frames. Less the 150 frames before
        // block 0, that is the 359849 free blocks expected of a blank CD.
        EXPECT_EQ(info.data[21], 79);
        EXPECT_EQ(info.data[22], 59);
        EXPECT_EQ(info.data[23], 74);
        EXPECT_EQ(info.data[17], 97);  // lead-in start 97:26:66
        auto atip = Send(*d.channel, {0x43, 0, 4, 0, 0, 0, 0, 0, 32, 0}, 32);
        ASSERT_TRUE(atip.Good());
        ASSERT_EQ(atip.data.size(), 28u);
        EXPECT_EQ((atip.data[6] & 0x40) != 0, rewritable);
        EXPECT_EQ(atip.data[12], 79);
        EXPECT_EQ(atip.data[14], 74);
    }
    Drive d;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    // A DVD has no ATIP, so the same request is refused as an invalid field.
    EXPECT_EQ(Send(*d.channel, {0x43, 0, 4, 0, 0, 0, 0, 0, 32, 0}, 32).Sense(),
              SenseOf(5, 0x24, 0));
}

TEST(BlankMedia, FormattedDvdPlusRwIsOneReadableTrack) {
    Drive d;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    auto info = d.DiscInfo();
    EXPECT_EQ(info.data[2], 0x1E);         // erasable, complete
    EXPECT_EQ(info.data[7] & 0x03, 0x03);  // background format complete
    auto cap = Send(*d.channel, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    // READ CAPACITY gives the last address, one less than the block count; the lead-out address in
    // the table of contents below equals the count itself.
    EXPECT_EQ(Be32(cap.data, 0), 2295104u - 1);
    EXPECT_EQ(Be32(cap.data, 4), 2048u);
    auto toc = Send(*d.channel, {0x43, 0, 0, 0, 0, 0, 0, 0, 20, 0}, 20);
    ASSERT_TRUE(toc.Good());
    EXPECT_EQ(Be32(toc.data, 16), 2295104u);  // lead-out
    // The address bytes 00 20 00 00 are block 2097152, well inside the formatted 2295104 blocks.
    // Nothing was written there, yet the read must succeed and give zeros.
    auto blocks = Send(*d.channel, {0x28, 0, 0, 0x20, 0, 0, 0, 0, 2, 0}, 4096);
    ASSERT_TRUE(blocks.Good());
    EXPECT_EQ(blocks.data, std::vector<uint8_t>(4096, 0));
    EXPECT_EQ(d.FormatCapacities().data[8] & 3, 2);
}

TEST(DriveShapes, TrackInformationLengthFollowsTheDrive) {
    for (uint8_t length : {34, 38, 46}) {
        RecorderModel model = DvdRecorderModel();
        model.trackInfoDataLength = length;
        Drive d(model);
        d.Load(MakeBlankMedium(BlankKind::DvdPlusRDl));
        auto t = d.TrackInfo(1);
        ASSERT_TRUE(t.Good());
        // The length field leaves out its own two bytes, so 46 means an answer of 48. The 64 bytes
        // asked for exceed all three shapes, so the host's limit cannot hide the drive's length.
        EXPECT_EQ(t.data.size(), length + 2u);
        EXPECT_EQ(t.data[0] << 8 | t.data[1], length);
        if (length == 46) {
            // The layer jump address fills bytes 40 to 43. The answer for length 38 ends at byte
            // 39, so just the longest shape can carry it.
            EXPECT_EQ(Be32(t.data, 40), 4173824u / 2 - 1);  // layer jump
        }
    }
}

TEST(DriveShapes, DualLayerPhysicalFormat) {
    Drive d;
    d.Load(MakeBlankMedium(BlankKind::DvdPlusRDl));
    auto pf = Send(*d.channel, {0xAD, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04, 0, 0}, 2052);
    ASSERT_TRUE(pf.Good());
    ASSERT_EQ(pf.data.size(), 2052u);
    EXPECT_EQ(pf.data[0] << 8 | pf.data[1], 2050);
    EXPECT_EQ(pf.data[4] >> 4, 14);  // DVD+R DL book
    EXPECT_EQ(pf.data[6], 0x32);     // two layers, opposite track path, recordable
    EXPECT_EQ(pf.data[7], 0x10);     // 0.293 um/bit, 0.74 um/track
    EXPECT_EQ(Be32(pf.data, 8), 0x30000u);
    // Logical block 0 lies at physical sector 30000h. Each layer holds half of the 4173824 blocks,
    // so layer 0 ends 2086911 sectors further on.
    EXPECT_EQ(Be32(pf.data, 16), 0x30000u + 4173824 / 2 - 1);
    // Byte 6 selects the layer: 0 and 1 exist on this disc, 2 is refused.
    EXPECT_EQ(Send(*d.channel, {0xAD, 0, 0, 0, 0, 0, 1, 0, 0x08, 0x04, 0, 0}, 2052).Good(), true);
    EXPECT_EQ(Send(*d.channel, {0xAD, 0, 0, 0, 0, 0, 2, 0, 0x08, 0x04, 0, 0}, 2052).Sense(),
              SenseOf(5, 0x24, 0));
    Drive single;
    single.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    auto one = Send(*single.channel, {0xAD, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04, 0, 0}, 2052);
    ASSERT_TRUE(one.Good());
    EXPECT_EQ(one.data[6], 0x02);  // one layer, recordable
    EXPECT_EQ(one.data[7], 0x00);  // 0.267 um/bit, 0.74 um/track
    Drive cd;
    cd.Load(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(Send(*cd.channel, {0xAD, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x04, 0, 0}, 2052).Sense(),
              SenseOf(5, 0x30, 2));
}

TEST(DriveShapes, WriteSpeedsFollowTheMedium) {
    Drive d;
    const RecorderModel model = DvdRecorderModel();
    // Builds a write speed request for at most max descriptors, with room for the 8-byte header
    // and 16 bytes for each: 20 descriptors need 328 bytes.
    auto speeds = [&d](uint16_t max) {
        return Send(*d.channel,
                    {0xAC, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8_t>(max >> 8),
                     static_cast<uint8_t>(max), 3, 0},
                    8 + 16 * max);
    };
    EXPECT_EQ(speeds(20).data.size(), 8u);  // no medium: nothing to write at
    d.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    auto dvd = speeds(20);
    ASSERT_TRUE(dvd.Good());
    // This holds as long as the model has no more than the 20 speeds asked for.
    ASSERT_EQ(dvd.data.size(), 8 + 16 * model.dvdWriteSpeeds.size());
    EXPECT_EQ(Be32(dvd.data, 0), dvd.data.size() - 4);
    EXPECT_EQ(Be32(dvd.data, 8 + 4), 2295104u - 1);
    EXPECT_EQ(Be32(dvd.data, 8 + 12), model.dvdWriteSpeeds[0].kBps);
    EXPECT_EQ(speeds(2).data.size(), 8u + 32);
    d.recorder->Remove();
    d.Load(MakeBlankMedium(BlankKind::CdRw));
    // A CD-RW takes no more than 32x: the drive's faster speeds are not offered for it.
    const auto rwSpeeds =
        static_cast<size_t>(std::count_if(model.cdWriteSpeeds.begin(), model.cdWriteSpeeds.end(),
                                          [](const WriteSpeed& s) { return s.kBps <= 32 * 176; }));
    // Makes sure the model has a speed above 32x; otherwise the filter would have nothing to leave
    // out and the checks below would prove nothing.
    ASSERT_LT(rwSpeeds, model.cdWriteSpeeds.size());
    auto rw = speeds(20);
    ASSERT_EQ(rw.data.size(), 8 + 16 * rwSpeeds);
    EXPECT_EQ(Be32(rw.data, 8 + 12), 32u * 176);
    auto page = Send(*d.channel, {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0}, 255);
    // Page 2Ah starts after the 8-byte mode header, and its bytes 30 and 31 count the write
    // speeds. The count must match the descriptors just listed.
    EXPECT_EQ(page.data[8 + 30] << 8 | page.data[8 + 31], rwSpeeds);
}

TEST(DriveShapes, BufferCapacityAndIncompatibleMedium) {
    Drive d(CdRecorderModel());
    auto buffer = Send(*d.channel, {0x5C, 0, 0, 0, 0, 0, 0, 0, 12, 0}, 12);
    ASSERT_TRUE(buffer.Good());
    EXPECT_EQ(Be32(buffer.data, 4), 2048u * 1024);
    // The free space equals the total of 2048 KB given just before it.
    EXPECT_EQ(Be32(buffer.data, 8), 2048u * 1024);  // empty
    // A CD recorder cannot read a DVD+R: it reports an incompatible medium and no profile.
    d.Load(MakeBlankMedium(BlankKind::DvdPlusR));
    EXPECT_EQ(Send(*d.channel, {0x00}).Sense(), SenseOf(2, 0x30, 0));
    EXPECT_EQ(d.Profile(), 0);
}

}  // namespace
}  // namespace platform::emulator
