#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Platform/Files/FS_FileWrapper.h"

namespace {

constexpr int8_t kReadOnly = 1;
constexpr int16_t kFromStart = 0;
constexpr int16_t kFromEnd = 2;
constexpr uint32_t kMode2Header = 8;
constexpr uint32_t kMode2Tail = 280;
constexpr uint32_t kMode2Extra = kMode2Header + kMode2Tail;

}  // namespace

const char* FS_SourceProblemText(FS_SourceProblemKind kind) {
    switch (kind) {
        case FS_SourceProblemKind::kMissing:
            return "missing";
        case FS_SourceProblemKind::kShrank:
            return "shrank";
        case FS_SourceProblemKind::kGrew:
            return "grew";
        case FS_SourceProblemKind::kReadFailed:
            return "read failed";
    }
    return "?";
}

DPM_FileSystem_Base::DPM_FileSystem_Base(FS_Tree* tree_) : tree(tree_) {
    blockSize_ = kSectorSize;
}

// The open fork, if any, is closed by its owner.
DPM_FileSystem_Base::~DPM_FileSystem_Base() = default;

int DPM_FileSystem_Base::SetTree(FS_Tree* newTree) {
    tree = newTree;
    return 0;
}

FS_Tree* DPM_FileSystem_Base::GetTree() {
    return tree;
}

void DPM_FileSystem_Base::Hybrid(bool hybrid) {
    bHybrid = hybrid;
}

int DPM_FileSystem_Base::SourceResult() const {
    return sourceProblems_.empty() ? engine_error::kNone : engine_error::kSourceFileNotFound;
}

int DPM_FileSystem_Base::BeginPrepare(uint16_t* blockSize) {
    const uint16_t wanted = (blockSize == nullptr || *blockSize == 0) ? kSectorSize : *blockSize;
    if (wanted != kSectorSize && wanted != kMode2SectorSize) {
        engine::DiagLine("file-system image: block size %u asked; only 2048 and 2336 can be made",
                         wanted);
        return engine_error::kBadArgument;
    }
    blockSize_ = wanted;
    if (blockSize != nullptr) {
        *blockSize = wanted;
    }
    if (!bHeadersGenerated) {
        const int result = GenerateStuffsForHeaders();
        if (result != 0) {
            return result;
        }
        bHeadersGenerated = true;
    }
    imagePosition = 0;
    return 0;
}

int DPM_FileSystem_Base::StreamImage(void* buffer, uint32_t blockCount, uint32_t* blocksDelivered) {
    if (blocksDelivered != nullptr) {
        *blocksDelivered = 0;
    }
    const uint64_t imageBytes = uint64_t(totalBlocks_) * kSectorSize;
    if (buffer == nullptr || imagePosition >= imageBytes) {
        return 0;
    }
    const uint64_t wanted64 =
        std::min(uint64_t(blockCount) * kSectorSize, imageBytes - imagePosition);
    const uint32_t wanted =
        uint32_t(std::min<uint64_t>(wanted64, UINT32_MAX / kSectorSize * kSectorSize));

    auto* base = static_cast<uint8_t*>(buffer);
    // Gathered at the tail of a 2336-byte buffer so that widening in place runs forwards.
    uint8_t* gather =
        blockSize_ == kMode2SectorSize ? base + uint64_t(blockCount) * kMode2Extra : base;
    const uint32_t placed = std::min(FillImage(imagePosition, gather, wanted), wanted);
    std::memset(gather + placed, 0, wanted - placed);
    imagePosition += wanted;

    const uint32_t sectors = wanted / kSectorSize;
    if (blockSize_ == kMode2SectorSize) {
        WidenToMode2(base, blockCount, sectors);
    }
    if (blocksDelivered != nullptr) {
        *blocksDelivered = sectors;
    }
    return 0;
}

int DPM_FileSystem_Base::StreamPrepared(bool prepared, void* buffer, uint32_t bufferBytes,
                                        uint32_t blockCount, uint32_t* blocksDelivered) {
    if (!prepared || blockSize_ == 0) {
        if (blocksDelivered != nullptr) {
            *blocksDelivered = 0;
        }
        return 0;
    }
    return StreamImage(buffer, std::min(blockCount, bufferBytes / blockSize_), blocksDelivered);
}

uint32_t DPM_FileSystem_Base::FillImage(uint64_t /*position*/, uint8_t* out, uint32_t bytes) {
    uint32_t delivered = 0;
    GetBlockFromFiles(&fileLocTable, out, bytes, &delivered);
    return delivered;
}

void DPM_FileSystem_Base::WidenToMode2(uint8_t* buffer, uint32_t blockCount, uint32_t sectors) {
    const uint8_t* gathered = buffer + uint64_t(blockCount) * kMode2Extra;
    for (uint32_t i = 0; i < sectors; ++i) {
        uint8_t* block = buffer + uint64_t(i) * kMode2SectorSize;
        std::memmove(block + kMode2Header, gathered + uint64_t(i) * kSectorSize, kSectorSize);
        std::memset(block, 0, kMode2Header);
        std::memset(block + kMode2Header + kSectorSize, 0, kMode2Tail);
    }
}

