#pragma once
// The smallest concrete generator: an image that is only the data area of its tree, laid out
// in 2048-byte blocks, starting at the session's first block.

#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "Engine/FileTree/FS_Tree.h"

namespace testsupport {

class DataAreaGenerator : public DPM_FileSystem_Base {
  public:
    DataAreaGenerator(FS_Tree* tree, uint32_t sessionStart) : DPM_FileSystem_Base(tree) {
        sessionStartLBA = sessionStart;
    }

    int GenerateStuffsForHeaders() override {
        fileLocTable.Clear();
        return tree->GenerateFileLocTable(kSectorSize, &fileLocTable, tree->MAC_UseResourceFork());
    }

    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) override {
        if (BeginPrepare(blockSize) != 0) {
            return 0;
        }
        totalBlocks_ = fileLocTable.totalBlocks;
        return totalBlocks_;
    }

    int NextBlocks(void* buffer, uint32_t, uint32_t blockCount, uint32_t* delivered) override {
        return StreamImage(buffer, blockCount, delivered);
    }

    int GetFileLocList(FS_FileLocList** list) override {
        if (list == nullptr) {
            return engine_error::kBadArgument;
        }
        *list = FS_MakeFileLocList(fileLocTable, {sessionStartLBA, 1});
        return *list != nullptr ? 0 : engine_error::kNoMemory;
    }

    FS_FileLocTable& Table() { return fileLocTable; }
};

}  // namespace testsupport
