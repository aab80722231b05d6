/*
 * Turns what the VideoCD producers deliver into files and buffers that tests and outside tools can
 * examine. WriteBinCue lays several tracks on one raw disc image with its cue sheet, while Drain
 * reads a single data track into memory, from which WriteIso takes the plain 2048-byte sectors.
 * Drain prepares its producer itself; WriteBinCue does not, so its producers must come already
 * prepared, with their block counts filled in. The remaining helpers check extracted still items
 * and point the engine at the source tree's resources.
 */
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "Engine/MPEG/IFrameIndex.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace vcdtest {
namespace {

constexpr uint16_t kBlock = 2336;
constexpr uint32_t kPregap = 150;

// There are 75 frames to a second and 4500 to a minute: 4575 gives 01:01:00.
std::string Msf(uint32_t frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", frames / 4500, frames / 75 % 60,
                  frames % 75);
    return text;
}

// Valid for 0 to 99, one decimal digit in each half of the byte: 59 becomes 0x59.
uint8_t Bcd(uint32_t v) {
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

// A 2336-byte Mode 2 block as a 2352-byte sector: sync, header, block.
void AppendRawSector(std::string& bin, const uint8_t* block, uint32_t lba) {
    static const char sync[12] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
    bin.append(sync, 12);
    // Sector headers count from 150 frames before block 0, so block 0 is stamped 00:02:00. The cue
    // sheet's times lack this offset because they are positions in the file.
    const uint32_t address = lba + 150;
    const char header[4] = {static_cast<char>(Bcd(address / 4500)),
                            static_cast<char>(Bcd(address / 75 % 60)),
                            static_cast<char>(Bcd(address % 75)), 2};
    bin.append(header, 4);
    bin.append(reinterpret_cast<const char*>(block), kBlock);
}

std::vector<uint8_t> AllBlocks(DPM_Base& producer, uint32_t total) {
    std::vector<uint8_t> blocks(size_t{total} * kBlock);
    uint32_t done = 0, got = 0;
    // An error or an empty delivery ends the loop. The count check then reports it, and the blocks
    // that never came stay zero.
    while (done < total &&
           producer.NextBlocks(blocks.data() + size_t{done} * kBlock, (total - done) * kBlock, 64,
                               &got) == 0 &&
           got != 0)
        done += got;
    EXPECT_EQ(done, total);
    return blocks;
}

}  // namespace

std::filesystem::path WriteBinCue(const testsupport::TempDir& dir,
                                  const std::vector<DiscTrack>& tracks) {
    std::string bin;
    std::string cue = "FILE \"disc.bin\" BINARY\n";
    uint8_t empty[kBlock] = {};
    // Bytes 2 and 6 are the submode in the two copies of the subheader, which have to agree.
    empty[2] = empty[6] = 0x20;
    uint32_t next = 0;
    for (size_t t = 0; t < tracks.size(); ++t) {
        const DiscTrack& track = tracks[t];
        char line[64];
        std::snprintf(line, sizeof line, "  TRACK %02zu MODE2/2352\n", t + 1);
        cue += line;
        // A pregap is listed only if the gap has room for all 150 blocks. With 300 blocks written
        // and a start at 450, INDEX 00 is 00:04:00 and INDEX 01 is 00:06:00.
        if (track.start >= next + kPregap && t != 0)
            cue += "    INDEX 00 " + Msf(track.start - kPregap) + "\n";
        cue += "    INDEX 01 " + Msf(track.start) + "\n";
        // The counter is both the position in the image and the disc address, so tracks must be
        // given in ascending order without overlap, or the cue sheet would not match the data.
        for (; next < track.start; ++next)
            AppendRawSector(bin, empty, next);
        const auto blocks = AllBlocks(*track.producer, track.blocks);
        for (uint32_t i = 0; i < track.blocks; ++i, ++next)
            AppendRawSector(bin, blocks.data() + size_t{i} * kBlock, next);
    }
    dir.WriteFile("disc.bin", bin);
    return dir.WriteFile("disc.cue", cue);
}

