/*
 * Runs the scanner over a file in one call and supplies ffmpeg-made program streams as cached
 * fixtures. The parse helpers open a scanner, fill the caller's record and close the scanner on
 * return, so only the record outlives the call. A fixture's file name is built from its request,
 * which lets a later call or another test process find the finished file and skip the encoding.
 */
#include "tests/Engine/MPEG/ScannerHelpers.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace fs = std::filesystem;

namespace mpegtest {
namespace {

fs::path FixtureDir() {
    const char* dir = std::getenv("QM_BINARY_DIR");
    return fs::path(dir ? dir : QM_DEFAULT_BINARY_DIR) / "test-fixtures" / "mpeg";
}

// Two seconds of pal-vcd with the extra arguments -bf and 0 become "pal-vcd-2.000000_-bf_0.mpg".
// Replacing slashes keeps the name a single path component.
std::string FixtureName(const std::string& target, double seconds,
                        const std::vector<std::string>& extra) {
    std::string name = target + "-" + std::to_string(seconds);
    for (const auto& a : extra)
        name += "_" + a;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.')
            c = '_';
    return name + ".mpg";
}

}  // namespace

int QuickParseFile(const fs::path& path, OwnedInfo& out) {
    auto scanner = OpenScanner(path);
    return MU_QuickParse(scanner.get(), &out.info);
}

int FullParseFile(const fs::path& path, OwnedInfo& out) {
    auto scanner = OpenScanner(path);
    return MU_FullParse(scanner.get(), &out.info, nullptr, nullptr);
}

fs::path FfmpegStream(const std::string& target, double seconds,
                      const std::vector<std::string>& extraArgs) {
    const fs::path dir = FixtureDir();
    const fs::path path = dir / FixtureName(target, seconds, extraArgs);
    // The name covers only the parameters, so a change to the fixed ffmpeg arguments below shows
    // up only once the old fixtures are deleted.
    if (fs::exists(path))
        return path;
    fs::create_directories(dir);
    // Made under a private name and renamed, so parallel tests never see half a file.
    const fs::path partial = path.string() + "." + std::to_string(getpid()) + ".part.mpg";
    const std::string length = std::to_string(seconds);
    std::vector<std::string> argv = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "fatal",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=duration=" + length,
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "sine=duration=" + length,
                                     "-target",
                                     target};
    // ffmpeg applies options to the output that follows them, so the extra arguments must stand
    // before the path.
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    // One encoder thread: with more, ffmpeg's stream depends on the cores it finds, and so
    // would the fixture on each machine.
    argv.insert(argv.end(), {"-threads", "1", partial.string()});
    const auto made = isotest::RunTool(argv);
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    fs::rename(partial, path);
    return path;
}

}  // namespace mpegtest
