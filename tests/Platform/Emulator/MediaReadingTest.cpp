// Reading media back: pressed discs from genisoimage images and audio discs from sox-made WAV
// files, checked byte for byte against the sources with cmp.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Answer;
using emulatortest::Send;
using emulatortest::SenseOf;

int Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void Append(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

using emulatortest::B;

Answer Read12(drive::ScsiTransport& ch, uint32_t lba, uint32_t count) {
    return Send(ch,
                {0xA8, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), B(count, 24), B(count, 16),
                 B(count, 8), B(count, 0), 0, 0},
                count * 2048);
}

Answer ReadCd(drive::ScsiTransport& ch, uint8_t expected, uint32_t lba, uint32_t count,
              uint8_t fields, uint32_t bytesPerBlock, uint8_t subchannel = 0) {
    return Send(ch,
                {0xBE, static_cast<uint8_t>(expected << 2), B(lba, 24), B(lba, 16), B(lba, 8),
                 B(lba, 0), B(count, 16), B(count, 8), B(count, 0), fields, subchannel, 0},
                count * bytesPerBlock);
}

class MediaReadingTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    emulatortest::TestDrive drive;
    std::unique_ptr<drive::ScsiTransport>& channel = drive.channel;

    void Load(std::shared_ptr<Medium> medium) {
        ASSERT_TRUE(medium);
        drive.Load(std::move(medium));
        ASSERT_TRUE(Send(*channel, {0x00}).Good());
    }

    std::filesystem::path MakeIso() {
        std::string big(300000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 7 + i / 251);
        dir.WriteFile("tree/big.bin", big);
        dir.WriteFile("tree/docs/readme.txt", "a pressed disc\n");
        dir.WriteFile("tree/docs/deep/odd.dat", std::string(2049, 'q'));
        const auto iso = dir.Path() / "disc.iso";
        EXPECT_EQ(Shell("genisoimage -quiet -R -J -V PRESSED -o '" + iso.string() + "' '" +
                        (dir.Path() / "tree").string() + "'"),
                  0);
        return iso;
    }

    uint32_t CapacityBlocks() {
        auto cap = Send(*channel, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
        EXPECT_TRUE(cap.Good());
        return (cap.data[0] << 24 | cap.data[1] << 16 | cap.data[2] << 8 | cap.data[3]) + 1u;
    }
};

TEST_F(MediaReadingTest, PressedCdReadsBackByteIdenticalThroughRead12AndReadCd) {
    const auto iso = MakeIso();
    std::string error;
    Load(MakePressedMedium(iso.string(), PressedKind::CdRom, &error));
    const uint32_t blocks = CapacityBlocks();
    ASSERT_EQ(uint64_t{blocks} * 2048, std::filesystem::file_size(iso));

    const auto viaRead12 = dir.Path() / "read12.iso";
    const auto viaReadCd = dir.Path() / "readcd.iso";
    for (uint32_t lba = 0; lba < blocks; lba += 32) {
        const uint32_t n = std::min(32u, blocks - lba);
        auto a = Read12(*channel, lba, n);
        ASSERT_TRUE(a.Good()) << lba;
        Append(viaRead12, a.data);
        auto c = ReadCd(*channel, 2, lba, n, 0x10, 2048);  // Mode 1, user data
        ASSERT_TRUE(c.Good()) << lba;
        Append(viaReadCd, c.data);
    }
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + viaRead12.string() + "'"), 0);
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + viaReadCd.string() + "'"), 0);
    EXPECT_EQ(Shell("isoinfo -d -i '" + viaReadCd.string() + "' | grep -q PRESSED"), 0);
}

TEST_F(MediaReadingTest, PressedDvdReadsBackAndReportsItsSize) {
    const auto iso = MakeIso();
    std::string error;
    Load(MakePressedMedium(iso.string(), PressedKind::DvdRom, &error));
    const uint32_t blocks = CapacityBlocks();
    const auto copy = dir.Path() / "copy.iso";
    for (uint32_t lba = 0; lba < blocks; lba += 32) {
        auto a = Read12(*channel, lba, std::min(32u, blocks - lba));
        ASSERT_TRUE(a.Good());
        Append(copy, a.data);
    }
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + copy.string() + "'"), 0);
    // READ CD has no meaning on a DVD; past the end is out of range.
    EXPECT_EQ(ReadCd(*channel, 0, 0, 1, 0x10, 2048).Sense(), SenseOf(5, 0x64, 0));
    EXPECT_EQ(Read12(*channel, blocks, 1).Sense(), SenseOf(5, 0x21, 0));
}

struct AudioDisc {
    std::vector<std::filesystem::path> wavs;
    std::vector<std::filesystem::path> raws;  // sox's own PCM of each track
};

