#include <cstdlib>
#include <new>

#include "Engine/DPMs/FileSystem/FS_FileLoc.h"

namespace {

uint32_t LbaOf(uint32_t start, uint32_t blocks, const FS_FileLocMapping& mapping) {
    return blocks == 0 ? 0 : mapping.firstLBA + start * mapping.sectorsPerBlock;
}

}  // namespace

FS_FileLocList* FS_MakeFileLocList(const FS_FileLocTable& table, const FS_FileLocMapping& mapping) {
    const size_t bytes =
        sizeof(FS_FileLocList) + table.entries.size() * sizeof(FS_FileLocListEntry);
    void* memory = std::malloc(bytes);
    if (memory == nullptr) {
        return nullptr;
    }
    auto* list = new (memory) FS_FileLocList;
    list->count = static_cast<uint32_t>(table.entries.size());
    list->blockSize = 2048;
    list->totalBlocks = table.totalBlocks * mapping.sectorsPerBlock;
    list->useResourceFork = table.useResourceFork ? 1 : 0;
    FS_FileLocListEntry* out = list->Entries();
    for (const FS_FileLoc& loc : table.entries) {
        new (out++) FS_FileLocListEntry{loc.node, LbaOf(loc.dataStart, loc.dataBlocks, mapping),
                                        loc.dataBlocks * mapping.sectorsPerBlock,
                                        LbaOf(loc.rsrcStart, loc.rsrcBlocks, mapping),
                                        loc.rsrcBlocks * mapping.sectorsPerBlock};
    }
    return list;
}
