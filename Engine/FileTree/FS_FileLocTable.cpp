/*
 * Lays out file forks one after another in a data area and hands the resulting entries out again
 * in the same order. GenerateFileLocTable walks the tree, the walk callback calls Append for each
 * file it accepts, and totalBlocks serves as the running end of the area. Find goes through the
 * node index, while TakeNext moves a separate cursor.
 */
#include "Engine/FileTree/FS_FileLocTable.h"

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"

namespace {

uint32_t BlocksOf(uint64_t bytes, uint32_t blockSize) {
    // Rounds up: 2049 bytes in blocks of 2048 give 4096 / 2048 = 2, and 0 bytes give 0. blockSize
    // must not be 0.
    return static_cast<uint32_t>((bytes + blockSize - 1) / blockSize);
}

struct AddFileContext {
    FS_FileLocTable* table;
    const std::atomic<bool>* stop;
};

void AddFileProc(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
                 int32_t* /*skip*/) {
    const auto& c = *static_cast<AddFileContext*>(context);
    if (c.stop != nullptr && c.stop->load(std::memory_order_acquire)) {
        *stop = 1;
        return;
    }
    FS_FileLocTable* table = c.table;
    if (node->IsFolder() || node->IsISO9660ImportItem()) {
        return;  // packages are folders too; imported data stay where they are on the disc
    }
    table->Append(node, node->dataSize(), node->rsrcSize());
}

}  // namespace

void FS_FileLocTable::Clear() {
    totalBlocks = 0;
    entries.clear();
    index.clear();
    nextEntry = 0;
}

const FS_FileLoc* FS_FileLocTable::Find(const FS_Node* node) const {
    const uint32_t* at = index.Find(node);
    return at == nullptr || *at >= entries.size() ? nullptr : &entries[*at];
}

void FS_FileLocTable::Append(FS_Node* node, uint64_t dataBytes, uint64_t rsrcBytes) {
    FS_FileLoc loc;
    loc.node = node;
    // The resource fork goes in front of the data fork. With totalBlocks at 10, a 1-block resource
    // fork starts at 10 and the data at 11.
    if (useResourceFork && rsrcBytes != 0) {
        loc.rsrcStart = totalBlocks;
        loc.rsrcBlocks = BlocksOf(rsrcBytes, blockSize);
        totalBlocks += loc.rsrcBlocks;
    }
    loc.dataStart = totalBlocks;
    loc.dataBlocks = BlocksOf(dataBytes, blockSize);
    totalBlocks += loc.dataBlocks;
    // The position is taken before push_back, so it is that of the new entry.
    index[node] = static_cast<uint32_t>(entries.size());
    entries.push_back(loc);
}

bool FS_FileLocTable::TakeNext(FS_FileLoc* out) {
    if (nextEntry >= entries.size()) {
        return false;
    }
    *out = entries[nextEntry++];
    return true;
}

int16_t FS_Tree::GenerateFileLocTable(uint32_t blockSize, FS_FileLocTable* table,
                                      bool useResourceFork, const std::atomic<bool>* stop) {
    if (GetRootNode() == nullptr) {
        return engine_error::kTreeHasNoRoot;
    }
    if (table == nullptr || blockSize == 0) {
        return engine_error::kBadArgument;
    }
    // Restarts block numbering at 0. Entries, index and cursor of an earlier build are dropped by
    // Clear, not here.
    table->blockSize = blockSize;
    table->totalBlocks = 0;
    table->useResourceFork = useResourceFork;
    AddFileContext context{table, stop};
    return WalkAllTreeNodes(AddFileProc, &context, nullptr);
}
