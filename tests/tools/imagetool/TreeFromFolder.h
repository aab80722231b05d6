#pragma once
// Builds a layout tree from a folder on disk through the program's own folder reader, links
// followed where they stay inside the source. AppleDouble companions ("._name" holding
// AppleDouble data beside "name") are read as their sibling's forks, not added.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "Engine/FileTree/FolderReader.h"


struct FS_TreeDeleter {
    void operator()(FS_Tree* tree) const;
};
using FS_TreePtr = std::unique_ptr<FS_Tree, FS_TreeDeleter>;

using engine::filetree::FileId;
using engine::filetree::IdOf;

struct FolderReadOptions {
    std::optional<FileId> output;  // an item that must not be read: the image being written
};

struct FolderReadResult {
    size_t problems = 0;          // items left out, each reported on stderr
    bool outputIsSource = false;  // the output was found among the items (not counted)
};

// Folders whose names differ only in case are merged; every other item the tree refuses,
// that cannot be read or listed, that is no regular file or folder (pipes, sockets, device
// nodes, also through a link), or that links to an enclosing folder or to a folder outside
// the source is left out with a line on stderr and counted. The walk is bounded in items
// and depth.
FS_TreePtr TreeFromFolder(const std::filesystem::path& folder, const char* title,
                          const FolderReadOptions& options = {},
                          FolderReadResult* result = nullptr);
