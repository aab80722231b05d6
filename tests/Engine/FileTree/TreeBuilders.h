#pragma once
// Small layouts for the file tree tests: nodes without a source, sizes set by hand.

#include <cstdint>

#include "Engine/FileTree/FS_Node.h"

namespace testsupport {

inline FS_Node* Folder(const char* title) {
    return new FS_Node(title, nullptr, false);
}

inline FS_Node* File(const char* title, uint64_t dataBytes = 0, uint64_t rsrcBytes = 0) {
    auto* node = new FS_Node(title, nullptr, false);
    node->SetFolder(false);
    node->SetDataSize(dataBytes);
    node->SetRsrcSize(rsrcBytes);
    return node;
}

}  // namespace testsupport
