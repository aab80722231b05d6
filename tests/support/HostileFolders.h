#pragma once
// Source folders holding what no disc can: pipes, sockets, device nodes, links out of the
// folder or to endless devices. One table that the test driver's folder tests and the
// windows' folder tests both run, each checking what its own reader makes of a case.

#include <filesystem>
#include <functional>
#include <vector>

namespace testsupport {

// What the windows' reader makes of the planted item. The data and picture outlines' adds
// leave out what it keeps as kNotRegular or kLoop, naming each with that reason; the read
// alone keeps them for the checks before a burn (a project file may still hold such paths).
enum class WindowItem {
    kNone,        // nothing planted: the folder reads as it is
    kPlain,       // an item like any other
    kFollowed,    // a link taken as its target: the folder with its items
    kNotRegular,  // one item standing for itself, named before a burn: not a regular file
    kLoop,        // the same, named as a link leading back into a folder that holds it
};

struct HostileFolderCase {
    const char* what;
    // Plants the case below `src` (made by MakeHostileSource); false: skipped (needs root).
    std::function<bool(const std::filesystem::path& src)> plant;
    const char* item;           // the planted item, relative to `src`; null for none
    const char* driverMessage;  // what the test driver says on stderr; null: a clean run
    const char* listed;         // a path the driver's image holds, or null
    WindowItem window;
};

const std::vector<HostileFolderCase>& HostileFolderCases();

// A small data folder: "readme.txt", and "sub/data.bin" of 5000 bytes.
std::filesystem::path MakeHostileSource(const std::filesystem::path& dir);

void MakePipe(const std::filesystem::path& path);
void MakeSocket(const std::filesystem::path& path);
// A character device node with the numbers of /dev/null; false when not root.
bool MakeNullDevice(const std::filesystem::path& path);

}  // namespace testsupport
