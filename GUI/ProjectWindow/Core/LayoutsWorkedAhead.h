#pragma once
// What a window works out from a project's layouts on the worker that decoded them, before it
// shows them: one pass per file on the main thread would stall it on a large project. The
// window takes it together with the tree it was worked out for (DecodedMaps).

#include <memory>

#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

class LayoutsWorkedAhead {
  public:
    virtual ~LayoutsWorkedAhead() = default;
};

// Runs on the worker with the decoded tree and list (either may be null), which stay the
// decoded maps'.
using LayoutsAheadStep = std::unique_ptr<LayoutsWorkedAhead> (*)(FS_Tree* tree, FS_List* list);

}  // namespace gui
