#pragma once
// Two names a folder tells apart by bytes that are not UTF-8 may read the same once titled: the
// later item then takes its title numbered, as a disc numbers names that normalize alike.

#include <cstdint>
#include <functional>

class FS_Node;
class FS_Tree;

namespace engine::filetree {

// Whether `node`, refused beside `twin`, carries the very title `twin` does while its source
// is another file: one of two names that read the same.
bool ReadsLikeItsTwin(FS_Node* node, FS_Node* twin);

// Retitles `node` "name1.ext", "name2.ext", ... (a folder "name1", ...), the first that
// `parent` does not hold in any letter case, and adds it with `add`; whether it went in.
bool AddUnderNumberedTitle(FS_Node* node, FS_Node* parent,
                           const std::function<int16_t(FS_Node*)>& add);

// Adds `node` below `parent` (null: the root) of `tree`, its totals counted by its read when
// `counted`; of two names that read the same the later is numbered. The tree's answer:
// kTitleExists for a name taken.
int16_t AddOrNumber(FS_Tree* tree, FS_Node* node, FS_Node* parent, bool counted = false);

}  // namespace engine::filetree
