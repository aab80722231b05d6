// Video CDs and Super Video CDs planned from movies made by ffmpeg: where each track lies, how
// it is written per route, what the data track learns of the movies, which plans are refused
// because the disc would point at nothing, and what vcd-info reads from a planned disc.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DataTrackLayout.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/VideoCDPlan.h"
#include "PlanningFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;

// Plans Video CDs and Super Video CDs from short ffmpeg movies and checks what comes out. The
// fixture keeps one list: AddMovie puts a file and its scan result there, SetVideos hands the list
// to a burn, and BP_PrepareBurn makes of it a session with a data track and one track per movie.
// The tests compare addresses, lengths, modes and data track sectors with values worked out from
// the pack counts in that same list, so it must stay unchanged between planning and checking. One
// test has vcd-info read the planned producers back.
constexpr double kSeconds = 3;

// GoogleTest makes a new fixture for each test, so the list starts empty there; a loop that needs
// other movies for each case clears it itself.
class VideoCDPlanTest : public plantest::PlanningFixture {
  public:  // the refusal cases below build their lists through the fixture
    VideoCDPlanTest() {
        vcdtest::UseSourceResources();
        // These seven characters come back as the volume name in the data track's descriptor
        // sector.
        movies.SetTitle("HOLIDAY");
    }

    // A movie of `path` described as the video window leaves it before a burn: fully walked
    // unless `walked` is false.
    FS_Node* AddMovie(const std::filesystem::path& path, bool walked = true) {
        auto* node = new FS_Node("Movie", nullptr, false);
        node->SetFullPathName(path.c_str(), false);
        // Zeroed first, so a field that the scan leaves alone reads as 0. The node gets the record
        // together with its release function.
        auto* record = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
        auto scanner = mpegtest::OpenScanner(path);
        // A plan needs the results of the full walk: the same file with the quick parse alone is
        // refused below as "a movie never walked".
        if (walked)
            MU_FullParse(scanner.get(), &record->mpegInfo, nullptr, nullptr);
        else
            MU_QuickParse(scanner.get(), &record->mpegInfo);
        node->SetUserData(record, VideoTrackInfo_Release);
        movies.Append(node);
        return node;
    }
    // A target named twice gives two nodes, each with its own record, so a disc can hold two like
    // movies.
    void AddMovies(const std::vector<std::string>& targets) {
        for (const std::string& target : targets)
            AddMovie(mpegtest::FfmpegStream(target, kSeconds));
    }
    // Each pack fills one sector of the movie's track, unknown kinds included, so the sum is the
    // movie's length without its margins. The node must still have its record; it is read without
    // a check.
    static uint32_t Packs(const FS_Node& node) {
        const MU_MPEG_Info& info = static_cast<const VideoTrackInfo*>(node.UsrData())->mpegInfo;
        return info.audioPacks + info.videoPacks + info.unknownPacks;
    }
    // The burn gets the list's address and the destination decides the rest: an image file goes
    // through SetImage, a drive is set directly.
    void SetVideos(const Burn& burn, deviceRef destination, bool menus = false) {
        BP_SetVideoList(burn.ref, &movies);
        BP_SetCreateMenu4VCD(burn.ref, menus);
        if (destination == kImageFileDeviceRef)
            SetImage(burn);
        else
            BP_SetDstDevice(burn.ref, destination);
    }
    // A new list of `targets` planned for an image file.
    std::unique_ptr<Burn> PlanForImage(uint32_t layout, const std::vector<std::string>& targets,
                                       bool menus = false) {
        // The list is shared, so a Burn from an earlier call no longer matches it. Callers finish
        // with one plan before they ask for the next.
        movies.Clear(true);
        AddMovies(targets);
        auto burn = std::make_unique<Burn>(kRouteToImageFile, layout);
        SetVideos(*burn, kImageFileDeviceRef, menus);
        // A fatal assertion is not possible in a function that returns a value, so the Burn is
        // returned even after a failed plan; callers check it before they go into its tracks.
        EXPECT_EQ(BP_PrepareBurn(burn->ref, nullptr, nullptr), kNone);
        return burn;
    }
    // Track 1 as the read thread would receive it.
    static vcdtest::Track DataTrackOf(const Burn& burn) {
        // The cast to a reference throws if track 1 has another kind of producer, which fails the
        // test instead of reading the wrong object.
        return vcdtest::Drain(dynamic_cast<DPM_VCD_DataTrack&>(*burn.Track().producer));
    }

