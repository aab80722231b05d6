/*
 * Walks the layout tree depth first and turns it into a flat list of catalog items with
 * identifiers and counts. Children visits a folder's entries and Visit lists one, then goes back
 * to Children for a folder, so a folder stands before its contents. With folder A holding file b,
 * and file c after A, the identifiers are 200, 201 and 202.
 */
#include "Engine/DPMs/AppleVolume/CatalogWalk.h"

#include <cerrno>
#include <cstdint>

#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Platform/Files/Catalog.h"

namespace applevolume {

namespace {

class Walker {
  public:
    Walker(CatalogWalk& out, const CatalogProblemSink& problems, const std::atomic<bool>* stop)
        : out_(out), problems_(problems), stop_(stop) {}

    void Children(FS_Node* folder, uint32_t folderId, size_t folderIndex) {
        for (const auto& [title, child] : folder->GetChildren()) {
            if (Stopped())
                return;
            Visit(child, folderId, folderIndex);
        }
    }

    // Stands for the root as a parent, which has no entry in items to count its children in.
    static constexpr size_t kRoot = SIZE_MAX;

  private:
    bool Stopped() {
        // The stop is kept in the result, so each level of the recursion returns once it has been
        // seen.
        if (!out_.stopped && stop_ != nullptr && stop_->load(std::memory_order_acquire))
            out_.stopped = true;
        return out_.stopped;
    }

    void Visit(FS_Node* node, uint32_t parentId, size_t parentIndex) {
        if (node->IsISO9660ImportItem())
            return;
        CatalogItem item;
        item.node = node;
        item.parentId = parentId;
        item.folder = node->IsFolder();
        const FSRef* ref = node->GetFSRef();
        if (!ref->IsNull()) {
            const int error = platform::files::ReadCatalogInfo(*ref, item.info);
            const bool missing = error == ENOENT || error == ENOTDIR;
            // A folder whose source is gone is still listed, with hasSource false, so its children
            // keep their parent; a file in that case is reported and dropped.
            if (error != 0 && (!item.folder || !missing)) {
                problems_(node, missing ? FS_SourceProblemKind::kMissing
                                        : FS_SourceProblemKind::kReadFailed);
                return;
            }
            item.hasSource = error == 0;
        }
        // Numbers are taken only after the source check, so items left out leave no gaps.
        item.id = out_.nextId++;
        Count(item, parentIndex);
        const size_t index = out_.items.size();
        out_.items.push_back(item);
        if (item.folder)
            Children(node, item.id, index);
    }

    void Count(const CatalogItem& item, size_t parentIndex) {
        (item.folder ? out_.folders : out_.files) += 1;
        if (parentIndex == kRoot) {
            ++out_.rootValence;
            (item.folder ? out_.rootFolders : out_.rootFiles) += 1;
        } else {
            // The parent is reached by index because items grows during the walk, which may move
            // its entries.
            ++out_.items[parentIndex].valence;
        }
    }

    CatalogWalk& out_;
    const CatalogProblemSink& problems_;
    const std::atomic<bool>* stop_;
};

}  // namespace

CatalogWalk WalkCatalog(FS_Tree& tree, const CatalogProblemSink& problems,
                        const std::atomic<bool>* stop) {
    CatalogWalk out;
    if (FS_Node* root = tree.GetRootNode())
        Walker(out, problems, stop).Children(root, kRootFolderID, Walker::kRoot);
    return out;
}

}  // namespace applevolume
