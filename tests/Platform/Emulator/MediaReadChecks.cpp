/*
 * Reads whole discs back in small commands, appends the answers to files and compares those with
 * the sources. The READ helpers only build a command and size its buffer, while the Expect
 * functions loop over them and report through gtest, so they have to run inside a test. The
 * scratch directory must not hold copies from an earlier run, because the files are appended to.
 * The audio helpers share fixed file names, which lets the expected track starts be worked out
 * from the PCM sizes alone.
 */
#include "MediaReadChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "tests/support/TempDir.h"

namespace emulatortest {

namespace drive = platform::drive;
namespace fs = std::filesystem;

int Shell(const std::string& command) {
    // The redirections are added at the end of the text, so in a pipeline they cover the last
    // command. Callers compare the result with 0.
    return std::system((command + " >/dev/null 2>&1").c_str());
}

void Append(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

Answer Read12(drive::ScsiTransport& ch, uint32_t lba, uint32_t count) {
    return Send(ch,
                {0xA8, 0, B(lba, 24), B(lba, 16), B(lba, 8), B(lba, 0), B(count, 24), B(count, 16),
                 B(count, 8), B(count, 0), 0, 0},
                count * 2048);
}

Answer ReadCd(drive::ScsiTransport& ch, uint8_t expected, uint32_t lba, uint32_t count,
              uint8_t fields, uint32_t bytesPerBlock, uint8_t subchannel) {
    // `expected` sits in bits 2 to 4 of byte 1: 1 (audio) becomes 0x04 and 2 (Mode 1) becomes
    // 0x08. `bytesPerBlock` is not sent to the drive and only sizes the buffer, so it has to fit
    // `fields` and the sector type.
    return Send(ch,
                {0xBE, static_cast<uint8_t>(expected << 2), B(lba, 24), B(lba, 16), B(lba, 8),
                 B(lba, 0), B(count, 16), B(count, 8), B(count, 0), fields, subchannel, 0},
                count * bytesPerBlock);
}

uint32_t CapacityBlocks(platform::drive::ScsiTransport& ch) {
    auto cap = Send(ch, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 8);
    EXPECT_TRUE(cap.Good());
    // The drive gives the address of the last block, counted from 0, so 00 00 00 9F means 160
    // blocks.
    return (cap.data[0] << 24 | cap.data[1] << 16 | cap.data[2] << 8 | cap.data[3]) + 1u;
}

void ExpectPressedCdReadsBack(drive::ScsiTransport& ch, const fs::path& iso,
                              const fs::path& scratch) {
    const uint32_t blocks = CapacityBlocks(ch);
    ASSERT_EQ(uint64_t{blocks} * 2048, std::filesystem::file_size(iso));

    const auto viaRead12 = scratch / "read12.iso";
    const auto viaReadCd = scratch / "readcd.iso";
    for (uint32_t lba = 0; lba < blocks; lba += 32) {
        // The last read is shortened to stay on the disc: 70 blocks are read as 32, 32 and 6.
        const uint32_t n = std::min(32u, blocks - lba);
        auto a = Read12(ch, lba, n);
        ASSERT_TRUE(a.Good()) << lba;
        Append(viaRead12, a.data);
        auto c = ReadCd(ch, 2, lba, n, 0x10, 2048);  // Mode 1, user data
        ASSERT_TRUE(c.Good()) << lba;
        Append(viaReadCd, c.data);
    }
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + viaRead12.string() + "'"), 0);
    EXPECT_EQ(Shell("cmp '" + iso.string() + "' '" + viaReadCd.string() + "'"), 0);
}

AudioDisc AudioDiscFiles(const fs::path& dir) {
    AudioDisc disc;
    for (int i = 1; i <= 3; ++i) {
        disc.wavs.push_back(dir / ("t" + std::to_string(i) + ".wav"));
        disc.raws.push_back(dir / ("t" + std::to_string(i) + ".raw"));
    }
    return disc;
}

