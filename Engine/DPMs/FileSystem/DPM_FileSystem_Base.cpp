#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/ForkReadPool.h"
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
// The mean piece size from which the pieces of a request are read side by side.
constexpr uint64_t kSideBySideStretchBytes = 16384;
// A stretch is cut into pieces of at least this size, page-aligned, one per reading thread.
constexpr uint32_t kSmallestPieceBytes = 65536;
constexpr uint32_t kPageBytes = 4096;

}  // namespace

DPM_FileSystem_Base::DPM_FileSystem_Base(FS_Tree* tree_) : tree(tree_) {
    blockSize_ = kSectorSize;
}

// The open fork, if any, is closed by its owner; the pool's threads end with it.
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
            layoutError_ = result;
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
    int result = 0;
    WriteZeros(out, fill, pendingZeroBytes);
    // Lay out which bytes of which fork go where; the reading follows for all at once.
    while (fill > 0) {
        if (!forkActive_ && !bDataForkNext) {
            FS_FileLoc loc;
            if (!table->TakeNext(&loc)) {
                result = engine_error::kFileDataRanOut;
                break;
            }
            curNode = loc.node;
            curDataStart = loc.dataStart;
            curDataBlocks = loc.dataBlocks;
            curRsrcStart = loc.rsrcStart;
            curRsrcBlocks = loc.rsrcBlocks;
        }
        bool opens = false;
        if (!forkActive_) {
            // The resource fork of an entry comes before its data fork.
            forkBytesDone = 0;
            fork_ = ForkInProgress{};
            fork_.node = curNode;
            fork_.dataFork = bDataForkNext;
            const uint32_t blocks = bDataForkNext ? curDataBlocks : curRsrcBlocks;
            bDataForkNext = !bDataForkNext;
            if (blocks == 0) {
                continue;
            }
            fork_.paddedBytes = uint64_t(blocks) * table->blockSize;
            if (curNode != nullptr) {
                fork_.plannedBytes = fork_.dataFork ? curNode->dataSize() : curNode->rsrcSize();
            }
            forkActive_ = true;
            opens = true;
        }
        AddStretch(out, fill, opens);
    }
    ReadStretches();
    for (ForkStretch& stretch : stretches_) {
        Settle(stretch);
    }
    stretches_.clear();
    *delivered = bytes - fill;
    return result;
}

// The current fork's next bytes, as many as fit and never past its planned blocks: a file
// that grew is cut there.
void DPM_FileSystem_Base::AddStretch(uint8_t*& out, uint32_t& fill, bool opens) {
    ForkStretch& stretch = stretches_.emplace_back();
    stretch.fork = fork_;
    stretch.opens = opens;
    if (opens && curNode != nullptr) {
        stretch.hasNode = true;
        stretch.ref = *curNode->GetFSRef();
    }
    stretch.wrapper = std::move(openFork);
    const uint64_t left = fork_.paddedBytes - forkBytesDone;
    stretch.last = left <= fill;
    stretch.bytes = stretch.last ? uint32_t(left) : fill;
    stretch.out = out;
    stretch.offset = forkBytesDone;
    out += stretch.bytes;
    fill -= stretch.bytes;
    forkBytesDone += stretch.bytes;
    if (stretch.last) {
        forkActive_ = false;
    }
}

// Pieces of a few kilobytes are read in turn: handing them to another thread would cost more
// than their copy.
void DPM_FileSystem_Base::ReadStretches() {
    if (readThreads_ == 0) {
        readThreads_ = ForkReadPool::DefaultHelpers() + 1;
    }
    CutIntoPieces(readThreads_);
    uint64_t bytes = 0;
    for (const ForkStretch& stretch : stretches_) {
        bytes += stretch.bytes;
    }
    const bool sideBySide = pieces_.size() > 1 && bytes >= pieces_.size() * kSideBySideStretchBytes;
    if (sideBySide && !pool_) {
        pool_ = std::make_unique<ForkReadPool>(readThreads_ - 1);
    }
    const std::function<void(size_t)> read = [this](size_t i) { ReadPiece(pieces_[i]); };
    if (sideBySide) {
        pool_->RunAll(pieces_.size(), read);
    } else {
        for (size_t i = 0; i < pieces_.size(); ++i) {
            read(i);
        }
    }
    JoinPieces();
}

// A fork read in several pieces is opened first, here: every piece needs it open.
void DPM_FileSystem_Base::CutIntoPieces(unsigned threads) {
    pieces_.clear();
    for (uint32_t i = 0; i < stretches_.size(); ++i) {
        ForkStretch& stretch = stretches_[i];
        const uint32_t count = std::clamp(stretch.bytes / kSmallestPieceBytes, 1u, threads);
        const uint32_t size = (stretch.bytes / count + kPageBytes - 1) / kPageBytes * kPageBytes;
        if (count > 1 && stretch.opens) {
            OpenStretchFork(stretch);
            stretch.openedAhead = true;
        }
        if (count == 1) {
            pieces_.push_back({i, 0, stretch.bytes, 0});
            continue;
        }
        for (uint32_t from = 0; from < stretch.bytes; from += size) {
            pieces_.push_back({i, from, std::min(size, stretch.bytes - from), 0});
        }
    }
}

// Runs on any thread of the pool: it touches its own piece, and its stretch's fork only to
// open it (a stretch read whole) or to read from it by position.
void DPM_FileSystem_Base::ReadPiece(StretchPiece& piece) {
    ForkStretch& stretch = stretches_[piece.stretch];
    if (stretch.opens && !stretch.openedAhead) {
        OpenStretchFork(stretch);
    }
    if (stretch.wrapper) {
        piece.got = std::min(stretch.wrapper->ReadAt(stretch.out + piece.from, piece.bytes,
                                                     stretch.offset + piece.from),
                             piece.bytes);
    }
}

