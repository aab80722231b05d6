#pragma once
// Runs imagetool on hostile inputs and destinations: under a time limit (a run that blocks on a
// pipe is killed and fails), with pipes and device nodes made inside a test's own folder.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/HostileFolders.h"

namespace hostile {

// imagetool with `args`, stopped after `seconds` (exit code 124 then).
isotest::ToolResult Imagetool(const std::vector<std::string>& args, int seconds = 60);

// Both streams of a run, for failure messages.
std::string Output(const isotest::ToolResult& r);

// The item kinds a hostile destination or input can be.
enum class Node { Missing, File, Folder, Pipe, CharDevice, Link, Other };
Node KindOf(const std::filesystem::path& path);  // the item itself, not what a link names
const char* NameOf(Node kind);

using testsupport::MakeNullDevice;  // false when not root (the caller skips)
using testsupport::MakePipe;
bool RunningAsRoot();

void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// A small data folder: two files, one in a subfolder.
inline std::filesystem::path MakeSourceFolder(const std::filesystem::path& dir) {
    return testsupport::MakeHostileSource(dir);
}

}  // namespace hostile
