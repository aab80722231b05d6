/*
 * Adds a node to a tree and gives it a numbered title when its name only looks taken. AddOrNumber
 * tries the title as it stands first; only a kTitleExists answer makes it look up the sibling and
 * ask ReadsLikeItsTwin. If the two are different names that read alike, AddUnderNumberedTitle
 * retitles the node and adds it through the same callback.
 */
#include "Engine/FileTree/NumberedTitles.h"

#include <cstring>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Text/Utf8Names.h"

namespace engine::filetree {

namespace {

constexpr uint32_t kMostNumbers = 10000;

// The name's last part: the bytes the file system knows it by.
std::string LastComponent(const char* path) {
    const std::string whole = path != nullptr ? path : "";
    const size_t slash = whole.find_last_of('/');
    return slash == std::string::npos ? whole : whole.substr(slash + 1);
}

}  // namespace

bool ReadsLikeItsTwin(FS_Node* node, FS_Node* twin) {
    if (node == nullptr || twin == nullptr ||
        std::strcmp(GetTitleNode(twin), GetTitleNode(node)) != 0)
        return false;
    // Only a name that is not UTF-8 reads like another: the same file, an item renamed or one
    // of no source of its own clashes.
    const std::string own = LastComponent(GetFullPathNameNode(node));
    const std::string other = LastComponent(GetFullPathNameNode(twin));
    return own != other && (!platform::text::IsValidUtf8(own) || !platform::text::IsValidUtf8(other));
}

bool AddUnderNumberedTitle(FS_Node* node, FS_Node* parent,
                           const std::function<int16_t(FS_Node*)>& add) {
    const std::string title = GetTitleNode(node);
    const size_t dot = IsFolderNode(node) != 0 ? std::string::npos : title.rfind('.');
    // A leading dot starts no extension: "photo.jpg" becomes "photo1.jpg", "a.tar.gz" becomes
    // "a.tar1.gz", but ".profile" becomes ".profile1".
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? title.substr(0, dot) : title;
    const std::string extension = hasExtension ? title.substr(dot) : std::string();
    const auto& children = parent->GetChildren();
    for (uint32_t number = 1; number < kMostNumbers; ++number) {
        const std::string numbered = stem + std::to_string(number) + extension;
        if (children.find(numbered) != children.end())
            continue;
        SetTitleNode(node, numbered.c_str(), false);
        // Only the first free number is tried: a refusal here has some other cause than a title
        // found among the children, and ends the search.
        return add(node) == engine_error::kNone;
    }
    return false;
}

int16_t AddOrNumber(FS_Tree* tree, FS_Node* node, FS_Node* parent, bool counted) {
    // Both the first try and the numbered one go through this, so the node is counted the same way
    // in either case.
    const auto add = [&](FS_Node* item) {
        return counted ? AddCountedTreeNode(tree, item, parent) : AddTreeNode(tree, item, parent);
    };
    const int16_t rc = add(node);
    if (rc != engine_error::kTitleExists)
        return rc;
    FS_Node* into = parent != nullptr ? parent : GetRootTreeNode(tree);
    const auto& children = into->GetChildren();
    const auto twin = children.find(GetTitleNode(node));
    if (twin == children.end() || !ReadsLikeItsTwin(node, twin->second))
        return rc;
    // When no numbered title goes in, the caller gets the first answer, kTitleExists.
    return AddUnderNumberedTitle(node, into, add) ? engine_error::kNone : rc;
}

}  // namespace engine::filetree
