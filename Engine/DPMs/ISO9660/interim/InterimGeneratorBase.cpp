#include "Engine/DPMs/ISO9660/interim/InterimGeneratorBase.h"

#include <algorithm>
#include <cstring>

#include "Engine/Base/EngineErrors.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Platform/Files/FS_FileWrapper.h"

namespace {

uint32_t Blocks(uint64_t bytes, uint32_t blockSize) {
    return static_cast<uint32_t>((bytes + blockSize - 1) / blockSize);
}

void AddFiles(FS_Node* folder, FS_FileLocTable* t) {
    for (const auto& [title, node] : folder->GetChildren()) {
        if (!node->IsFolder() && !node->IsISO9660ImportItem()) {
            FS_FileLoc loc{node, 0, 0, 0, 0};
            t->index[node] = static_cast<uint32_t>(t->entries.size());
            if (t->useResourceForks && node->rsrcSize()) {
                loc.rsrcStart = t->totalBlocks;
                loc.rsrcBlocks = Blocks(node->rsrcSize(), t->blockSize);
                t->totalBlocks += loc.rsrcBlocks;
            }
            loc.dataStart = t->totalBlocks;
            loc.dataBlocks = Blocks(node->dataSize(), t->blockSize);
            t->totalBlocks += loc.dataBlocks;
            t->entries.push_back(loc);
        }
        if (node->IsFolder())
            AddFiles(node, t);
    }
}

}  // namespace

int16_t GenerateFileLocTable(FS_Tree* tree, uint32_t blockSize, FS_FileLocTable* table,
                             bool useResourceFork) {
    if (!tree->GetRootNode())
        return engine_error::kTreeHasNoRoot;
    if (!table || !blockSize)
        return engine_error::kBadArgument;
    table->blockSize = blockSize;
    table->totalBlocks = 0;
    table->useResourceForks = useResourceFork;
    AddFiles(tree->GetRootNode(), table);
    return 0;
}

DPM_FileSystem_Base::DPM_FileSystem_Base(FS_Tree* t) : tree(t) {
    blockSize_ = 2048;
}
DPM_FileSystem_Base::~DPM_FileSystem_Base() = default;

int DPM_FileSystem_Base::GetBlockFromFiles(FS_FileLocTable* table, void* buffer, uint32_t bytes,
                                           uint32_t* delivered) {
    if (!table || !buffer || !delivered)
        return engine_error::kBadArgument;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    while (done < bytes) {
        if (!bForkActive) {
            if (!bDataForkNext) {
                if (table->entries.empty()) {
                    *delivered = done;
                    return engine_error::kFileDataRanOut;
                }
                cur = table->entries.front();
                table->entries.pop_front();
            }
            const bool data = bDataForkNext;
            bDataForkNext = !bDataForkNext;
            const uint32_t blocks = data ? cur.dataBlocks : cur.rsrcBlocks;
            if (!blocks)
                continue;
            forkBytes = uint64_t{blocks} * table->blockSize;
            forkBytesDone = 0;
            bForkActive = true;
            openFork = std::make_unique<FS_FileWrapper>(cur.node->GetFSRef(), nullptr);
            if (openFork->Open(1, data) != 0)
                openFork.reset();
        }
        const auto want =
            static_cast<uint32_t>(std::min<uint64_t>(bytes - done, forkBytes - forkBytesDone));
        uint32_t got = 0;
        if (openFork) {
            got = openFork->Read(out + done, want);
            if (got < want)
                openFork.reset();
        }
        if (got < want)
            std::memset(out + done + got, 0, want - got);
        done += want;
        forkBytesDone += want;
        if (forkBytesDone == forkBytes) {
            openFork.reset();
            bForkActive = false;
        }
    }
    *delivered = done;
    return 0;
}

void WrapMode2(uint8_t* to, const uint8_t* from, uint32_t sectors) {
    for (uint32_t i = 0; i < sectors; ++i) {
        uint8_t* block = to + size_t{i} * kMode2BlockBytes;
        std::memmove(block + 8, from + size_t{i} * 2048, 2048);
        std::memset(block, 0, 8);
        std::memset(block + 8 + 2048, 0, kMode2BlockBytes - 8 - 2048);
    }
}
