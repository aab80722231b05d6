#pragma once
// Trees and whole images for the Mac volume generators' tests.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "tests/support/Pattern.h"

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

// A tree of `items` random files and folders (one in five a folder) under random parents,
// titled by 1 to `maxPieces` pieces drawn from `pieces`, all read from `source`.
struct RandomTreeShape {
    uint32_t seed = 1;
    uint32_t items = 300;
    uint32_t maxPieces = 40;
    uint64_t maxBytes = 10000;
};
TreePtr RandomTree(const RandomTreeShape& shape, const std::vector<std::string>& pieces,
                   const std::filesystem::path& source);

// The whole image streamed in 2048-byte blocks (PrepareAll must have run).
std::vector<uint8_t> StreamAll(DPM_Base& generator, uint32_t sectors);

// A generator prepared on a tree, and the image it streams.
template <typename Generator>
struct PreparedVolume {
    explicit PreparedVolume(FS_Tree* tree, bool hybrid = false, uint32_t isoBytes = 0,
                            uint32_t start = 0)
        : gen(tree, start) {
        engine::ScopedDiagSink quiet(nullptr);
        gen.Hybrid(hybrid);
        gen.SetISO9660HeaderSize(isoBytes);
        uint16_t block = 0;
        sectors = gen.PrepareAll(&block, nullptr, nullptr);
    }
    void Stream() { image = StreamAll(gen, sectors); }
    // The sectors that hold the header area.
    void StreamHeader() {
        engine::ScopedDiagSink quiet(nullptr);
        image = StreamAll(gen, (gen.GetDataAreaOffset() + 2047) / 2048);
    }

    Generator gen;
    uint32_t sectors = 0;
    std::vector<uint8_t> image;
};

using testsupport::Pattern;

}  // namespace macvolumetest
