// The scanner against streams that ffmpeg makes, with ffprobe as the independent reader.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "Engine/MPEG/IFrameIndex.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using KeyValues = std::map<std::string, std::string>;

// Runs ffprobe on the first video stream and returns its output as key=value lines, since nw=1
// drops the section wrappers. A failing run is recorded without ending the test, so callers go on
// with whatever was printed.
std::string Probe(const std::vector<std::string>& args, const fs::path& file) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-of", "default=nw=1", file.string()});
    const auto probed = isotest::RunTool(argv);
    EXPECT_EQ(probed.exitCode, 0) << probed.errors;
    return probed.output;
}

KeyValues ProbeVideoStream(const fs::path& file) {
    std::istringstream lines(
        Probe({"-show_entries", "stream=codec_name,width,height,r_frame_rate,display_aspect_ratio"},
              file));
    KeyValues values;
    // Splits at the first equals sign and skips lines without one. An entry ffprobe leaves out is
    // missing from the map, and the at() calls in the tests then throw.
    for (std::string line; std::getline(lines, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

struct Keyframe {
    double time;
    std::string pos;  // "N/A" when the frame's PES carries no time of its own
};

// Without wrappers nothing marks where one frame ends, so this relies on key_frame being the first
// entry printed for a frame: each such line closes the frame before it.
std::vector<Keyframe> ProbeKeyframes(const fs::path& file) {
    std::istringstream lines(
        Probe({"-show_frames", "-show_entries", "frame=key_frame,pts_time,pkt_pos"}, file));
    std::vector<Keyframe> keyframes;
    KeyValues frame;
    auto flush = [&] {
        // On the very first key_frame line the map is still empty; the lookup then gives an empty
        // string and nothing is stored.
        if (frame["key_frame"] == "1")
            keyframes.push_back({std::stod(frame["pts_time"]), frame["pkt_pos"]});
        frame.clear();
    };
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        if (line.starts_with("key_frame="))
            flush();
        frame[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // No key_frame line follows the last frame, so it has to be stored here.
    flush();
    return keyframes;
}

// Takes both ffprobe forms, 30000/1001 (29.97) and 4:3 (1.333). The text must contain one of the
// two separators.
double Ratio(const std::string& text) {
    const auto sep = text.find_first_of(":/");
    return std::stod(text.substr(0, sep)) / std::stod(text.substr(sep + 1));
}

// The display aspect an aspect code gives: MPEG-2 codes name it, MPEG-1 codes give the
// pixel aspect (height / width of a pixel, ISO/IEC 11172-2 table).
double DisplayAspect(const MU_MPEG_Info& info) {
    const double pixelAspect[16] = {0,      1.0,    0.6735, 0.7031, 0.7615, 0.8055, 0.8437, 0.8935,
                                    0.9157, 0.9815, 1.0255, 1.0695, 1.0950, 1.1575, 1.2015, 0};
    // Code 1 means square pixels, so the picture's own proportions are the display aspect.
    const double mpeg2[5] = {0, double(info.width) / info.height, 4.0 / 3, 16.0 / 9, 2.21};
    if (info.mpegVersion == 2)
        return info.aspectRatio < 5 ? mpeg2[info.aspectRatio] : 0;
    // For 352x288 with code 8 this is 352 / (288 * 0.9157) = 1.3347, slightly off 4:3 because the
    // table is rounded; the comparison with ffprobe therefore allows 0.002. Codes 0 and 15 divide
    // by zero and give infinity, which fails that comparison.
    return info.width / (info.height * pixelAspect[info.aspectRatio]);
}

struct Target {
    const char* name;
    std::vector<std::string> extra;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Target.
void PrintTo(const Target& target, std::ostream* os) {
    *os << target.name << (target.extra.empty() ? "" : " wide");
}

class FfmpegStreams : public testing::TestWithParam<Target> {};

TEST_P(FfmpegStreams, QuickCheckAgreesWithFfprobe) {
    const fs::path file = mpegtest::FfmpegStream(GetParam().name, 3, GetParam().extra);
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::QuickParseFile(file, got), 1);
    const KeyValues probed = ProbeVideoStream(file);
    EXPECT_EQ(got.info.mpegVersion, probed.at("codec_name") == "mpeg1video" ? 1 : 2);
    EXPECT_EQ(std::to_string(got.info.width), probed.at("width"));
    EXPECT_EQ(std::to_string(got.info.height), probed.at("height"));
    // The tolerance accepts 29.97 for 30000/1001 but still tells it from 30.
    EXPECT_NEAR(got.info.frameRate, Ratio(probed.at("r_frame_rate")), 0.001);
    EXPECT_NEAR(DisplayAspect(got.info), Ratio(probed.at("display_aspect_ratio")), 0.002);
    EXPECT_EQ(got.info.fileSize, fs::file_size(file));
}

TEST_P(FfmpegStreams, FullWalkCountsEverySectorPackAndIndexesKeyframes) {
    const fs::path file = mpegtest::FfmpegStream(GetParam().name, 3, GetParam().extra);
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::FullParseFile(file, got), 1);
    // The packs are 2324 bytes each, and the integer division drops a shorter tail. Audio and
    // video together must account for all of them.
    EXPECT_EQ(got.info.audioPacks + got.info.videoPacks, fs::file_size(file) / 2324);
    EXPECT_GT(got.info.audioPacks, 0u);
    EXPECT_EQ(got.info.badPacks, 0u);
    EXPECT_EQ(got.info.unknownPacks, 0u);
    // MPEG-1 streams get no index, so there is nothing to compare with the keyframes.
    if (got.info.mpegVersion == 1) {
        EXPECT_EQ(got.info.iFrameIndex, nullptr);
        return;
    }
    // Every keyframe is indexed, also one that starts in a PES after a smaller picture (no
    // position of its own for ffprobe): its pack lies between its neighbours'.
    const auto keyframes = ProbeKeyframes(file);
    const uint32_t count = MU_IFrameIndexCount(got.info.iFrameIndex);
    // Has to be fatal: the loop uses the same number for both lists and would read past the
    // shorter one.
    ASSERT_EQ(count, keyframes.size());
    for (uint32_t i = 0; i < count; ++i) {
        const MU_IFrameEntry entry = MU_IFrameIndexEntry(got.info.iFrameIndex, i);
        SCOPED_TRACE(testing::Message() << "entry " << i << " at " << entry.time);
        // ffprobe prints times with six decimals, so no closer match can be asked for.
        EXPECT_NEAR(entry.time, keyframes[i].time, 1e-6);
        if (keyframes[i].pos != "N/A") {
            // Every pack of these streams is good, so its number is its offset / 2324.
            EXPECT_EQ(entry.packNumber, std::stoull(keyframes[i].pos) / 2324);
        } else if (i > 0) {
            // Without a position only the order can be checked. Entry 0 has no predecessor and is
            // checked by its time alone.
            EXPECT_GT(entry.packNumber,
                      MU_IFrameIndexEntry(got.info.iFrameIndex, i - 1).packNumber);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FfmpegStreams,
                         testing::Values(Target{"pal-vcd", {}}, Target{"ntsc-vcd", {}},
                                         Target{"pal-svcd", {}}, Target{"ntsc-svcd", {}},
                                         Target{"pal-svcd", {"-aspect", "16:9"}}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. The suffix keeps the two pal-svcd targets apart:
                             // pal_svcd and pal_svcd_wide.
                             std::string name = info.param.name;
                             name += info.param.extra.empty() ? "" : "_wide";
                             for (char& c : name)
                                 c = c == '-' ? '_' : c;
                             return name;
                         });

// The same pictures in another container, as ffmpeg writes them: ffprobe reads an MP4 or a
// Matroska file there, not a program stream, and so does the quick check.
TEST(FfmpegStreamsPal, TheSameMovieInAnotherContainerIsNoProgramStream) {
    const fs::path source = mpegtest::FfmpegStream("pal-vcd", 1);
    testsupport::TempDir dir;
    for (const char* container : {"mp4", "matroska"}) {
        SCOPED_TRACE(container);
        // The name keeps the .mpg ending, so only the content can tell the container.
        const fs::path file = dir.Path() / (std::string(container) + ".mpg");
        // With -c copy the coded pictures stay the same and only the container around them
        // changes.
        const auto made = isotest::RunTool({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                            source.string(), "-map", "0", "-c", "copy", "-f",
                                            container, file.string()});
        ASSERT_EQ(made.exitCode, 0) << made.errors;
        const auto probed = isotest::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                              "format=format_name", "-of", "default=nw=1:nk=1",
                                              file.string()});
        // The line break is part of the search so that only a format name ending in mpeg is found,
        // as ffprobe calls a program stream.
        EXPECT_EQ(probed.output.find("mpeg\n"), std::string::npos) << probed.output;
        // The std::string makes this compare text; two plain char pointers would compare
        // addresses.
        EXPECT_NE(probed.output.find(container == std::string("mp4") ? "mp4" : "matroska"),
                  std::string::npos)
            << probed.output;
        mpegtest::OwnedInfo got;
        EXPECT_EQ(mpegtest::QuickParseFile(file, got), 0);
        EXPECT_EQ(got.info.mpegVersion, 0);
    }
}

TEST(FfmpegStreamsPal, MpegOneAt25FramesGivesVersionOne) {
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::QuickParseFile(mpegtest::FfmpegStream("pal-vcd", 3), got), 1);
    EXPECT_EQ(got.info.mpegVersion, 1);
    EXPECT_EQ(got.info.width, 352);
    EXPECT_EQ(got.info.height, 288);
    EXPECT_EQ(got.info.frameRate, 25.0);
}

TEST(FfmpegStreamsPal, TenSecondsOfMpegTwoGetTheSmallestIndex) {
    mpegtest::OwnedInfo got;
    ASSERT_EQ(mpegtest::FullParseFile(mpegtest::FfmpegStream("pal-svcd", 10), got), 1);
    EXPECT_EQ(got.info.duration, 10);
    // The size is a minimum, not a share of the ten seconds: IndexSizeFollowsTheDuration in
    // FullParseTest.cpp gets the same 10,240 bytes for 142.9 s and 14,400 for 200.2 s.
    EXPECT_EQ(MU_IFrameIndexBytes(got.info.duration), 10240u);
    EXPECT_EQ(MU_IFrameIndexRoom(MU_IFrameIndexBytes(got.info.duration)), 853u);
    // Only a lower bound, since the encoder decides how far apart the keyframes are.
    EXPECT_GE(MU_IFrameIndexCount(got.info.iFrameIndex), 9u);
}

TEST(FfmpegStreamsPal, AnOffsetClockIsKeptInTheDuration) {
    // The muxer's clock starts half a second before the offset and runs ahead of the
    // pictures: a tenth of a second ends its last pack at 3,600.89 s, three seconds a few
    // seconds later.
    const std::vector<std::string> offset = {"-output_ts_offset", "3600.9"};
    mpegtest::OwnedInfo brief;
    ASSERT_EQ(mpegtest::QuickParseFile(mpegtest::FfmpegStream("pal-svcd", 0.1, offset), brief), 1);
    // The offset is not subtracted, and the fraction is cut off: 3,600.89 s gives 3600, where
    // rounding would give 3601.
    EXPECT_EQ(brief.info.duration, 3600);
    mpegtest::OwnedInfo longer;
    ASSERT_EQ(mpegtest::QuickParseFile(mpegtest::FfmpegStream("pal-svcd", 3, offset), longer), 1);
    // A range, because how far the muxer's clock runs ahead of the pictures is not fixed here.
    EXPECT_GE(longer.info.duration, 3603);
    EXPECT_LE(longer.info.duration, 3606);
}

}  // namespace
