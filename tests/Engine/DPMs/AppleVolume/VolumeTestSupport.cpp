#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"

#include "Engine/FileTree/FileTreeHandles.h"

namespace macvolumetest {

namespace {

// A node whose title a sibling already holds is not attached: dropped.
FS_Node* Attached(FS_Node* node) {
    if (node->GetParent() != nullptr)
        return node;
    delete node;
    return nullptr;
}

}  // namespace

void TreeDeleter::operator()(FS_Tree* t) const {
    termTree(t);
}

TreePtr MakeTree(const char* title) {
    TreePtr t(initTree(nullptr));
    SetTreetitle(t.get(), title);
    return t;
}

FS_Node* FileNode(FS_Node* parent, const char* title, const std::filesystem::path& path,
                  uint64_t dataBytes, uint64_t rsrcBytes) {
    FSRef ref{path.string(), false};
    FSCatalogInfo info;
    info.volume = 1;
    info.dataLogicalSize = dataBytes;
    info.rsrcLogicalSize = rsrcBytes;
    return Attached(new FS_Node(&ref, title, parent, &info));
}

FS_Node* RealFile(FS_Node* parent, const char* title, const std::filesystem::path& path) {
    return Attached(new FS_Node(path.c_str(), title, parent, false));
}

FS_Node* Folder(FS_Node* parent, const char* title) {
    return Attached(new FS_Node(title, parent, false));
}

std::vector<uint8_t> StreamAll(DPM_Base& generator, uint32_t sectors) {
    std::vector<uint8_t> image(size_t(sectors) * 2048);
    uint32_t done = 0;
    while (done < sectors) {
        uint32_t got = 0;
        generator.NextBlocks(image.data() + size_t(done) * 2048, (sectors - done) * 2048,
                             sectors - done, &got);
        if (got == 0)
            break;
        done += got;
    }
    image.resize(size_t(done) * 2048);
    return image;
}

}  // namespace macvolumetest
