// The audio CD of a drive description copied track at once by the engine: cdrdao read-cd of
// the copy gives every track's audio as on the source, block for block.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

constexpr size_t kBlockBytes = 2352;

struct TrackExtent {
    size_t start = 0;   // blocks into the data file
    size_t length = 0;  // blocks
};

size_t Blocks(const std::string& msf) {
    std::smatch m;
    if (!std::regex_match(msf, m, std::regex(R"((\d+):(\d+):(\d+))")))
        return std::stoul(msf);
    return std::stoul(m[1]) * 4500 + std::stoul(m[2]) * 75 + std::stoul(m[3]);
}

// The tracks of a cdrdao toc by their FILE lines.
std::vector<TrackExtent> Tracks(const std::string& toc) {
    std::vector<TrackExtent> tracks;
    static const std::regex file(R"(FILE "[^"]*" (\S+) (\S+))");
    for (std::sregex_iterator it(toc.begin(), toc.end(), file), end; it != end; ++it)
        tracks.push_back({Blocks((*it)[1]), Blocks((*it)[2])});
    return tracks;
}

// cdrdao read-cd of drive `drive`: its toc's tracks and the samples of the whole disc.
std::vector<TrackExtent> ReadCd(const EmulatedDrives& drives, size_t drive, std::string* data) {
    const auto bin = drives.Dir() / ("read" + std::to_string(drive) + ".bin");
    const auto toc = drives.Dir() / ("read" + std::to_string(drive) + ".toc");
    const auto run = drives.Run({"cdrdao", "read-cd", "--device", EmulatedDrives::DevicePath(drive),
                                 "--datafile", bin.string(), toc.string()});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    *data = testsupport::ReadFile(bin);
    return Tracks(testsupport::ReadFile(toc));
}

TEST(AudioCopy, ADescribedAudioCdCopiedTrackAtOnceKeepsEveryBlock) {
    EmulatedDrives drives;
    std::string samples;
    const std::string tracks = "audio-track " +
                               MakeWav(drives.Dir(), "one", 4, 440, &samples).string() +
                               "\naudio-track " +
                               MakeWav(drives.Dir(), "two", 5, 550, &samples).string() +
                               "\naudio-track " +
                               MakeWav(drives.Dir(), "three", 4, 660, &samples).string();
    drives.Describe({{"cd-recorder", tracks}, {"cd-recorder", "medium blank cd-r"}});
    const auto copy = drives.Run(
        {isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0", "--to", "emulated:1"});
    ASSERT_EQ(copy.exitCode, 0) << Output(copy);

    std::string source;
    std::string copied;
    const auto sourceTracks = ReadCd(drives, 0, &source);
    const auto copiedTracks = ReadCd(drives, 1, &copied);
    ASSERT_EQ(sourceTracks.size(), 3u);
    ASSERT_EQ(copiedTracks.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const TrackExtent& s = sourceTracks[i];
        const TrackExtent& c = copiedTracks[i];
        const std::string want = source.substr(s.start * kBlockBytes, s.length * kBlockBytes);
        ASSERT_GE(c.length, s.length) << "track " << i + 1;
        EXPECT_TRUE(copied.substr(c.start * kBlockBytes, s.length * kBlockBytes) == want)
            << "track " << i + 1 << " differs";
        // What follows a track's audio is no more than the recorder's run-out, silent.
        EXPECT_LE(c.length - s.length, 2u) << "track " << i + 1;
        EXPECT_EQ(copied.substr((c.start + s.length) * kBlockBytes,
                                (c.length - s.length) * kBlockBytes),
                  std::string((c.length - s.length) * kBlockBytes, '\0'))
            << "track " << i + 1;
    }
}

}  // namespace
}  // namespace tooltest
