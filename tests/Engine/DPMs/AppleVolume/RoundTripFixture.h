#pragma once
// The source tree both Mac volume round trips write and read back: nested and empty folders,
// an empty file, a file with a resource fork and type/creator from its AppleDouble companion,
// long, accented and non-Latin names and a file of a few MB.

#include <cstdint>
#include <filesystem>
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
const std::string& FixtureResourceFork();
// Writes the tree below `dir`/src (files, the companion and the empty folder).
void WriteFixture(const testsupport::TempDir& dir);
// Checks a MacBinary file (as hcopy -m and hpcopy -m write them) against the fixture's file
// with a resource fork: type, creator and both forks.
void ExpectForkFileMacBinary(const std::string& macBinary);

// imagetool's image of that tree in `format`, titled "Round Trip", read-only once made.
isotest::ToolResult MakeFixtureImage(const testsupport::TempDir& dir, const char* format,
                                     const std::filesystem::path& image);

}  // namespace macvolumetest
