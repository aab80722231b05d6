/*
 * Turns a list of drive specs into a description file and runs commands against it through a
 * wrapper script, with helpers that make test sources and read results back. Describe has to come
 * before Run, which only hands on the description's path. A medium is a state file with a .blocks
 * file beside it, so discs move between drives, scratch folders and the shelf by copying that
 * pair. Export works on the state file directly, without the wrapper.
 */
#include "tests/tools/interposer/ToolRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>

namespace tooltest {
namespace {

// Simulated time of the drives runs this much faster: whole discs are written in seconds.
constexpr const char* kTimeScale = "QM_EMULATED_TIME_SCALE=1000";
// Real seconds, not simulated ones. Past them timeout asks the tool to end and kills it five
// seconds later, so a hang becomes a failing exit code.
constexpr const char* kToolBoundSeconds = "300";

// A medium's state file and its blocks.
void CopyMedium(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The empty suffix is the state file itself. Both files must exist, as copy_file throws
    // otherwise.
    for (const char* part : {"", ".blocks"})
        std::filesystem::copy_file(from.string() + part, to.string() + part,
                                   std::filesystem::copy_options::overwrite_existing);
}

}  // namespace

void EmulatedDrives::Describe(std::initializer_list<DriveSpec> drives) {
    std::string text;
    // A drive's number is its place in the list: the second spec gets drive1.state, the path
    // StatePath(1) gives.
    size_t index = 0;
    for (const DriveSpec& d : drives) {
        text += "drive " + d.preset + "\n";
        if (!d.medium.empty())
            text += d.medium + "\n";
        text += "state " + StatePath(index++).string() + "\n";
    }
    dir_.WriteFile(description_.filename().string(), text);
}

std::filesystem::path EmulatedDrives::StatePath(size_t drive) const {
    return Dir() / ("drive" + std::to_string(drive) + ".state");
}

std::string EmulatedDrives::DevicePath(size_t drive) {
    return "/dev/sr-emu" + std::to_string(drive);
}

isotest::ToolResult EmulatedDrives::Run(const std::vector<std::string>& argv) const {
    std::vector<std::string> command = {
        "timeout",
        "--kill-after=5",
        kToolBoundSeconds,
        (testsupport::SourceDir() / "scripts/with-emulated-drives").string(),
        description_.string(),
        "--"};
    command.insert(command.end(), argv.begin(), argv.end());
    return isotest::RunTool(
        command, {kTimeScale, std::string("QM_INTERPOSER_LIBRARY=") + QM_INTERPOSER_PATH});
}

std::filesystem::path EmulatedDrives::Export(size_t drive) const {
    const auto out = Dir() / ("export" + std::to_string(drive));
    const auto result = isotest::RunTool({isotest::ImagetoolPath().string(), "medium", "export",
                                          StatePath(drive).string(), out.string()});
    return result.exitCode == 0 ? out : std::filesystem::path();
}

void EmulatedDrives::LoadMedium(size_t drive, const std::filesystem::path& state) const {
    CopyMedium(state, StatePath(drive));
}

std::filesystem::path DiscShelf::Disc(const std::string& name,
                                      const std::function<void(const EmulatedDrives&)>& write,
                                      const DriveSpec& drive) {
    if (const auto kept = discs_.find(name); kept != discs_.end())
        return kept->second;
    EmulatedDrives drives{drive};
    write(drives);
    // HasFailure covers the whole running test, so a failure from before this call also keeps the
    // disc off the shelf.
    if (::testing::Test::HasFailure() || !std::filesystem::exists(drives.StatePath(0)))
        return {};
    const auto state = dir_.Path() / (name + ".state");
    CopyMedium(drives.StatePath(0), state);
    return discs_[name] = state;
}

std::filesystem::path MakeIso(const std::filesystem::path& dir, const std::string& name,
                              size_t bytes) {
    const auto tree = dir / (name + "-tree");
    std::filesystem::create_directories(tree);
    std::string data(bytes, '\0');
    // The second term tells blocks apart: 2048 is a multiple of 256, so i * 131 alone would repeat
    // in every block. Block 0 starts with byte 0, block 1 with 1, and the pattern comes round
    // after 256 blocks, so swapped neighbours show.
    for (size_t i = 0; i < bytes; ++i)
        data[i] = static_cast<char>((i * 131 + i / 2048) & 0xFF);
    std::ofstream(tree / "data.bin", std::ios::binary) << data;
    const auto iso = dir / (name + ".iso");
    isotest::RunTool(
        {"genisoimage", "-quiet", "-R", "-V", name, "-o", iso.string(), tree.string()});
    return iso;
}

std::filesystem::path MakeWav(const std::filesystem::path& dir, const std::string& name,
                              int seconds, int hertz, std::string* raw) {
    const auto wav = dir / (name + ".wav");
    const auto samples = dir / (name + ".raw");
    isotest::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav.string(), "synth",
                      std::to_string(seconds), "sine", std::to_string(hertz)});
    isotest::RunTool({"sox", wav.string(), "-t", "raw", samples.string()});
    *raw = testsupport::ReadFile(samples);
    return wav;
}

TwoTracks MakeTwoTracks(const std::filesystem::path& dir) {
    std::string first;
    std::string second;
    TwoTracks tracks;
    // Different pitches let a comparison notice swapped tracks. Whole seconds fill whole sectors:
    // 4 s is 300 sectors of 2,352 bytes, so no padding comes between the samples.
    tracks.first = MakeWav(dir, "first", 4, 440, &first);
    tracks.second = MakeWav(dir, "second", 5, 660, &second);
    tracks.samples = first + second;
    return tracks;
}

bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b) {
    return isotest::RunTool({"cmp", a.string(), b.string()}).exitCode == 0;
}

std::string ReadTocOf(const EmulatedDrives& drives, size_t drive) {
    const auto toc = drives.Dir() / ("toc-of-drive" + std::to_string(drive) + ".toc");
    std::filesystem::remove(toc);  // cdrdao keeps a file that exists
    // The fixed data file name keeps the TOC text free of the drive number, so TOCs of two drives
    // can be compared.
    const auto run =
        drives.Run({"cdrdao", "read-toc", "--device", EmulatedDrives::DevicePath(drive),
                    "--datafile", "data.bin", toc.string()});
    if (run.exitCode != 0)
        return {};
    return std::regex_replace(testsupport::ReadFile(toc), std::regex("//[^\n]*\n"), "");
}

std::string Output(const isotest::ToolResult& result) {
    return result.output + result.errors;
}

std::optional<uint32_t> NumberAfter(const std::string& text, const std::string& marker) {
    const auto at = text.find(marker);
    if (at == std::string::npos)
        return std::nullopt;
    // Text between the marker and the first digit is skipped, a minus sign included: "at -12"
    // after "at" gives 12.
    const auto digits = text.find_first_of("0123456789", at + marker.size());
    if (digits == std::string::npos)
        return std::nullopt;
    return static_cast<uint32_t>(std::strtoul(text.c_str() + digits, nullptr, 10));
}

}  // namespace tooltest
