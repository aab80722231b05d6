#include "Engine/DPMs/FileSystem/OversizedFiles.h"

#include <algorithm>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

// 5368709120 -> "5,368,709,120".
std::string GroupedDigits(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

struct Search {
    std::span<const ForkLimit> limits;
    const std::atomic<bool>* stop;
    std::optional<OversizedFile> found;
};

void LookAtNode(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
                int32_t* /*skipChildren*/) {
    auto& search = *static_cast<Search*>(context);
    if (search.stop != nullptr && search.stop->load(std::memory_order_acquire)) {
        *stop = 1;
        return;
    }
    for (const ForkLimit& limit : search.limits) {
        std::optional<OversizedFile> file = OversizedForkOf(node, limit);
        if (file && (!search.found || limit.largest < search.found->limit.largest))
            search.found = std::move(file);
    }
    if (search.found)
        *stop = 1;
}

}  // namespace

std::optional<OversizedFile> OversizedForkOf(const FS_Node* node, const ForkLimit& limit) {
    if (node == nullptr || node->IsFolder())
        return std::nullopt;
    const uint64_t bytes = std::max(node->dataSize(), limit.resourceForks ? node->rsrcSize() : 0);
    if (bytes <= limit.largest)
        return std::nullopt;
    const FSRef& source = *node->GetFSRef();
    return OversizedFile{source.IsNull() ? node->GetTitle() : source.path, bytes, limit};
}

std::optional<OversizedFile> FindOversizedFile(FS_Tree* tree, std::span<const ForkLimit> limits,
                                               const std::atomic<bool>* stop) {
    if (tree == nullptr || tree->GetRootNode() == nullptr || limits.empty())
        return std::nullopt;
    Search search{limits, stop, std::nullopt};
    uint16_t depth = 0;
    tree->GetRootNode()->WalkAllChildren(LookAtNode, &search, &depth, true);
    return search.found;
}

std::string OversizedFileText(const OversizedFile& file) {
    return "'" + file.name + "' holds " + GroupedDigits(file.bytes) + " bytes; " +
           file.limit.fileSystem + " holds files of at most " + GroupedDigits(file.limit.largest) +
           " bytes.";
}

int RefuseOversizedFile(const OversizedFile& file) {
    engine::DiagLine("%s", OversizedFileText(file).c_str());
    return engine_error::kFileTooLarge;
}
