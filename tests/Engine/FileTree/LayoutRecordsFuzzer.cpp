// Layout record blocks come from project files of any origin: read them as a tree and as a
// list, write the tree back and read that again; the two trees must agree. Read with a cap of
// a few items, a tree keeps no more and its report counts the rest.

#include <cstdint>
#include <cstdlib>

#include "Engine/FileTree/LayoutRecords.h"

namespace {

uint32_t CountNodes(FS_Tree* tree) {
    uint32_t folders = 0;
    uint32_t files = 0;
    tree->TreeInfo(&folders, &files, nullptr, nullptr, true);
    return folders + files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (data == nullptr || size == 0 || size > UINT32_MAX)
        return 0;
    const auto length = static_cast<uint32_t>(size);

    // The list as read from a project file, whose relative paths lie within its folder.
    FS_List* list = nullptr;
    if (TNC_ListMapToFSList(data, length, &list, "/nonexistent/project folder") == 0)
        delete list;

    constexpr uint32_t kCap = 3;
    TNC_ReadReport report;
    FS_Tree* capped = nullptr;
    if (TNC_TreeMapToFSTree(data, length, &capped, nullptr, {kCap, &report}) == 0) {
        if (CountNodes(capped) > kCap || report.clashingNamed.size() > TNC_ReadReport::kNamed ||
            report.clashingNamed.size() > report.clashing)
            std::abort();
        delete capped;
    }

    FS_Tree* tree = nullptr;
    if (TNC_TreeMapToFSTree(data, length, &tree) != 0)
        return 0;
    void* block = nullptr;
    uint32_t written = 0;
    if (TNC_FSTreeToTreeMap(tree, &block, &written) == 0) {
        FS_Tree* again = nullptr;
        if (TNC_TreeMapToFSTree(block, written, &again) == 0) {
            if (CountNodes(again) != CountNodes(tree))
                std::abort();
            delete again;
        }
        std::free(block);
    }
    delete tree;
    return 0;
}