AudioDisc MakeAudioDisc(const fs::path& dir) {
    const AudioDisc disc = AudioDiscFiles(dir);
    // None of the lengths is a whole number of 1/75 second blocks (97.5, 52.5 and 150.75), so
    // every track ends inside a block and its padding gets tested.
    const char* synth[] = {"1.3 sine 440", "0.7 square 220", "2.01 whitenoise"};
    for (size_t i = 0; i < 3; ++i) {
        const std::string wav = disc.wavs[i].string();
        EXPECT_EQ(Shell("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + synth[i]), 0);
        // The PCM is converted from the WAV just made, not synthesised again, so both hold the
        // same samples.
        EXPECT_EQ(
            Shell("sox '" + wav + "' -t raw -e signed -b 16 -L '" + disc.raws[i].string() + "'"),
            0);
    }
    return disc;
}

void ExpectAudioDiscReadsBack(drive::ScsiTransport& ch, const AudioDisc& disc,
                              const fs::path& scratch) {
    // Each track is rounded up to whole blocks, and the entry after the last track is the
    // lead-out. The files of MakeAudioDisc give 0, 98, 151 and 302.
    std::vector<uint32_t> starts{0};
    for (const auto& raw : disc.raws)
        starts.push_back(starts.back() +
                         static_cast<uint32_t>((std::filesystem::file_size(raw) + 2351) / 2352));
    auto msf = [](uint32_t lba) {
        // Disc time runs 150 blocks (two seconds) ahead of block addresses, at 75 blocks a second.
        // Block 0 is 0:02:00 and block 302 is 0:06:02, in plain binary.
        lba += 150;
        return std::vector<uint8_t>{static_cast<uint8_t>(lba / 4500),
                                    static_cast<uint8_t>(lba / 75 % 60),
                                    static_cast<uint8_t>(lba % 75)};
    };

    auto toc = Send(ch, {0x43, 0x02, 0x02, 0, 0, 0, 0, 0x08, 0x00, 0}, 2048);
    ASSERT_TRUE(toc.Good());
    // The length field leaves out its own two bytes. A 4-byte header and 11-byte descriptors
    // follow from the start of the answer.
    ASSERT_EQ((toc.data[0] << 8 | toc.data[1]) + 2u, toc.data.size());
    ASSERT_EQ((toc.data.size() - 4) % 11, 0u);
    int seen = 0;
    for (size_t at = 4; at < toc.data.size(); at += 11) {
        const uint8_t* d = &toc.data[at];
        const std::vector<uint8_t> p{d[8], d[9], d[10]};
        EXPECT_EQ(d[0], 1);            // session
        EXPECT_EQ(d[1] & 0xF0, 0x10);  // ADR 1
        EXPECT_EQ(d[1] & 0x04, 0);     // audio
        // Byte 3 is a track number or one of the special points: A0h holds the first track, A1h
        // the last and A2h the lead-out time.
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
    // Three special points and three tracks. Without the count, a missing descriptor would go
    // unnoticed.
    EXPECT_EQ(seen, 6);

    for (size_t t = 0; t < 3; ++t) {
        const auto got = scratch / ("got" + std::to_string(t) + ".raw");
        for (uint32_t lba = starts[t]; lba < starts[t + 1]; lba += 20) {
            auto a = ReadCd(ch, 1, lba, std::min(20u, starts[t + 1] - lba), 0x10, 2352);
            ASSERT_TRUE(a.Good()) << lba;
            Append(got, a.data);
        }
        // The last block is padded with silence past sox's PCM.
        const auto size = std::filesystem::file_size(disc.raws[t]);
        // The copy is longer than the PCM, so cmp stops at the PCM's size and the tail is checked
        // on its own. Track 1 has 229320 bytes of PCM in 98 blocks, which leaves 1176 zeros.
        EXPECT_EQ(Shell("cmp -n " + std::to_string(size) + " '" + disc.raws[t].string() + "' '" +
                        got.string() + "'"),
                  0)
            << t;
        const auto padding = testsupport::ReadFile(got).substr(size);
        EXPECT_EQ(padding, std::string(padding.size(), '\0'));
    }
    // Audio blocks carry no 2048-byte user data, and a data sector type does not match them.
    EXPECT_EQ(Read12(ch, 0, 1).Sense(), SenseOf(5, 0x64, 0));
    EXPECT_EQ(ReadCd(ch, 2, 0, 1, 0x10, 2352).Sense(), SenseOf(5, 0x64, 0));
}

}  // namespace emulatortest
