/*
 * Lists the sessions of a disc, picks the one with the wanted number, reads it into a temporary
 * tree and merges the children of that tree's root into the caller's tree. Each failure prints its
 * reason and returns false before the caller's tree is touched.
 */
#include "tests/tools/imagetool/SessionImport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Sessions/TNC_Sessions.h"

namespace {

struct SessionArrayFree {
    void operator()(TNC_ISO9660Session* s) const { std::free(s); }
};

// Returns false so that a caller can report and fail in one statement; rc is 0 where the engine
// reported no error.
bool ImportFailed(int rc, const char* what) {
    std::fprintf(stderr, "imagetool burn: --import: %s (%d)\n", what, rc);
    return false;
}

}  // namespace

bool ImportPreviousSession(deviceRef drive, uint32_t number, FS_Tree* into) {
    TNC_ISO9660Session* listed = nullptr;
    uint16_t count = 0;
    if (int16_t rc = TNC_GetValidISOSessionInfo(drive, &listed, &count))
        return ImportFailed(rc, "cannot list the sessions of the disc");
    const std::unique_ptr<TNC_ISO9660Session, SessionArrayFree> sessions(listed);
    const TNC_ISO9660Session* chosen = nullptr;
    for (uint16_t i = 0; i < count; ++i)
        if (sessions.get()[i].sessionNumber == number)
            chosen = &sessions.get()[i];
    if (!chosen)
        return ImportFailed(0, "the disc has no such session");
    FS_Tree* read = nullptr;
    if (int16_t rc = TNC_ISO9660SessionToFSTree(chosen, &read); rc != 0 || !read)
        return ImportFailed(rc, "the session holds no readable file system");
    FS_Node* imported = read->GetRootNode();
    // The root is detached without being deleted, so it and its children outlive the tree that
    // termTree frees.
    RemoveTreeNode(read, imported, false);
    termTree(read);
    // The children are copied out first, because merging can take a child away from its old parent
    // and so change the map under the loop.
    std::vector<FS_Node*> children;
    for (const auto& [title, child] : imported->GetChildren())
        children.push_back(child);
    for (FS_Node* child : children)
        into->MergeWithANode(into->GetRootNode(), child);
    delete imported;  // with what stayed out
    return true;
}
