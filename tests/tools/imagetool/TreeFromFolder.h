#pragma once
// Builds a layout tree from a folder on disk the way a window does: one node at a time
// through the handle functions. AppleDouble companions ("._name") are read as their
// sibling's forks, not added.

#include <filesystem>
#include <memory>

class FS_Tree;

struct FS_TreeDeleter {
    void operator()(FS_Tree* tree) const;
};
using FS_TreePtr = std::unique_ptr<FS_Tree, FS_TreeDeleter>;

// Items that cannot be read or whose title clashes are skipped with a line on stderr.
FS_TreePtr TreeFromFolder(const std::filesystem::path& folder, const char* title);