OwnedIndex::OwnedIndex(uint32_t count) {
    bytes = MU_IFrameIndexAlloc(count);  // one second each: ample room
    const uint32_t room = MU_IFrameIndexRoom(MU_IFrameIndexBytes(count));
    // Entry i lies in pack 2i at i half seconds: entry 3 is pack 6 at 1.5 s.
    for (uint32_t i = 0; i < count; ++i)
        MU_IFrameIndexAppend(bytes, room, {2 * i, i * 0.5});
}

Track Drain(DPM_VCD_DataTrack& producer) {
    Track t;
    t.total = producer.PrepareAll(&t.blockSize, nullptr, nullptr);
    if (t.total == 0)
        return t;
    t.bytes.resize(size_t{t.total} * t.blockSize);
    uint32_t done = 0;
    // The call size varies to catch errors at call boundaries. It runs 7, 12, 17, 9 and on through
    // each size from 5 to 17 before it repeats.
    for (uint32_t chunk = 7; done < t.total; chunk = chunk % 13 + 5) {
        uint32_t got = 0;
        EXPECT_EQ(producer.NextBlocks(t.bytes.data() + size_t{done} * t.blockSize,
                                      (t.total - done) * t.blockSize, chunk, &got),
                  0);
        if (got == 0)
            break;
        done += got;
    }
    EXPECT_EQ(done, t.total);
    // Starts at 1 so that the 0 expected below must have been written by the call.
    uint32_t after = 1;
    uint8_t spare[2336];
    EXPECT_EQ(producer.NextBlocks(spare, sizeof spare, 1, &after), 0);
    EXPECT_EQ(after, 0u);
    return t;
}

std::filesystem::path Track::WriteIso(const testsupport::TempDir& folder) const {
    std::string image;
    for (uint32_t block = 0; block < total; ++block)
        image.append(reinterpret_cast<const char*>(Data(block)), 2048);
    return folder.WriteFile("track.iso", image);
}

void ExpectHas(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts)
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}

void ExpectStillItems(const std::filesystem::path& folder, bool videoCD, uint32_t count) {
    // The length is given explicitly because the start code begins with zero bytes, which would
    // end a plain C string at once.
    const std::string stillStream =
        videoCD ? std::string("\0\0\1\xE2", 4) : std::string("\0\0\1\xE1", 4);
    for (uint32_t k = 1; k <= count; ++k) {
        char item[32];
        std::snprintf(item, sizeof item, "item%04u.mpg", k);
        const std::string bytes = testsupport::ReadFile(folder / item);
        EXPECT_EQ(bytes.size() % 2324, 0u) << item;
        EXPECT_GT(bytes.size(), 0u) << item;
        EXPECT_LE(bytes.size(), 150u * 2324) << item;
        EXPECT_NE(bytes.find(stillStream), std::string::npos) << item;
        // Stream 0xE0 must be absent, so the item holds its picture only under the still stream's
        // number.
        EXPECT_EQ(bytes.find(std::string("\0\0\1\xE0", 4)), std::string::npos) << item;
        const auto probed =
            isotest::RunTool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                              "-show_entries", "stream=codec_name,width,height,nb_read_frames",
                              "-of", "csv=p=0", (folder / item).string()});
        EXPECT_EQ(probed.exitCode, 0) << probed.errors;
        const std::string expected =
            std::string(videoCD ? "mpeg1video" : "mpeg2video") + ",704,576,25";
        // Only the beginning is compared, because the tool's output goes on with at least a line
        // end.
        EXPECT_EQ(probed.output.substr(0, expected.size()), expected) << item;
    }
}

void UseSourceResources() {
    // Replaces a value already set, and it stays in force for the rest of the process.
    setenv("QUILLMAR_RESOURCES", (testsupport::SourceDir() / "Resources").c_str(), 1);
}

}  // namespace vcdtest