AudioDisc MakeWavs(const testsupport::TempDir& dir) {
    AudioDisc disc;
    const char* synth[] = {"1.3 sine 440", "0.7 square 220", "2.01 whitenoise"};
    for (int i = 0; i < 3; ++i) {
        const auto wav = dir.Path() / ("t" + std::to_string(i + 1) + ".wav");
        const auto raw = dir.Path() / ("t" + std::to_string(i + 1) + ".raw");
        EXPECT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 '" + wav.string() + "' synth " + synth[i]), 0);
        EXPECT_EQ(
            Shell("sox '" + wav.string() + "' -t raw -e signed -b 16 -L '" + raw.string() + "'"),
            0);
        disc.wavs.push_back(wav);
        disc.raws.push_back(raw);
    }
    return disc;
}

TEST_F(MediaReadingTest, AudioDiscGivesFullTocAndPcm) {
    const AudioDisc disc = MakeWavs(dir);
    std::vector<std::string> paths;
    for (const auto& w : disc.wavs)
        paths.push_back(w.string());
    std::string error;
    Load(MakeAudioMedium(paths, &error));

    std::vector<uint32_t> starts{0};
    for (const auto& raw : disc.raws)
        starts.push_back(starts.back() +
                         static_cast<uint32_t>((std::filesystem::file_size(raw) + 2351) / 2352));
    auto msf = [](uint32_t lba) {
        lba += 150;
        return std::vector<uint8_t>{static_cast<uint8_t>(lba / 4500),
                                    static_cast<uint8_t>(lba / 75 % 60),
                                    static_cast<uint8_t>(lba % 75)};
    };

    auto toc = Send(*channel, {0x43, 0x02, 0x02, 0, 0, 0, 0, 0x08, 0x00, 0}, 2048);
    ASSERT_TRUE(toc.Good());
    ASSERT_EQ((toc.data[0] << 8 | toc.data[1]) + 2u, toc.data.size());
    ASSERT_EQ((toc.data.size() - 4) % 11, 0u);
    int seen = 0;
    for (size_t at = 4; at < toc.data.size(); at += 11) {
        const uint8_t* d = &toc.data[at];
        const std::vector<uint8_t> p{d[8], d[9], d[10]};
        EXPECT_EQ(d[0], 1);            // session
        EXPECT_EQ(d[1] & 0xF0, 0x10);  // ADR 1
        EXPECT_EQ(d[1] & 0x04, 0);     // audio
        switch (d[3]) {
            case 0xA0:
                EXPECT_EQ(d[8], 1);
                EXPECT_EQ(d[9], 0x00);
                break;
            case 0xA1:
                EXPECT_EQ(d[8], 3);
                break;
            case 0xA2:
                EXPECT_EQ(p, msf(starts[3]));
                break;
            default:
                ASSERT_GE(d[3], 1);
                ASSERT_LE(d[3], 3);
                EXPECT_EQ(p, msf(starts[d[3] - 1])) << int{d[3]};
        }
        ++seen;
    }
    EXPECT_EQ(seen, 6);

    for (size_t t = 0; t < 3; ++t) {
        const auto got = dir.Path() / ("got" + std::to_string(t) + ".raw");
        for (uint32_t lba = starts[t]; lba < starts[t + 1]; lba += 20) {
            auto a = ReadCd(*channel, 1, lba, std::min(20u, starts[t + 1] - lba), 0x10, 2352);
            ASSERT_TRUE(a.Good()) << lba;
            Append(got, a.data);
        }
        // The last block is padded with silence past sox's PCM.
        const auto size = std::filesystem::file_size(disc.raws[t]);
        EXPECT_EQ(Shell("cmp -n " + std::to_string(size) + " '" + disc.raws[t].string() + "' '" +
                        got.string() + "'"),
                  0)
            << t;
        const auto padding = testsupport::ReadFile(got).substr(size);
        EXPECT_EQ(padding, std::string(padding.size(), '\0'));
    }
    // Audio blocks carry no 2048-byte user data, and a data sector type does not match them.
    EXPECT_EQ(Read12(*channel, 0, 1).Sense(), SenseOf(5, 0x64, 0));
    EXPECT_EQ(ReadCd(*channel, 2, 0, 1, 0x10, 2352).Sense(), SenseOf(5, 0x64, 0));
}

TEST(MediaAnswerLength, DiscInformationNeverWritesPastTheTransfer) {
    emulatortest::TestDrive drive;
    drive.Load(MakeBlankMedium(BlankKind::CdR));
    auto& channel = drive.channel;
    std::vector<uint8_t> buffer(64, 0xEE);
    const uint8_t cdb[12] = {0x51, 0, 0, 0, 0, 0, 0, 0, 64, 0, 0, 0};
    drive::CommandRequest r{cdb, 12, drive::Direction::FromDevice, buffer.data(), 48, 0};
    auto result = channel->Execute(r);
    ASSERT_EQ(result.kind, drive::ResultKind::Good);
    EXPECT_EQ(result.transferred, 48u);
    const uint16_t length = static_cast<uint16_t>(buffer[0] << 8 | buffer[1]);
    EXPECT_GT(length + 2u, 48u);  // the drive had more to say
    for (size_t i = 48; i < 64; ++i)
        EXPECT_EQ(buffer[i], 0xEE) << i;
}

}  // namespace
}  // namespace platform::emulator
