#pragma once
// The walk both Mac volume generators make over a tree: which items get catalog records,
// their identifiers and the facts read from their sources. Items are listed in pre-order,
// title order; the root is not listed (identifier 2).

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/DPMs/FS_SourceProblem.h"
#include "Platform/Files/FileRef.h"

class FS_Node;
class FS_Tree;

namespace applevolume {

inline constexpr uint32_t kRootParentID = 1;
inline constexpr uint32_t kRootFolderID = 2;
inline constexpr uint32_t kFirstItemID = 200;

struct CatalogItem {
    FS_Node* node = nullptr;
    uint32_t id = 0;
    uint32_t parentId = 0;
    bool folder = false;
    bool hasSource = false;  // false for a folder made in the layout
    FSCatalogInfo info;      // valid when hasSource
    uint32_t valence = 0;    // folders: children listed
};

struct CatalogWalk {
    std::vector<CatalogItem> items;
    uint32_t rootValence = 0;
    uint32_t rootFiles = 0;
    uint32_t rootFolders = 0;
    uint32_t files = 0;
    uint32_t folders = 0;  // not counting the root
    uint32_t nextId = kFirstItemID;
    bool stopped = false;  // given up at the stop flag: the lists are partial
};

// Called for an item left out because its source is missing or cannot be read.
using CatalogProblemSink = std::function<void(FS_Node* node, FS_SourceProblemKind kind)>;

// Imported items and files whose source is missing get no record; an item whose facts cannot
// be read is left out with its subtree. Both kinds of loss go to `problems`. Gives up once
// `stop` is set (looked at per item).
CatalogWalk WalkCatalog(FS_Tree& tree, const CatalogProblemSink& problems,
                        const std::atomic<bool>* stop = nullptr);

}  // namespace applevolume