// A stretch got the bytes up to its first piece that came short, as if read in one go; the
// pieces of a stretch follow one another in order.
void DPM_FileSystem_Base::JoinPieces() {
    auto piece = pieces_.begin();
    for (uint32_t i = 0; i < stretches_.size(); ++i) {
        ForkStretch& stretch = stretches_[i];
        stretch.got = 0;
        bool cameShort = false;
        for (; piece != pieces_.end() && piece->stretch == i; ++piece) {
            if (!cameShort) {
                stretch.got += piece->got;
                cameShort = piece->got < piece->bytes;
            }
        }
    }
}

void DPM_FileSystem_Base::OpenStretchFork(ForkStretch& stretch) {
    if (!stretch.hasNode) {
        stretch.start = ForkStart::kMissing;
        return;
    }
    if (stretch.ref.IsNull()) {
        stretch.start = ForkStart::kNoSource;  // an item made without a source file is zeros
        return;
    }
    // A plain file's data fork is opened without a catalog lookup: the open fork says how
    // long it is. A link's text and a resource fork need the item's facts.
    const bool plainData = stretch.fork.dataFork && !stretch.ref.designatesLink;
    const FSCatalogInfo plainFile;
    auto fork = std::make_unique<FS_FileWrapper>(&stretch.ref, plainData ? &plainFile : nullptr);
    if (!fork->IsValid() || fork->Open(kReadOnly, stretch.fork.dataFork) != 0) {
        stretch.error = errno;
        stretch.start = ForkStart::kMissing;
        return;
    }
    stretch.actualBytes = stretch.fork.dataFork ? fork->dataSize() : fork->rsrcSize();
    if (plainData) {
        stretch.actualBytes = static_cast<uint64_t>(fork->Seek(0, kFromEnd));
        fork->Seek(0, kFromStart);
    }
    stretch.wrapper = std::move(fork);
}

void DPM_FileSystem_Base::Settle(ForkStretch& stretch) {
    ForkInProgress& fork = stretch.fork;
    if (stretch.opens && stretch.start == ForkStart::kMissing) {
        Report(fork, FS_SourceProblemKind::kMissing, 0, stretch.error);
    } else if (stretch.opens && stretch.start == ForkStart::kOpened) {
        ReportLengthChange(fork, stretch.actualBytes);
    }
    // A fork not opened, or one that ended early (a normal fork ends inside its last block),
    // is padded to its blocks.
    const bool ended = !stretch.wrapper || stretch.got < stretch.bytes;
    if (stretch.wrapper && ended && stretch.offset + stretch.got < fork.plannedBytes) {
        // A file cut while it was read ended where it now ends: it shrank, nothing failed.
        const uint64_t read = stretch.offset + stretch.got;
        const uint64_t now = stretch.wrapper->ForkLengthNow();
        if (now <= read)
            Report(fork, FS_SourceProblemKind::kShrank, now);
        else
            Report(fork, FS_SourceProblemKind::kReadFailed, read);
    }
    // Its size when opened is not the last word: a file still being written grows while it
    // is streamed.
    if (stretch.wrapper && (ended || stretch.last)) {
        ReportLengthChange(fork, stretch.wrapper->ForkLengthNow());
    }
    if (ended) {
        std::memset(stretch.out + stretch.got, 0, stretch.bytes - stretch.got);
    }
    if (stretch.last) {
        return;  // its wrapper closes with the stretch
    }
    fork_.reported = fork.reported;
    if (ended) {
        forkActive_ = false;
        pendingZeroBytes = fork_.paddedBytes - forkBytesDone;
        return;
    }
    openFork = std::move(stretch.wrapper);
}

uint32_t DPM_FileSystem_Base::WriteZeros(uint8_t*& out, uint32_t& fill, uint64_t& owed) {
    const uint32_t count = uint32_t(std::min<uint64_t>(fill, owed));
    std::memset(out, 0, count);
    out += count;
    fill -= count;
    owed -= count;
    return count;
}

void DPM_FileSystem_Base::Report(ForkInProgress& fork, FS_SourceProblemKind kind,
                                 uint64_t actualBytes, int error) {
    if (fork.reported) {
        return;  // one problem per fork
    }
    fork.reported = true;
    FS_SourceProblem problem;
    problem.path = fork.node != nullptr ? fork.node->GetFullPathName() : "";
    problem.resourceFork = !fork.dataFork;
    problem.kind = kind;
    problem.plannedBytes = fork.plannedBytes;
    problem.actualBytes = actualBytes;
    problem.error = error;
    ReportSourceProblem(std::move(problem));
}

void DPM_FileSystem_Base::ReportLengthChange(ForkInProgress& fork, uint64_t nowBytes) {
    if (const auto change = FS_LengthChange(fork.plannedBytes, nowBytes)) {
        Report(fork, *change, nowBytes);
    }
}

void DPM_FileSystem_Base::ReportLeftOut(FS_Node* node, FS_SourceProblemKind kind) {
    FS_SourceProblem problem;
    problem.path = node != nullptr ? node->GetFullPathName() : "";
    problem.kind = kind;
    problem.plannedBytes = node != nullptr ? node->dataSize() : 0;
    ReportSourceProblem(std::move(problem), "left out of the volume");
}
