#pragma once
// The source tree both Mac volume round trips write and read back: nested and empty folders,
// an empty file, a file with a resource fork and type/creator from its AppleDouble companion,
// long, accented and non-Latin names and a file of a few MB.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace macvolumetest {

inline constexpr uint32_t kFixtureType = 0x54455854;     // 'TEXT'
inline constexpr uint32_t kFixtureCreator = 0x74747874;  // 'ttxt'
inline constexpr char kForkFile[] = "with fork";

struct FixtureFile {
    std::string path;  // below the source folder, UTF-8
    std::string content;
};

const std::vector<FixtureFile>& FixtureFiles();
// Source path -> the HFS path hfsutils find it by (MacRoman names, cut to 31 bytes).
const std::map<std::string, std::string>& FixtureHfsPaths();
const std::string& FixtureResourceFork();
// Writes the tree below `dir`/src (files, the companion and the empty folder).
void WriteFixture(const testsupport::TempDir& dir);
// Checks a MacBinary file (as hcopy -m and hpcopy -m write them) against the fixture's file
// with a resource fork: type, creator and both forks.
void ExpectForkFileMacBinary(const std::string& macBinary);

// The HFS+ volume that begins at byte 0x4800 of `image`, as hfsplus 1.0.4 can mount it: it
// looks for the backup volume header of a native volume at the volume's sector 1, so this
// copy has one there.
std::string VolumeForHfsplus(const std::string& image);

using ToolRunner = std::function<isotest::ToolResult(const std::vector<std::string>&)>;

// hpcopy (through `tool`, which gives hfsplus its HOME) copies every fixture file out of the
// HFS+ volume in the file `volume` equal to its source, and the file with a resource fork
// as MacBinary. hpcd takes one folder at a time; names the tools cannot spell (they drop what
// Latin-1 lacks) are left out. `scratch` is a file path the copies may use.
void ExpectHpcopyGivesBackFixture(const std::filesystem::path& volume, const ToolRunner& tool,
                                  const std::filesystem::path& scratch);

// Every regular file below `root`: its path from there, composed as the source's are (HFS+
// readers give names back decomposed) -> its content.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root);

// imagetool's image of that tree in `format`, titled "Round Trip", read-only once made.
isotest::ToolResult MakeFixtureImage(const testsupport::TempDir& dir, const char* format,
                                     const std::filesystem::path& image);

}  // namespace macvolumetest