    // A member, so that it outlives the burns inside the tests, which are given its address.
    FS_List movies;
    engine::ScopedDiagSink quiet{nullptr};
};

// Between the end of one track and the start of the next lie 152 blocks: 2 of run-out and 150 of
// gap. A data track of 300 sectors therefore puts the first movie at 452, one of 828 at 980.
TEST_F(VideoCDPlanTest, TracksFollowTheDataTrackAtTheirDistance) {
    const struct {
        const char* what;
        uint32_t layout;
        std::vector<std::string> targets;
        bool menus;
        uint32_t dataSectors, firstMovie;
    } cases[] = {
        {"Video CD of one movie", kLayoutVCD, {"pal-vcd"}, false, 300, 452},
        {"Video CD of two movies with menus", kLayoutVCD, {"pal-vcd", "ntsc-vcd"}, true, 828, 980},
        {"Super Video CD of two movies with menus",
         kLayoutSVCD,
         {"pal-svcd", "pal-svcd"},
         true,
         878,
         1030},
        {"Super Video CD of three movies",
         kLayoutSVCD,
         {"pal-svcd", "ntsc-svcd", "pal-svcd"},
         false,
         300,
         452},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto planned = PlanForImage(c.layout, c.targets, c.menus);
        const Burn& burn = *planned;
        ASSERT_EQ(burn.Pack().sessions.size(), 1u);
        const mySession& session = burn.Session();
        EXPECT_EQ(session.format, kSessionCdRomXA);
        EXPECT_EQ(session.startLBA, 0u);
        ASSERT_EQ(session.tracks.size(), c.targets.size() + 1);
        const myTrack& data = burn.Track();
        EXPECT_EQ(data.number, 1);
        EXPECT_EQ(data.startLBA, 0u);
        EXPECT_EQ(data.length, c.dataSectors);
        // The table's number and the layout function must agree, since the function is told only
        // the movie count, the menus and the kind of disc.
        EXPECT_EQ(data.length, vcd::DataTrackSectors(static_cast<uint16_t>(c.targets.size()),
                                                     c.menus, c.layout == kLayoutVCD));
        uint32_t start = c.firstMovie;
        for (size_t i = 0; i < c.targets.size(); ++i) {
            const myTrack& movie = burn.Track(0, i + 1);
            EXPECT_EQ(movie.number, i + 2) << i;
            EXPECT_EQ(movie.isData, 1) << i;
            EXPECT_EQ(movie.startLBA, start) << i;
            // 30 empty sectors go before the packs and 45 after them. A movie of 200 packs would
            // take 275 blocks.
            EXPECT_EQ(movie.length, 30 + Packs(*movies.NodeAtIdx(uint16_t(i))) + 45) << i;
            start += movie.length + 152;
        }
        // The loop has already stepped over a gap that no track follows; it is taken back, and
        // only the 2 run-out blocks stay.
        EXPECT_EQ(session.blocks, start - 152 + 2) << "the last movie's end and its run-out";
        EXPECT_EQ(session.endLBA, session.blocks);
    }
}

