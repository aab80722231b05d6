// A Super Video CD's scan table, burnt by imagetool from ffmpeg-made movies and read back by
// vcd-info from the exported disc, against the I-frames ffprobe reports: entry k of a movie is the
// sector of the last I-frame shown at or before k x 0.5 s of it, and the entries run to its end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kTicksPerStep = 45000;  // half a second of the 90 kHz clock
constexpr size_t kPackBytes = 2324;
constexpr size_t kRawSector = 2352;
constexpr size_t kPackInRawSector = 24;  // sync, header and the doubled subheader
constexpr uint32_t kAvLeadIn = 30;       // empty sectors before a movie's first pack

struct Movie {
    const char* target;
    const char* gop;  // frames from one I-frame to the next
    const char* every;
};

// I-frames every 0.6 s, every 0.5 s (NTSC: 15 frames are 0.5005 s, just after each step) and
// every 0.48 s (some steps skip one).
const Movie kMovies[] = {
    {"pal-svcd", "15", "0.6 s"},
    {"ntsc-svcd", "15", "0.5 s"},
    {"pal-svcd", "12", "0.48 s"},
};

fs::path MovieFile(const Movie& m) {
    return mpegtest::FfmpegStream(m.target, 6, {"-g", m.gop});
}

std::vector<uint32_t> Numbers(const std::string& text, const std::regex& pattern) {
    std::vector<uint32_t> numbers;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        numbers.push_back(static_cast<uint32_t>(std::stoul((*it)[1])));
    return numbers;
}

std::string Probe(const fs::path& file, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error", "-select_streams", "v:0"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"-of", "csv=p=0", file.string()});
    const auto r = isotest::RunTool(argv);
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return r.output;
}

// What ffprobe says of a movie's pictures, in 90 kHz ticks.
struct Pictures {
    int64_t first = INT64_MAX;  // the first shown
    int64_t ticks = 0;          // from it to the end of the last
    std::vector<int64_t> iFrames;
};

Pictures ProbePictures(const fs::path& file) {
    Pictures p;
    std::istringstream rate(Probe(file, {"-show_entries", "stream=r_frame_rate"}));
    int64_t num = 0, den = 0;
    char slash = 0;
    rate >> num >> slash >> den;
    EXPECT_GT(num, 0);
    const std::string frames = Probe(file, {"-show_frames", "-show_entries", "frame=pts,pict_type"});
    const std::regex frame("^(\\d+|N/A),([IPB])");
    int64_t count = 0;
    std::istringstream lines(frames);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, frame))
            continue;
        ++count;
        if (m[1] == "N/A")
            continue;
        const int64_t pts = std::stoll(m[1]);
        p.first = std::min(p.first, pts);
        if (m[2] == "I")
            p.iFrames.push_back(pts);
    }
    std::sort(p.iFrames.begin(), p.iFrames.end());
    p.ticks = num > 0 ? count * 90000 * den / num : 0;
    return p;
}

// The packs of the file in which an I picture's start code lies, in file order.
std::vector<uint32_t> IPicturePacks(const std::string& file) {
    std::vector<uint32_t> packs;
    const std::string code("\0\0\1\0", 4);
    for (size_t at = file.find(code); at != std::string::npos && at + 5 < file.size();
         at = file.find(code, at + 1))
        if (((static_cast<uint8_t>(file[at + 5]) >> 3) & 7) == 1)
            packs.push_back(static_cast<uint32_t>(at / kPackBytes));
    return packs;
}

// The sectors the scan table should list for a movie whose AV track starts at `start`.
std::vector<uint32_t> ExpectedEntries(const fs::path& movie, uint32_t start) {
    const Pictures p = ProbePictures(movie);
    const std::vector<uint32_t> packs = IPicturePacks(testsupport::ReadFile(movie));
    EXPECT_EQ(packs.size(), p.iFrames.size()) << movie;
    if (packs.size() != p.iFrames.size() || packs.empty())
        return {};
    std::vector<uint32_t> sectors;
    for (int64_t k = 0; k * kTicksPerStep < p.ticks; ++k) {
        size_t shown = 0;
        while (shown + 1 < p.iFrames.size() && p.iFrames[shown + 1] <= p.first + k * kTicksPerStep)
            ++shown;
        sectors.push_back(start + kAvLeadIn + packs[shown]);
    }
    return sectors;
}

bool HoldsAnIPicture(const std::string& disc, uint32_t sector) {
    if ((size_t{sector} + 1) * kRawSector > disc.size())
        return false;
    const std::string pack = disc.substr(sector * kRawSector + kPackInRawSector, kPackBytes);
    const std::string code("\0\0\1\0", 4);
    for (size_t at = pack.find(code); at != std::string::npos && at + 5 < pack.size();
         at = pack.find(code, at + 1))
        if (((static_cast<uint8_t>(pack[at + 5]) >> 3) & 7) == 1)
            return true;
    return false;
}

TEST(SearchTable, EachHalfSecondOfEachMovieGivesTheIFrameShownThen) {
    testsupport::TempDir dir;
    std::vector<std::string> argv = {isotest::ImagetoolPath().string(), "burn", "--svcd"};
    for (const Movie& m : kMovies)
        argv.push_back(MovieFile(m).string());
    argv.insert(argv.end(), {"--to", "drive:cd-r", "--export", dir.Path().string()});
    const auto burn = isotest::RunTool(argv);
    ASSERT_EQ(burn.exitCode, 0) << burn.output << burn.errors;
    const fs::path cue = dir.Path() / "d1" / "disc.cue";

    // At a debug level vcd-info lists every scan point, not only the first and the last.
    const auto info = isotest::RunTool({"vcd-info", "-B", "-c", cue.string(), "--debug=1",
                                        "--show-search", "--show-entries-all"});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    const auto starts = Numbers(info.output, std::regex(R"(ENTRY\[\d+\]: .*LSN +(\d+))"));
    const auto entries = Numbers(info.output, std::regex(R"(scanpoint\[\d+\]: .*LSN (\d+))"));
    ASSERT_EQ(starts.size(), std::size(kMovies)) << info.output;
    EXPECT_EQ(Numbers(info.output, std::regex(R"(scanpoints: (\d+))")),
              std::vector<uint32_t>{static_cast<uint32_t>(entries.size())});

    std::vector<uint32_t> expected;
    for (size_t i = 0; i < std::size(kMovies); ++i) {
        SCOPED_TRACE(std::string("I-frames every ") + kMovies[i].every);
        const auto movie = ExpectedEntries(MovieFile(kMovies[i]), starts[i]);
        EXPECT_GE(movie.size(), 12u);  // six seconds
        expected.insert(expected.end(), movie.begin(), movie.end());
    }
    EXPECT_EQ(entries, expected) << info.output;

    const std::string disc = testsupport::ReadFile(dir.Path() / "d1" / "disc.bin");
    for (const uint32_t sector : entries)
        EXPECT_TRUE(HoldsAnIPicture(disc, sector)) << "LSN " << sector;
}

}  // namespace
