#include "tests/tools/imagetool/TreeFromFolder.h"

#include <cstdio>
#include <string>
#include <system_error>

#include "Engine/FileTree/FileTreeHandles.h"

namespace fs = std::filesystem;

namespace {

bool IsAppleDoubleCompanion(const fs::path& p) {
    return p.filename().string().starts_with("._");
}

void AddFolder(FS_Tree* tree, FS_Node* parent, const fs::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (IsAppleDoubleCompanion(entry.path()))
            continue;
        const std::string path = entry.path().string();
        const std::string title = entry.path().filename().string();
        FS_Node* node = initNode(path.c_str(), title.c_str(), nullptr, false);
        if (!IsValid(node)) {
            std::fprintf(stderr, "skipped unreadable %s\n", path.c_str());
            termNode(node);
            continue;
        }
        if (int16_t rc = AddTreeNode(tree, node, parent); rc != 0) {
            std::fprintf(stderr, "skipped %s (engine code %d)\n", path.c_str(), rc);
            termNode(node);
            continue;
        }
        if (IsFolderNode(node))
            AddFolder(tree, node, entry.path());
    }
}

}  // namespace

void FS_TreeDeleter::operator()(FS_Tree* tree) const {
    termTree(tree);
}

FS_TreePtr TreeFromFolder(const fs::path& folder, const char* title) {
    FS_TreePtr tree(initTree(nullptr));
    if (title && *title)
        SetTreetitle(tree.get(), title);
    // Relative source paths are not sources: make them absolute first.
    AddFolder(tree.get(), GetRootTreeNode(tree.get()), fs::absolute(folder));
    return tree;
}