// An image of a disc written at once holds what the disc's last movie holds there: raised to
// a CD track's four seconds and run on through the session's two run-out blocks. Track at
// once, a recorder adds both itself, and the image holds the movie as it is.
TEST_F(VideoCDPlanTest, AnImageWrittenAtOnceHoldsTheLastMoviesRunOut) {
    const struct {
        const char* what;
        uint32_t layout;
        bool sessionAtOnce;
    } cases[] = {
        {"Video CD at once", kLayoutVCD, true},
        {"Video CD track at once", kLayoutVCD, false},
        {"Super Video CD at once", kLayoutSVCD, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        movies.Clear(true);
        AddMovies({c.layout == kLayoutVCD ? "pal-vcd" : "pal-svcd"});
        Burn burn(kRouteToImageFile, c.layout);
        SetVideos(burn, kImageFileDeviceRef);
        BP_SetSAO(burn.ref, c.sessionAtOnce);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        const uint32_t movie = 30 + Packs(*movies.NodeAtIdx(0)) + 45;
        // The case means something only while the movie is shorter than the minimum. A larger
        // kSeconds could end that, and this stops the test then.
        ASSERT_LT(movie, kShortestCdTrack);
        // At once, the track grows to the minimum plus 2, while the producer on the next line
        // still counts the movie alone: the added blocks are not its own.
        EXPECT_EQ(burn.Track(0, 1).length, c.sessionAtOnce ? kShortestCdTrack + 2 : movie);
        EXPECT_EQ(burn.Track(0, 1).producer->TotalBlocks(), movie);
    }
}

// The destination counts as well as the flag: an image file gets whole 2336-byte blocks without
// session at once, and a DVD gets 2332-byte blocks track by track although the flag is set.
TEST_F(VideoCDPlanTest, ModesAndGapsFollowTheRoute) {
    AddMovies({"pal-vcd", "pal-vcd"});
    const struct {
        const char* what;
        bool recorder, dvd, sessionAtOnce;
        uint16_t mode, blockSize, moviePreGap;
    } cases[] = {
        {"image file", false, false, false, kTrackMode2, 2336, 0},
        {"CD-R at once", true, false, true, kTrackMode2, 2336, 0},
        {"CD-R track at once", true, false, false, kTrackMode2Form2SubHeader, 2332, 150},
        {"DVD-R, always track by track", true, true, true, kTrackMode2Form2SubHeader, 2332, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Burn burn(c.recorder ? kRouteToRecorders : kRouteToImageFile, kLayoutVCD);
        const deviceRef destination = !c.recorder ? kImageFileDeviceRef
                                      : c.dvd     ? DvdDrive(MakeBlankMedium(BlankKind::DvdMinusR))
                                                  : CdDrive(MakeBlankMedium(BlankKind::CdR));
        SetVideos(burn, destination);
        BP_SetSAO(burn.ref, c.sessionAtOnce);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        // The session has a common stream of producers exactly when its tracks are in kTrackMode2;
        // otherwise each track is written from its own producer.
        EXPECT_EQ(burn.Session().producers.has_value(), c.mode == kTrackMode2);
        for (const myTrack& track : burn.Session().tracks) {
            EXPECT_EQ(track.mode, c.mode) << track.number;
            EXPECT_EQ(track.blockSize, c.blockSize) << track.number;
            EXPECT_EQ(track.producer->BlockSize(), c.blockSize) << track.number;
            // Track 1 has no gap on any route. The movies have one in their plan only on a CD
            // written track at once.
            EXPECT_EQ(track.preGap, track.number == 1 ? 0 : c.moviePreGap) << track.number;
        }
    }
}

// Addresses and flags in the data track are fixed at planning, so they are compared with the
// tracks of the same plan. In the flags, movie i has bit i: PAL, NTSC, PAL gives 1 + 4 = 0x05.
TEST_F(VideoCDPlanTest, TheDataTrackDescribesTheMoviesAsPlanned) {
    const struct {
        const char* what;
        uint32_t layout;
        std::vector<std::string> targets;
        uint8_t palFlags;
    } cases[] = {
        {"Video CD", kLayoutVCD, {"pal-vcd", "ntsc-vcd", "pal-vcd"}, 0x05},
        // 480 x 576 is a PAL picture too.
        {"Super Video CD", kLayoutSVCD, {"ntsc-svcd", "pal-svcd"}, 0x02},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto planned = PlanForImage(c.layout, c.targets);
        const Burn& burn = *planned;
        ASSERT_TRUE(burn.Pack().bPrepared);
        const vcdtest::Track track = DataTrackOf(burn);
        // Fatal, because the lines below index into the sectors and need the whole track to have
        // been delivered.
        ASSERT_EQ(track.total, burn.Track().length);
        EXPECT_EQ(track.Data(vcd::kInfoSector)[30], c.palFlags);
        // The volume size in the ISO 9660 descriptor covers the movie tracks too, not just the
        // data track's own sectors.
        EXPECT_EQ(byteorder::LoadLE32(track.Data(vcd::kDescriptorSector) + 80),
                  burn.Session().blocks)
            << "the volume holds the whole session";
        EXPECT_EQ(track.Text(vcd::kDescriptorSector, 40, 7), "HOLIDAY");
        const uint8_t* entries = track.Data(vcd::kEntriesSector);
        EXPECT_EQ(byteorder::LoadBE16(entries + 10), c.targets.size());
        for (size_t i = 0; i < c.targets.size(); ++i) {
            // Disc addresses as minutes, seconds and frames start 150 blocks before block 0. A
            // movie at 452 has address 602, which is 00:08:02.
            const uint32_t address = burn.Track(0, i + 1).startLBA + 150;
            const uint8_t* entry = entries + 12 + 4 * i;
            // Two decimal digits in one byte: 12 becomes 0x12. It holds for values up to 99, which
            // track numbers, minutes, seconds and frames keep to.
            auto bcd = [](uint32_t v) { return static_cast<uint8_t>(v / 10 << 4 | v % 10); };
            EXPECT_EQ(entry[0], bcd(i + 2)) << i;
            EXPECT_EQ(entry[1], bcd(address / 4500)) << i;
            EXPECT_EQ(entry[2], bcd(address / 75 % 60)) << i;
            EXPECT_EQ(entry[3], bcd(address % 75)) << i;
        }
    }
}

// The height alone decides; 0, as from a movie whose picture size is unknown, does not count as
// PAL.
TEST_F(VideoCDPlanTest, PalPicturesAreThoseOf625Lines) {
    const struct {
        uint16_t height;
        bool pal;
    } cases[] = {{288, true}, {576, true}, {240, false}, {480, false}, {0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsPalPicture(c.height), c.pal) << c.height;
}

// The buffer of 64 holds 63 bytes and the terminator. After 62 letters a two-byte é would be split
// at byte 63, so it is dropped whole; after 61 it just fits and only the "b" goes.
TEST_F(VideoCDPlanTest, TitlesAreCutBetweenCharacters) {
    const std::string e = "\xC3\xA9";  // é
    const struct {
        std::string title, kept;
    } cases[] = {
        {"Holiday", "Holiday"},
        {std::string(70, 'a'), std::string(63, 'a')},
        {std::string(62, 'a') + e, std::string(62, 'a')},
        {std::string(61, 'a') + e + "b", std::string(61, 'a') + e},
        {"", ""},
    };
    for (const auto& c : cases) {
        char out[64];
        // Filled with other bytes, so the end of the string has to come from the copy, even for an
        // empty title.
        std::memset(out, 'x', sizeof out);
        CopyMovieTitle(out, c.title.c_str());
        EXPECT_EQ(std::string(out), c.kept) << c.title;
    }
}

// Each case spoils the list in its own way and must give the same refusal for both layouts, with
// no half-built session left.
TEST_F(VideoCDPlanTest, PlansThatWouldPointAtNothingAreRefused) {
    testsupport::TempDir dir;
    const auto source = mpegtest::FfmpegStream("pal-vcd", kSeconds);
    const struct {
        const char* what;
        void (*add)(VideoCDPlanTest&, const std::filesystem::path& source,
                    const testsupport::TempDir& dir);
    } cases[] = {
        {"a movie removed after its walk",
         [](VideoCDPlanTest& t, const auto& source, const auto& dir) {
             const auto copy = dir.Path() / "gone.mpg";
             std::filesystem::copy_file(source, copy);
             // The walk needs the file, so it is removed only afterwards. The record is then
             // complete but the path leads nowhere.
             t.AddMovie(copy);
             std::filesystem::remove(copy);
         }},
        {"a movie without its description",
         [](VideoCDPlanTest& t, const auto& source, const auto&) {
             t.AddMovie(source)->SetUserData(nullptr);
         }},
        {"a movie never walked",
         [](VideoCDPlanTest& t, const auto& source, const auto&) { t.AddMovie(source, false); }},
        {"a file that is no program stream",
         [](VideoCDPlanTest& t, const auto&, const auto& dir) {
             t.AddMovie(dir.WriteFile("notes.mpg", std::string(4096, 'x')));
         }},
        {"the second movie missing",
         [](VideoCDPlanTest& t, const auto& source, const auto&) {
             // A good movie comes first, so the refusal happens with part of the list already
             // acceptable, and still no session may remain.
             t.AddMovie(source);
             t.AddMovie(source)->SetUserData(nullptr);
         }},
        {"more movies than a disc holds",
         [](VideoCDPlanTest& t, const auto& source, const auto&) {
             for (int i = 0; i < 99; ++i)
                 t.movies.Append(new FS_Node("Movie", nullptr, false));
             (void)source;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        movies.Clear(true);
        c.add(*this, source, dir);
        for (uint32_t layout : {kLayoutVCD, kLayoutSVCD}) {
            Burn burn(kRouteToImageFile, layout);
            SetVideos(burn, kImageFileDeviceRef);
            // The planner is called directly first and then through BP_PrepareBurn on the same
            // burn: both must report the same code, and the first refusal must not change the
            // second.
            EXPECT_EQ(generateDPMLists(burn.ref), kNothingToBurn);
            EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNothingToBurn);
            EXPECT_TRUE(burn.Pack().sessions.empty());
            EXPECT_FALSE(burn.Pack().bPrepared);
        }
    }
}

TEST_F(VideoCDPlanTest, RunningOutOfMemoryIsReportedAsSuch) {
    AddMovies({"pal-vcd"});
    Burn burn(kRouteToImageFile, kLayoutVCD);
    SetVideos(burn, kImageFileDeviceRef);
    {
        // The movie is walked before this point, so the failure meets the planning alone. One
        // movie without menus gives a data track of 300 sectors of 2048 bytes, 614400 in all; the
        // inner block ends the failure before the second attempt.
        testsupport::ScopedAllocationFailure failing(300 * 2048);  // the data track's buffer
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNoMemory);
    }
    EXPECT_TRUE(burn.Pack().sessions.empty());
    EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << "and can be planned again";
}

// Returns the whole line around the first match, or an empty string if there is none, in which a
// later search finds nothing, so the check fails.
std::string LineWith(const std::string& text, const std::string& part) {
    const size_t at = text.find(part);
    if (at == std::string::npos)
        return {};
    // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
    const size_t begin = text.rfind('\n', at) + 1;
    // On a last line without a newline the count is huge, and substr cuts it at the end of the
    // text.
    return text.substr(begin, text.find('\n', at) - begin);
}

// A check by an independent reader. PAL before NTSC shows the bit order as well: the tool prints
// the first movie's flag leftmost.
TEST_F(VideoCDPlanTest, PeersReadThePlannedDisc) {
    const struct {
        const char* what;
        uint32_t layout;
        bool menus;
        const char* format;
    } cases[] = {
        {"Video CD with menus", kLayoutVCD, true, "VCD 2.0"},
        {"Super Video CD", kLayoutSVCD, false, "SVCD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool vcd = c.layout == kLayoutVCD;
        const auto planned = PlanForImage(
            c.layout, {vcd ? "pal-vcd" : "pal-svcd", vcd ? "ntsc-vcd" : "ntsc-svcd"}, c.menus);
        std::vector<vcdtest::DiscTrack> tracks;
        // The producers stay owned by the plan, which must live until the image has been written.
        for (const myTrack& track : planned->Session().tracks)
            tracks.push_back({track.startLBA, track.producer.get(), track.length});
        testsupport::TempDir dir;
        const auto cue = vcdtest::WriteBinCue(dir, tracks);
        const auto info =
            isotest::RunTool({"vcd-info", "-B", "-c", cue.string(), "--show-format",
                              "--show-info-all", "--show-entries-all", "--show-filesystem"});
        ASSERT_EQ(info.exitCode, 0) << info.errors;
        // The PAL movie first, the NTSC one second.
        vcdtest::ExpectHas(info.output, {std::string(c.format) + " detected", "entries: 2",
                                         "pal flags: 10000000 00000000"});
        for (uint32_t i = 0; i < 2; ++i) {
            const uint32_t start = tracks[i + 1].start;
            char entry[64], file[32], extent[32];
            // The tool numbers movies from 1 without the data track, so disc track 2 appears as
            // track 1. Its LSN is the plan's start, without the 150 of a disc address.
            std::snprintf(entry, sizeof entry, "ENTRY[%02u]: track# %2u (SEQUENCE[%u]), LSN %6u", i,
                          i + 1, i, start);
            std::snprintf(file, sizeof file, "AVSEQ%02u.%s;1", i + 1, vcd ? "DAT" : "MPG");
            // The file starts behind the 30 empty sectors: with two movies and menus the first
            // track is at 980 and its file at 1010.
            std::snprintf(extent, sizeof extent, "[LSN %6u]", start + 30);
            vcdtest::ExpectHas(info.output, {entry});
            EXPECT_NE(LineWith(info.output, file).find(extent), std::string::npos)
                << file << " at " << extent << " in\n"
                << info.output;
        }
    }
}

}  // namespace
