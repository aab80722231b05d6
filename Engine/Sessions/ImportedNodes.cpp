/*
 * Creates the import tree and hangs new nodes in it; a node belongs to the tree only once its
 * parent has accepted it.
 */
#include "Engine/Sessions/ImportedNodes.h"

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/BlockSource.h"

namespace engine::sessions {

namespace {

FS_Node* Attach(FS_Node* parent, std::unique_ptr<FS_Node> node, int16_t* code) {
    *code = parent->AddChild(node.get());
    // On a refusal `node` still owns the item and frees it on return.
    if (*code != engine_error::kNone) {
        // Losing the item would drop its file from the next session without a word.
        DiagLine("previous session: \"%s\" clashes with another item of its folder",
                 node->GetTitle());
        return nullptr;
    }
    return node.release();
}

}  // namespace

// Defined where FS_Tree is complete, so that its destructor runs.
void TreeDeleter::operator()(FS_Tree* tree) const {
    delete tree;
}

TreePtr NewImportTree() {
    return TreePtr(new FS_Tree(new FS_Node("import", nullptr, true)));
}

FS_Node* AddFolder(FS_Node* parent, const std::string& title, int16_t* code) {
    return Attach(parent, std::make_unique<FS_Node>(title.c_str(), nullptr, true), code);
}

FS_Node* AddFile(FS_Node* parent, const std::string& title, int16_t* code) {
    return Attach(parent, std::make_unique<FS_Node>(title.c_str(), nullptr, 0u, 0u), code);
}

int16_t WalkGuard::Enter(uint32_t location, int depth, const char* what) {
    // The walk starts at depth 0, so depth 64 still passes and 65 fails.
    if (depth > kMaxDepth) {
        DiagLine("previous session: %s nested deeper than %d folders", what, kMaxDepth);
        return engine_error::kNoUsableDescriptor;
    }
    // Blocks stay in the set after their directory is done, so two siblings sharing one extent are
    // refused just like a loop.
    if (!entered_.insert(location).second) {
        DiagLine("previous session: %s at block %u was entered before", what, location);
        return engine_error::kNoUsableDescriptor;
    }
    return engine_error::kNone;
}

}  // namespace engine::sessions
