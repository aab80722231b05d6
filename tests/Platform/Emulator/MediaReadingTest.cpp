// Reading media back: pressed discs from genisoimage images and audio discs from sox-made WAV
// files, checked byte for byte against the sources with cmp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EmulatorTestSupport.h"
#include "MediaReadChecks.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Append;
using emulatortest::AudioDisc;
using emulatortest::CapacityBlocks;
using emulatortest::ExpectAudioDiscReadsBack;
using emulatortest::ExpectPressedCdReadsBack;
using emulatortest::Read12;
using emulatortest::ReadCd;
using emulatortest::Send;
using emulatortest::SenseOf;
using emulatortest::Shell;

// Gives each test its own drive and temporary directory. A test makes its source files in `dir`,
// loads a medium made from them, and reads through `channel`.
class MediaReadingTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    emulatortest::TestDrive drive;
    // Refers to a member of `drive`, so it has to be declared after it.
    std::unique_ptr<drive::ScsiTransport>& channel = drive.channel;

    void Load(std::shared_ptr<Medium> medium) {
        ASSERT_TRUE(medium);
        drive.Load(std::move(medium));
        // The first command after the load was already spent inside `drive.Load`, so this one has
        // to succeed and shows that the medium is ready.
        ASSERT_TRUE(Send(*channel, {0x00}).Good());
    }

    std::filesystem::path MakeIso() {
        std::string big(300000, '\0');
        // `i * 7` alone repeats every 256 bytes and would make all blocks equal. The slow `i /
        // 251` term makes neighbouring blocks differ, so a repeated or shifted block fails the
        // comparison.
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 + i / 251);
        dir.WriteFile("tree/big.bin", big);
        dir.WriteFile("tree/docs/readme.txt", "a pressed disc\n");
        // One byte more than a 2048-byte block, so the file spills into a second, nearly empty
        // one.
        dir.WriteFile("tree/docs/deep/odd.dat", std::string(2049, 'q'));
        const auto iso = dir.Path() / "disc.iso";
        EXPECT_EQ(Shell("genisoimage -quiet -R -J -V PRESSED -o '" + iso.string() + "' '" +
                        (dir.Path() / "tree").string() + "'"),
                  0);
        return iso;
    }
};

TEST_F(MediaReadingTest, PressedCdReadsBackByteIdenticalThroughRead12AndReadCd) {
    const auto iso = MakeIso();
    std::string error;
    Load(MakePressedMedium(iso.string(), PressedKind::CdRom, &error));
    ExpectPressedCdReadsBack(*channel, iso, dir.Path());
    // The pipeline's status is that of grep, so this passes only if isoinfo finds the volume name
    // given in MakeIso in the copy.
    EXPECT_EQ(
        Shell("isoinfo -d -i '" + (dir.Path() / "readcd.iso").string() + "' | grep -q PRESSED"), 0);
}

TEST_F(MediaReadingTest, PressedDvdReadsBackAndReportsItsSize) {
    const auto iso = MakeIso();
    std::string error;
    Load(MakePressedMedium(iso.string(), PressedKind::DvdRom, &error));
    const uint32_t blocks = CapacityBlocks(*channel);
    const auto copy = dir.Path() / "copy.iso";
    for (uint32_t lba = 0; lba < blocks; lba += 32) {
        auto a = Read12(*channel, lba, std::min(32u, blocks - lba));
        ASSERT_TRUE(a.Good());
        Append(copy, a.data);
    }
    // cmp also fails on files of different length, so this checks the reported capacity as well as
    // the bytes.
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + copy.string() + "'"), 0);
    // READ CD has no meaning on a DVD; past the end is out of range.
    EXPECT_EQ(ReadCd(*channel, 0, 0, 1, 0x10, 2048).Sense(), SenseOf(5, 0x64, 0));
    // Blocks count from 0, so address `blocks` is the first one past the end.
    EXPECT_EQ(Read12(*channel, blocks, 1).Sense(), SenseOf(5, 0x21, 0));
}

TEST_F(MediaReadingTest, AudioDiscGivesFullTocAndPcm) {
    const AudioDisc disc = emulatortest::MakeAudioDisc(dir.Path());
    std::vector<std::string> paths;
    // The order of the paths sets the track order that the TOC check expects.
    for (const auto& w : disc.wavs)
        paths.push_back(w.string());
    std::string error;
    Load(MakeAudioMedium(paths, &error));
    ExpectAudioDiscReadsBack(*channel, disc, dir.Path());
}

TEST(MediaAnswerLength, DiscInformationNeverWritesPastTheTransfer) {
    emulatortest::TestDrive drive;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    auto& channel = drive.channel;
    // The buffer is larger than the transfer it is offered for: bytes 48 to 63 are a guard that
    // must keep its fill.
    std::vector<uint8_t> buffer(64, 0xEE);
    // The command block allows 64 bytes while the request below allows a transfer of 48. The
    // smaller limit has to win.
    const uint8_t cdb[12] = {0x51, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0};
    drive::CommandRequest r{cdb, 12, drive::Direction::FromDevice, buffer.data(), 48, 0};
    auto result = channel->Execute(r);
    ASSERT_EQ(result.kind, drive::ResultKind::Good);
    EXPECT_EQ(result.transferred, 48u);
    const uint16_t length = static_cast<uint16_t>(buffer[0] << 8 | buffer[1]);
    // The length field leaves out its own two bytes. If the whole answer fitted in 48 bytes, the
    // guard check below would prove nothing.
    EXPECT_GT(length + 2u, 48u);  // the drive had more to say
    for (size_t i = 48; i < 64; ++i)
        EXPECT_EQ(buffer[i], 0xEE) << i;
}

}  // namespace
}  // namespace platform::emulator
