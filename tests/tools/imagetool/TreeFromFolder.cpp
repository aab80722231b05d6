/*
 * Builds a layout tree by preparing a path and a set of rules for the engine's folder reader and
 * passing its counts back to the caller. The returned pointer owns the tree and releases it
 * through termTree.
 */
#include "tests/tools/imagetool/TreeFromFolder.h"

#include <cstdio>
#include <string>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"

namespace fs = std::filesystem;

namespace {

// No path of a disc goes deeper.
constexpr size_t kMaxDepth = 255;

}  // namespace

void FS_TreeDeleter::operator()(FS_Tree* tree) const {
    termTree(tree);
}

FS_TreePtr TreeFromFolder(const fs::path& folder, const char* title,
                          const FolderReadOptions& options, FolderReadResult* result) {
    FS_TreePtr tree(initTree(nullptr));
    // A null or empty title leaves the tree with the one initTree gave it.
    if (title && *title)
        SetTreetitle(tree.get(), title);
    // Relative source paths are not sources: make them absolute first.
    std::string path = fs::absolute(folder).lexically_normal().string();
    // Normalising "/a/b/" keeps the last slash, which is cut here to give "/a/b"; the size test
    // keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    engine::filetree::FolderReadRules rules;
    rules.links = engine::filetree::LinkHandling::kFollowInside;
    rules.skip = options.output;
    rules.maxDepth = kMaxDepth;
    rules.onLeftOut = [](const engine::filetree::LeftOutItem& item) {
        std::fprintf(stderr, "imagetool: %s: %s; %s\n", item.path.c_str(), item.why.c_str(),
                     item.what.c_str());
    };
    const auto read =
        engine::filetree::ReadFolderInto(path, tree.get(), GetRootTreeNode(tree.get()), rules);
    // The caller may pass null when it needs no counts; left-out items are still printed.
    if (result != nullptr) {
        result->problems = read.leftOut;
        result->outputIsSource = read.skipFound;
    }
    return tree;
}
