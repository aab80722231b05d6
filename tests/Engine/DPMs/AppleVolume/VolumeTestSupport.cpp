/*
 * Builds file trees, by hand or from a seeded random generator, and collects the bytes a volume
 * generator streams from a planned tree. A tree is held by a pointer that ends it through
 * termTree, while its nodes are raw pointers that hang below the parent given to their
 * constructor. RandomTree uses the same node helpers as hand-made trees, so a repeated title is
 * dropped there as well.
 */
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"

#include <random>

#include "Engine/FileTree/FileTreeHandles.h"

namespace macvolumetest {

namespace {

// A node whose title a sibling already holds is not attached: dropped.
FS_Node* Attached(FS_Node* node) {
    // The constructor leaves the parent unset when it could not attach the node. No tree holds the
    // node then, so it is deleted here.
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

TreePtr RandomTree(const RandomTreeShape& shape, const std::vector<std::string>& pieces,
                   const std::filesystem::path& source) {
    std::mt19937 rng(shape.seed);
    TreePtr tree = MakeTree("Random");
    // The root is in the list from the start, so the first item has a parent to go under.
    std::vector<FS_Node*> folders = {tree->GetRootNode()};
    for (uint32_t i = 0; i < shape.items; ++i) {
        FS_Node* parent = folders[rng() % folders.size()];
        std::string title;
        for (uint32_t n = 1 + rng() % shape.maxPieces; n > 0; --n)
            title += pieces[rng() % pieces.size()];
        // Four draws in five make a file. A title already taken adds nothing, so the tree can end
        // up with fewer than `items` nodes, and a dropped folder never becomes a parent.
        if (rng() % 5 != 0)
            FileNode(parent, title.c_str(), source, rng() % shape.maxBytes);
        else if (FS_Node* folder = Folder(parent, title.c_str()))
            folders.push_back(folder);
    }
    return tree;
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
    // Cuts the image to what came, so a generator that stops early shows as a short image and not
    // as trailing zeros.
    image.resize(size_t(done) * 2048);
    return image;
}

}  // namespace macvolumetest
