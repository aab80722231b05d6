#pragma once
// Pieces both readers use to build the tree of imported nodes.

#include <cstdint>
#include <memory>
#include <set>
#include <string>

class FS_Node;
class FS_Tree;

namespace engine::sessions {

struct TreeDeleter {
    void operator()(FS_Tree* tree) const;
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

// A tree whose root is the imported folder "import".
TreePtr NewImportTree();

// A new imported folder, or a previous-session file, under `parent`; null with *code set
// (-1271 after a log line) when a sibling's title clashes with `title`.
FS_Node* AddFolder(FS_Node* parent, const std::string& title, int16_t* code);
FS_Node* AddFile(FS_Node* parent, const std::string& title, int16_t* code);

// Keeps a walk of disc structures finite: bounded depth, and no directory entered twice
// (a directory that names an ancestor would otherwise be walked for ever).
class WalkGuard {
  public:
    // 0, or -1361 after a log line naming `what`.
    int16_t Enter(uint32_t location, int depth, const char* what);

  private:
    std::set<uint32_t> entered_;
};

}  // namespace engine::sessions