int DPM_FileSystem_Base::GetBlockFromFiles(FS_FileLocTable* table, void* buffer, uint32_t bytes,
                                           uint32_t* delivered) {
    if (table == nullptr || buffer == nullptr || delivered == nullptr) {
        return engine_error::kBadArgument;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t fill = bytes;
    WriteZeros(out, fill, pendingZeroBytes);
    while (fill > 0) {
        if (!openFork && !bDataForkNext) {
            FS_FileLoc loc;
            if (!table->TakeNext(&loc)) {
                *delivered = bytes - fill;
                return engine_error::kFileDataRanOut;
            }
            curNode = loc.node;
            curDataStart = loc.dataStart;
            curDataBlocks = loc.dataBlocks;
            curRsrcStart = loc.rsrcStart;
            curRsrcBlocks = loc.rsrcBlocks;
        }
        if (!openFork) {
            // The resource fork of an entry comes before its data fork.
            forkBytesDone = 0;
            fork_ = ForkInProgress{};
            fork_.dataFork = bDataForkNext;
            const uint32_t blocks = bDataForkNext ? curDataBlocks : curRsrcBlocks;
            bDataForkNext = !bDataForkNext;
            if (blocks == 0) {
                continue;
            }
            fork_.paddedBytes = uint64_t(blocks) * table->blockSize;
            if (!StartFork()) {
                pendingZeroBytes = fork_.paddedBytes;
                forkBytesDone += WriteZeros(out, fill, pendingZeroBytes);
                continue;
            }
        }
        ReadFromFork(out, fill);
    }
    *delivered = bytes;
    return 0;
}

bool DPM_FileSystem_Base::StartFork() {
    if (curNode == nullptr) {
        Report(FS_SourceProblemKind::kMissing, 0);
        return false;
    }
    fork_.plannedBytes = fork_.dataFork ? curNode->dataSize() : curNode->rsrcSize();
    const FSRef* ref = curNode->GetFSRef();
    if (ref->IsNull())
        return false;  // an item made without a source file is planned as zeros
    // A plain file's data fork is opened without a catalog lookup: the open fork says how
    // long it is. A link's text and a resource fork need the item's facts.
    const bool plainData = fork_.dataFork && !ref->designatesLink;
    const FSCatalogInfo plainFile;
    openFork = std::make_unique<FS_FileWrapper>(ref, plainData ? &plainFile : nullptr);
    if (!openFork->IsValid() || openFork->Open(kReadOnly, fork_.dataFork) != 0) {
        Report(FS_SourceProblemKind::kMissing, 0, errno);
        CloseFork();
        return false;
    }
    uint64_t actual = fork_.dataFork ? openFork->dataSize() : openFork->rsrcSize();
    if (plainData) {
        actual = static_cast<uint64_t>(openFork->Seek(0, kFromEnd));
        openFork->Seek(0, kFromStart);
    }
    if (actual < fork_.plannedBytes) {
        Report(FS_SourceProblemKind::kShrank, actual);
    } else if (actual > fork_.plannedBytes) {
        Report(FS_SourceProblemKind::kGrew, actual);
    }
    return true;
}

void DPM_FileSystem_Base::ReadFromFork(uint8_t*& out, uint32_t& fill) {
    // One read straight into the caller's buffer for as much as is wanted, never past the
    // fork's planned blocks: a file that grew is cut there.
    uint32_t request = fill;
    bool last = false;
    if (forkBytesDone + fill > fork_.paddedBytes) {
        request = uint32_t(fork_.paddedBytes - forkBytesDone);
        last = true;
    }
    const uint32_t got = std::min(openFork->Read(out, request), request);
    out += got;
    fill -= got;
    forkBytesDone += got;
    if (got == request) {
        if (last) {
            CloseFork();
        }
        return;
    }
    // The fork ended early; a normal fork ends inside its last block. Pad to its blocks.
    if (forkBytesDone < fork_.plannedBytes) {
        Report(FS_SourceProblemKind::kReadFailed, forkBytesDone);
    }
    CloseFork();
    pendingZeroBytes = fork_.paddedBytes - forkBytesDone;
    forkBytesDone += WriteZeros(out, fill, pendingZeroBytes);
}

uint32_t DPM_FileSystem_Base::WriteZeros(uint8_t*& out, uint32_t& fill, uint64_t& owed) {
    const uint32_t count = uint32_t(std::min<uint64_t>(fill, owed));
    std::memset(out, 0, count);
    out += count;
    fill -= count;
    owed -= count;
    return count;
}

void DPM_FileSystem_Base::CloseFork() {
    if (openFork) {
        openFork->Close();
        openFork.reset();
    }
}

void DPM_FileSystem_Base::Report(FS_SourceProblemKind kind, uint64_t actualBytes, int error) {
    if (fork_.reported) {
        return;  // one problem per fork
    }
    fork_.reported = true;
    FS_SourceProblem problem;
    problem.path = curNode != nullptr ? curNode->GetFullPathName() : "";
    problem.resourceFork = !fork_.dataFork;
    problem.kind = kind;
    problem.plannedBytes = fork_.plannedBytes;
    problem.actualBytes = actualBytes;
    problem.error = error;
    engine::DiagLine(
        "source file %s (%s fork): %s%s%s, planned %llu bytes, found %llu; kept to its planned "
        "blocks",
        problem.path.c_str(), problem.resourceFork ? "resource" : "data",
        FS_SourceProblemText(kind), error != 0 ? ": " : "", error != 0 ? std::strerror(error) : "",
        static_cast<unsigned long long>(problem.plannedBytes),
        static_cast<unsigned long long>(actualBytes));
    sourceProblems_.push_back(std::move(problem));
}

void DPM_FileSystem_Base::ReportLeftOut(FS_Node* node, FS_SourceProblemKind kind) {
    FS_SourceProblem problem;
    problem.path = node != nullptr ? node->GetFullPathName() : "";
    problem.kind = kind;
    problem.plannedBytes = node != nullptr ? node->dataSize() : 0;
    engine::DiagLine("source item %s: %s; left out of the volume", problem.path.c_str(),
                     FS_SourceProblemText(kind));
    sourceProblems_.push_back(std::move(problem));
}
