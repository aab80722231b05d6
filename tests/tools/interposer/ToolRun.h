#pragma once
// Emulated drives in a scratch folder, their media kept in state files, and real tools run
// against them through scripts/with-emulated-drives.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace tooltest {

struct DriveSpec {
    std::string preset;  // cd-recorder, dvd-recorder, ...
    std::string medium;  // the description file's lines for the medium ("medium blank cd-r")
};

class EmulatedDrives {
  public:
    EmulatedDrives() = default;  // Describe before running anything
    explicit EmulatedDrives(std::initializer_list<DriveSpec> drives) { Describe(drives); }
    // Writes the description file (media made in Dir() can be named).
    void Describe(std::initializer_list<DriveSpec> drives);

    const std::filesystem::path& Dir() const { return dir_.Path(); }
    std::filesystem::path StatePath(size_t drive) const;
    static std::string DevicePath(size_t drive);

    // Runs a tool with the drives interposed; killed when it outlives a generous bound.
    isotest::ToolResult Run(const std::vector<std::string>& argv) const;
    // Exports a drive's medium (imagetool medium export) into a new folder; empty on failure.
    std::filesystem::path Export(size_t drive) const;
    // Puts a copy of the medium a state file holds (its blocks too) in drive `drive`.
    void LoadMedium(size_t drive, const std::filesystem::path& state) const;

  private:
    testsupport::TempDir dir_;
    std::filesystem::path description_ = dir_.Path() / "drives.txt";
};

// Discs a table's rows share, each written once, the first time a row asks for it: a row
// loads its own copy (EmulatedDrives::LoadMedium), so no row sees what another wrote.
class DiscShelf {
  public:
    // The state file of the disc `name`, which `write` puts in drive 0, a `drive` of its own;
    // empty when writing it failed (the asking row fails with it, and the next one writes it
    // again).
    std::filesystem::path Disc(const std::string& name,
                               const std::function<void(const EmulatedDrives&)>& write,
                               const DriveSpec& drive = {"cd-recorder", "medium blank cd-r"});

  private:
    testsupport::TempDir dir_;
    std::map<std::string, std::filesystem::path> discs_;
};

// A table whose rows share what `Fixtures` holds: made as the table begins, dropped as it
// ends. `Base` is the rows' fixture, a parameterised one of `Row`.
template <typename Row, typename Fixtures, typename Base = ::testing::TestWithParam<Row>>
class SharingTable : public Base {
  public:
    static void SetUpTestSuite() { fixtures_ = std::make_unique<Fixtures>(); }
    static void TearDownTestSuite() { fixtures_.reset(); }

  protected:
    static Fixtures& Shared() { return *fixtures_; }

  private:
    static inline std::unique_ptr<Fixtures> fixtures_;
};

// The node of the first emulated drive, where most tool runs go.
inline const std::string kDrive = EmulatedDrives::DevicePath(0);

// An ISO 9660 image by genisoimage holding one file of `bytes` patterned bytes.
std::filesystem::path MakeIso(const std::filesystem::path& dir, const std::string& name,
                              size_t bytes);

// A CD audio WAV by sox (44.1 kHz, 16-bit stereo sine); `raw` gets its bare samples.
std::filesystem::path MakeWav(const std::filesystem::path& dir, const std::string& name,
                              int seconds, int hertz, std::string* raw);

// Two audio tracks of 4 and 5 seconds, and their samples one after the other.
struct TwoTracks {
    std::filesystem::path first;
    std::filesystem::path second;
    std::string samples;
};
TwoTracks MakeTwoTracks(const std::filesystem::path& dir);

bool SameFiles(const std::filesystem::path& a, const std::filesystem::path& b);

// cdrdao read-toc of drive `drive` without its comment lines (they name the drive's node);
// empty when cdrdao fails.
std::string ReadTocOf(const EmulatedDrives& drives, size_t drive);

// Both streams of a run, for failure messages and output checks.
std::string Output(const isotest::ToolResult& result);

// The number that follows `marker` in a tool's output; nullopt without the marker.
std::optional<uint32_t> NumberAfter(const std::string& text, const std::string& marker);

}  // namespace tooltest
