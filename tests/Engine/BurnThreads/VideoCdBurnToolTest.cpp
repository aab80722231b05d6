// imagetool burn --vcd | --svcd end to end: movies made by ffmpeg burnt to an emulated CD-R
// track at once and session at once, the exported disc read back by vcd-info, cd-info,
// iso-info and vcdxrip.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;
using vcdtest::ExpectHas;

// Runs the burn command as a separate process and checks the exported disc against block addresses
// worked out here, not taken from the tool. Each parameterized test burns its own disc in a fresh
// folder through Burn, which returns the expected layout; the test then hands the exported cue
// sheet, ISO or raw image to a reader, or looks at the sectors itself. Two plain tests at the end
// cover the stream details of Super Video CDs and the command lines that must be refused.
constexpr uint32_t kPackBytes = 2324;
constexpr uint32_t kTrackDistance = 152;  // gap of 150 and the run-out of 2
constexpr size_t kRawSector = 2352;

struct Case {
    const char* name;
    bool videoCD;
    bool sessionAtOnce;
    bool menus;
    uint32_t movies;
    uint32_t dataSectors;  // track 1
    // For two movies: four selection lists of 24 bytes make 96, the play lists of 24 and 16 bring
    // it to 136, and the end list takes the last 8 of the 144.
    uint32_t psdBytes;     // 0 without menus
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be shown as
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Where the burn put each movie: track 1, then every AV track 152 blocks after the one before.
struct Layout {
    std::vector<uint32_t> starts;
    uint32_t movieSectors = 0;
    uint32_t sessionBlocks = 0;
};

// Patterns may hold at most two conversions, both for unsigned values. With a single one the extra
// argument is ignored, as printf allows. Text beyond 127 characters would be cut.
std::string Format(const char* pattern, uint32_t a, uint32_t b = 0) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The listing line of `name` (iso-info shows names in lower case) holds its extent.
void ExpectExtent(const std::string& listing, const std::string& name, uint32_t lsn) {
    const size_t at = listing.find(name);
    ASSERT_NE(at, std::string::npos) << name << " in\n" << listing;
    // When the name stands on the first line, rfind gives npos and adding 1 wraps to 0, the start
    // of the text.
    const size_t begin = listing.rfind('\n', at) + 1;
    const std::string line = listing.substr(begin, listing.find('\n', at) - begin);
    // The number is padded to six columns and closed by the bracket, so 452 is sought as "[LSN
    // 452]" and cannot match inside 1452.
    EXPECT_NE(line.find(Format("[LSN %6u]", lsn)), std::string::npos) << line;
}

// Callers counting XML elements end the part with a blank, so an element whose name merely begins
// the same way is not counted.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class VideoCdBurnTool : public testing::TestWithParam<Case> {
  protected:
    VideoCdBurnTool() { vcdtest::UseSourceResources(); }

    // Every movie of a case is this same file, which is why one size serves all tracks in Burn and
    // one source serves all comparisons after the rip.
    fs::path Movie(const Case& c) const {
        return mpegtest::FfmpegStream(c.videoCD ? "pal-vcd" : "pal-svcd", 3);
    }
    // Burns the case's movies to a CD-R exported into `disc`; the layout the tracks must have.
    Layout Burn(const Case& c) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn",
                                         c.videoCD ? "--vcd" : "--svcd"};
        if (c.menus)
            argv.push_back("--menus");
        for (uint32_t i = 0; i < c.movies; ++i)
            argv.push_back(Movie(c).string());
        if (c.sessionAtOnce)
            argv.push_back("--sao");
        for (const char* a : {"--title", "HOLIDAY", "--to", "drive:cd-r", "--export"})
            argv.push_back(a);
        argv.push_back(dir.Path().string());
        const auto r = RunTool(argv);
        // ASSERT macros cannot be used in a function that returns a value, so a failed burn is
        // recorded here and the calling test still runs on.
        EXPECT_EQ(r.exitCode, 0) << r.output << r.errors;
        EXPECT_NE(r.output.find("result completed"), std::string::npos) << r.output;

        // ffmpeg's Video CD multiplexers write whole 2324-byte packs: one sector each, between
        // 30 empty sectors before and 45 after.
        Layout layout;
        // The division is exact only because the packs are whole. A file of 1000 packs gives 30 +
        // 1000 + 45 = 1075 sectors.
        layout.movieSectors = 30 + static_cast<uint32_t>(fs::file_size(Movie(c)) / kPackBytes) + 45;
        // With a data track of 300 sectors the first movie's track starts at 452.
        uint32_t start = c.dataSectors + kTrackDistance;
        for (uint32_t i = 0; i < c.movies; ++i, start += layout.movieSectors + kTrackDistance)
            layout.starts.push_back(start);
        // The loop leaves start where a further track would begin. Taking back the distance gives
        // the end of the last movie, and the run-out of 2 still belongs to the session: 452 + 1075
        // + 2 = 1529 for one movie of 1000 packs.
        layout.sessionBlocks = start - kTrackDistance + 2;
        return layout;
    }
    fs::path Disc(const char* file) const { return dir.Path() / "d1" / file; }

    testsupport::TempDir dir;
};

