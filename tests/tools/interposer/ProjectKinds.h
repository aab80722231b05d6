#pragma once
// The projects imagetool burn writes to a CD, as their options: the kinds the windows burn.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {

// Three tracks of 4, 5 and 6 seconds and a folder whose data track is shorter than the four
// seconds a CD track needs.
struct ProjectFiles {
    std::vector<std::string> wavs;
    std::string folder;
};
ProjectFiles MakeProjectFiles(const std::filesystem::path& dir);

// What the rows of a table of projects share: the project files, read only, and the discs
// burnt once for the table.
struct ProjectFixtures {
    testsupport::TempDir dir;
    ProjectFiles files = MakeProjectFiles(dir.Path());
    DiscShelf shelf;
};
template <typename Row>
using ProjectTable = SharingTable<Row, ProjectFixtures>;

struct ProjectKind {
    const char* name;
    // imagetool burn's options for the project, destination and --sao left out.
    std::vector<std::string> (*options)(const ProjectFiles& files);
};

// Every kind by name: audio, mixed-mode, CD Extra, the data file systems, Video CDs.
std::span<const ProjectKind> AllProjects();

// imagetool burn of `options` (a project, or --copy and its source) onto `to`, dated `date`.
isotest::ToolResult BurnProject(const EmulatedDrives& drives, std::vector<std::string> options,
                                bool sao, const char* date, const std::string& to);

// The project `kind` (of AllProjects) as the program burns it into drive 0 of `drives`, dated as
// every burn of it; a failed burn fails the test.
void BurnKindIntoDrive(const EmulatedDrives& drives, const std::string& kind,
                       const ProjectFiles& files, bool sao);

// Drive `drive` of `drives` holds the disc `expectedDrive` of `expected` holds: the same
// cdrdao read-toc (starts, pre-gaps, lengths, lead-out) and every exported block.
void ExpectSameDisc(const EmulatedDrives& drives, size_t drive, const EmulatedDrives& expected,
                    size_t expectedDrive);

}  // namespace tooltest
