#pragma once
// Trees and whole images for the Mac volume generators' tests.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace macvolumetest {

struct TreeDeleter {
    void operator()(FS_Tree* t) const;
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

TreePtr MakeTree(const char* title);

// A file node whose source is `path` but whose planned sizes are the ones given (the source
// need not be that large: only the layout is looked at).
FS_Node* FileNode(FS_Node* parent, const char* title, const std::filesystem::path& path,
                  uint64_t dataBytes, uint64_t rsrcBytes = 0);
// Each of these answers null (and makes nothing) when a sibling holds the title.
// A file node read from `path` as a window adds it.
FS_Node* RealFile(FS_Node* parent, const char* title, const std::filesystem::path& path);
FS_Node* Folder(FS_Node* parent, const char* title);

// The whole image streamed in 2048-byte blocks (PrepareAll must have run).
std::vector<uint8_t> StreamAll(DPM_Base& generator, uint32_t sectors);

// Deterministic bytes.
std::string Pattern(size_t bytes, uint32_t seed = 2463534242u);

}  // namespace macvolumetest