TEST_P(VideoCdBurnTool, CdInfoFindsTheTracksWhereTheDataTrackPutsThem) {
    const Case c = GetParam();
    const Layout layout = Burn(c);
    const auto info = RunTool({"cd-info", "--no-header", "--no-device-info", "--no-cddb",
                               "--cue-file", Disc("disc.cue").string()});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    // The label is matched without its closing quote, so whatever follows the title there is not
    // tested.
    ExpectHas(info.output, {c.videoCD ? "Video CD" : "Super Video CD (SVCD)", "label `HOLIDAY",
                            Format("ISO 9660: %u blocks", layout.sessionBlocks)});
    for (uint32_t i = 0; i < c.movies; ++i) {
        // Disc times count from 150 blocks before block 0, at 75 blocks a second and 4500 a
        // minute. Block 452 becomes 602, shown as 00:08:02. The movies are numbered from 2 because
        // track 1 holds the data.
        const uint32_t address = layout.starts[i] + 150;
        ExpectHas(info.output, {Format("%3u: ", i + 2) +
                                Format("%02u:%02u:", address / 4500, address / 75 % 60) +
                                Format("%02u  %06u XA", address % 75, layout.starts[i])});
    }
}

TEST_P(VideoCdBurnTool, VcdInfoReadsTheEntriesAndLists) {
    const Case c = GetParam();
    const Layout layout = Burn(c);
    const auto info = RunTool({"vcd-info", "-B", "-c", Disc("disc.cue").string(), "--show-format",
                               "--show-info-all", "--show-entries-all", "--show-psd", "--show-lot",
                               "--show-filesystem"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    ExpectHas(info.output, {std::string(c.videoCD ? "VCD 2.0" : "SVCD") + " detected",
                            Format("entries: %u", c.movies), Format("psd size: %u", c.psdBytes)});
    // Unlike cd-info above, this listing is expected to number the movie tracks from 1, leaving
    // out the data track.
    for (uint32_t i = 0; i < c.movies; ++i)
        ExpectHas(info.output, {Format("ENTRY[%02u]: track# %2u", i, i + 1) +
                                Format(" (SEQUENCE[%u]), LSN %6u", i, layout.starts[i])});
    if (c.menus) {
        ExpectHas(info.output,
                  {"first segment addr: 00:05:00", Format("number of segments: %u", 2 * c.movies),
                   "LID[1]: offset = 0", "play list descriptor"});
        // Each movie has two segments of 150 sectors. The first is at 00:05:00, which is 5 * 75 -
        // 150 = 225; two movies give 225, 375, 525 and 675.
        for (uint32_t k = 0; k < 2 * c.movies; ++k)
            ExpectHas(info.output, {Format("[LSN %6u]", 225 + 150 * k)});
    }
}

TEST_P(VideoCdBurnTool, IsoInfoListsTheFilesAtTheirExtents) {
    const Case c = GetParam();
    const Layout layout = Burn(c);
    const auto listing =
        RunTool({"iso-info", "--no-header", "-l", "-i", Disc("disc.iso").string()});
    ASSERT_EQ(listing.exitCode, 0) << listing.errors;
    const std::string ext = c.videoCD ? ".vcd" : ".svd";
    ExpectExtent(listing.output, "info" + ext, 150);
    ExpectExtent(listing.output, "entries" + ext, 151);
    // The file's extent begins after the 30 empty sectors that open the track, so a track at 452
    // holds its file at 482.
    for (uint32_t i = 0; i < c.movies; ++i)
        ExpectExtent(listing.output, Format(c.videoCD ? "avseq%02u.dat" : "avseq%02u.mpg", i + 1),
                     layout.starts[i] + 30);
    // Testing for menus in the loop condition skips the loop entirely on a disc without them.
    for (uint32_t k = 0; c.menus && k < 2 * c.movies; ++k)
        ExpectExtent(listing.output, Format(c.videoCD ? "item%04u.dat" : "item%04u.mpg", k + 1),
                     225 + 150 * k);
    if (c.menus) {
        ExpectExtent(listing.output, "lot" + ext, 152);
        ExpectExtent(listing.output, "psd" + ext, 184);
    }
    ExpectHas(listing.output, {c.videoCD ? "/cdi/" : "/ext/"});
    if (!c.videoCD) {
        // With menus the file follows the segments, 300 sectors per movie from 225 on, so 825 for
        // two movies. Without menus it takes sector 152, where the lot file would otherwise be.
        const uint32_t search = c.menus ? 300 * c.movies + 225 : 152;
        ExpectExtent(listing.output, "search.dat", search);
        ExpectExtent(listing.output, "tracks.svd", search + 49);
    }
}

TEST_P(VideoCdBurnTool, TheBurntDescriptorCarriesTheSessionSize) {
    const Case c = GetParam();
    const Layout layout = Burn(c);
    const std::string bin = ReadFile(Disc("disc.bin"));
    ASSERT_GE(bin.size(), 17 * kRawSector);
    // Read as unsigned bytes, since a submode such as 0x89 would compare as negative where char is
    // signed.
    const auto* sectors = reinterpret_cast<const uint8_t*>(bin.data());
    const uint8_t* descriptor = sectors + 16 * kRawSector;
    // Sub-header submodes: Form 2 filler, the descriptor, the other header sectors.
    for (const auto& [sector, submode] : {std::pair{0u, 0x20}, {16u, 0x09}, {17u, 0x89}}) {
        // A raw sector opens with 12 sync bytes and a 3-byte address, which puts the mode at byte
        // 15. The 4-byte sub-header follows at 16 and is repeated at 20, so its submode stands at
        // both 18 and 22.
        EXPECT_EQ(sectors[sector * kRawSector + 15], 2) << "Mode 2, sector " << sector;
        EXPECT_EQ(sectors[sector * kRawSector + 18], submode) << sector;
        EXPECT_EQ(sectors[sector * kRawSector + 22], submode) << sector;
    }
    // User data starts at byte 24 of the sector. ISO 9660 stores the volume size at offset 80 of
    // the descriptor in both byte orders, little-endian first, so both copies must agree with the
    // layout.
    EXPECT_EQ(byteorder::LoadLE32(descriptor + 24 + 80), layout.sessionBlocks);
    EXPECT_EQ(byteorder::LoadBE32(descriptor + 24 + 84), layout.sessionBlocks);
}

TEST_P(VideoCdBurnTool, VcdxripTakesBackEveryMovie) {
    const Case c = GetParam();
    Burn(c);
    const fs::path rip = dir.Path() / "rip";
    fs::create_directory(rip);
    // vcdxrip is started inside the rip folder, so the files it names without a path land there.
    const auto r =
        RunTool({"env", "-C", rip.string(), "vcdxrip", "-q", "-c", Disc("disc.cue").string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    // The rip must equal the source byte for byte, so the empty sectors around each movie may not
    // show up in it. The equality is tested as a bool to keep whole movies out of a failure
    // message.
    const std::string source = ReadFile(Movie(c));
    for (uint32_t i = 0; i < c.movies; ++i)
        EXPECT_TRUE(ReadFile(rip / Format("avseq%02u.mpg", i + 1)) == source) << i;
    const std::string xml = ReadFile(rip / "videocd.xml");
    // Per movie a menu page (its normal still) and its activated still are selections, and
    // one play list plays it and the movies after it.
    EXPECT_EQ(Count(xml, "<selection "), c.menus ? 2 * c.movies : 0) << xml;
    // Just one of a movie's two selections may carry this wait, hence half as many as there are
    // selections.
    EXPECT_EQ(Count(xml, "<wait>30</wait>"), c.menus ? c.movies : 0) << xml;
    EXPECT_EQ(Count(xml, "<playlist "), c.menus ? c.movies : 0) << xml;
    EXPECT_EQ(Count(xml, "<segment-item "), c.menus ? 2 * c.movies : 0) << xml;
    if (c.menus)
        vcdtest::ExpectStillItems(rip, c.videoCD, 2 * c.movies);
}

// PSD of two movies: A and B lists of 24 bytes each, play lists of 24 and 16, the end list.
INSTANTIATE_TEST_SUITE_P(
    Burns, VideoCdBurnTool,
    testing::Values(Case{"VideoCdTrackAtOnce", true, false, false, 1, 300, 0},
                    Case{"VideoCdWithMenusAtOnce", true, true, true, 2, 828, 144},
                    Case{"SuperVideoCdAtOnce", false, true, false, 1, 300, 0},
                    Case{"SuperVideoCdWithMenusTrackAtOnce", false, false, true, 2, 878, 144}),
    [](const auto& info) { return std::string(info.param.name); });

// TRACKS.SVD tells a player each movie's streams: vcd-info reads one audio stream and the
// movie's video standard.
TEST(SuperVideoCdTracks, VcdInfoReadsOneAudioStreamAndTheVideoStandard) {
    // This test has no fixture, so it makes the call that the fixture's constructor makes for the
    // others.
    vcdtest::UseSourceResources();
    for (const auto& [target, standard] : {std::pair{"pal-svcd", "PAL"}, {"ntsc-svcd", "NTSC"}}) {
        // A new folder for each standard, so d1 can only hold the disc of this round.
        testsupport::TempDir dir;
        const auto burnt = RunTool({isotest::ImagetoolPath().string(), "burn", "--svcd",
                                    mpegtest::FfmpegStream(target, 2).string(), "--to",
                                    "drive:cd-r", "--export", dir.Path().string()});
        ASSERT_EQ(burnt.exitCode, 0) << burnt.output << burnt.errors;
        const auto info = RunTool({"vcd-info", "-B", "-c", (dir.Path() / "d1" / "disc.cue").string(),
                                   "--show-tracks"});
        EXPECT_EQ(info.exitCode, 0) << info.errors;
        ExpectHas(info.output, {"audio: 1 stream", std::string("video: ") + standard});
    }
}

TEST(VideoCdBurnRefusals, BadMoviesAndOptionsBurnNothing) {
    testsupport::TempDir dir;
    const std::string notMpeg = dir.WriteFile("notes.mpg", std::string(4096, 'x')).string();
    // A good movie, so the cases that use it can be refused only for what else is on their command
    // line.
    const std::string movie = mpegtest::FfmpegStream("pal-vcd", 3).string();
    // Exit code 1 goes with an engine error over a movie, 2 with a command line that is answered
    // by the usage text.
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {"a file that is no program stream", {"--vcd", notMpeg}, 1, "(engine code -1123)"},
        {"a missing movie",
         {"--svcd", (dir.Path() / "gone.mpg").string()},
         1,
         "(engine code -1123)"},
        {"a missing movie among good ones",
         {"--vcd", "--menus", movie, "gone.mpg"},
         1,
         "(engine code -1123)"},
        {"no movie", {"--svcd", "--menus"}, 2, "usage"},
        {"menus without a kind", {"--menus", movie}, 2, "usage"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // The destination is given in every case, so its absence cannot be the cause of a refusal.
        for (const char* a : {"--to", "drive:cd-r", "--export"})
            argv.push_back(a);
        argv.push_back((dir.Path() / "out").string());
        const auto r = RunTool(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.what << r.output << r.errors;
        EXPECT_NE(r.errors.find(c.message), std::string::npos) << c.what << r.errors;
        // All cases share this output path, so a disc written by one would also fail the cases
        // after it.
        EXPECT_FALSE(fs::exists(dir.Path() / "out" / "d1" / "disc.bin")) << c.what;
    }
}

}  // namespace
