#pragma once
// The common base of the file-system generators. It keeps the tree, the generator's file
// location table and the streaming state, and streams the data area: each file's forks in
// table order, each padded to whole blocks; the forks of one request are opened and read side
// by side by a small pool of threads, a long one in pieces. A fork that vanished, shrank, grew or
// failed to read keeps its planned blocks (zeros fill, or it is cut) and is recorded in
// SourceProblems(); the burn threads carry those into the run-time record and end the burn with
// -1322.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/DPMs/DPM_Base.h"
#include "Engine/DPMs/FileSystem/FS_FileLoc.h"
#include "Engine/DPMs/FileSystem/NameChanges.h"
#include "Platform/Files/FileRef.h"

class FS_Tree;
class FS_Node;
class FS_FileWrapper;
class ForkReadPool;

class DPM_FileSystem_Base : public DPM_Base {
  public:
    static constexpr uint32_t kSectorSize = 2048;
    static constexpr uint32_t kMode2SectorSize = 2336;

    explicit DPM_FileSystem_Base(FS_Tree* tree);
    ~DPM_FileSystem_Base() override;

    virtual int SetTree(FS_Tree* tree);
    virtual FS_Tree* GetTree();
    // Lays out the header area.
    virtual int GenerateStuffsForHeaders() = 0;
    virtual void Hybrid(bool hybrid);
    // The flat file-location copy for verification (malloc'd; the caller frees it).
    virtual int GetFileLocList(FS_FileLocList** list) = 0;
    // Fills `bytes` bytes with the next bytes of the data area `table` describes. 0; -1218
    // when the table runs out first (`delivered` = the bytes filled); -1001 for nulls.
    virtual int GetBlockFromFiles(FS_FileLocTable* table, void* buffer, uint32_t bytes,
                                  uint32_t* delivered);

    // Why the header area could not be laid out (PrepareAll then made no blocks); 0 when it was
    // or was not tried.
    int LayoutError() const { return layoutError_; }

    // Another thread may ask the layout to give up by setting `stop` (null: never asked): its
    // long loops look once per item, and PrepareAll then makes no blocks.
    void StopWhen(const std::atomic<bool>* stop) { stop_ = stop; }
    bool StopAsked() const { return stop_ != nullptr && stop_->load(std::memory_order_acquire); }

    // The names the image gives items other than their titles, in the order made; complete
    // once PrepareAll has made the image's blocks.
    const std::vector<FS_NameChange>& NameChanges() const { return nameChanges.List(); }

  protected:
    // PrepareAll's common start: takes the block size asked (0 for 2048; 2048 and 2336
    // accepted), lays out the headers when not done yet and rewinds the image position.
    // 0, -1001 for another block size, or the header layout's error.
    int BeginPrepare(uint16_t* blockSize);

    // The common frame of NextBlocks: up to `blockCount` 2048-byte sectors from FillImage,
    // zeros for the rest of the image, each sector widened to 2336 bytes when that is the
    // block size. Always 0.
    int StreamImage(void* buffer, uint32_t blockCount, uint32_t* blocksDelivered);
    // NextBlocks of an image: as many blocks as fit in `bufferBytes`, none until `prepared`.
    int StreamPrepared(bool prepared, void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                       uint32_t* blocksDelivered);
    // Places up to `bytes` bytes of the image from `position` (headers, data area, tail);
    // returns the bytes placed. The default streams the own table's data area.
    virtual uint32_t FillImage(uint64_t position, uint8_t* out, uint32_t bytes);

    // Sector i of `sectors` gathered at buffer + blockCount x 288 becomes 8 zero bytes, its
    // 2048 bytes and 280 zero bytes at buffer + i x 2336.
    static void WidenToMode2(uint8_t* buffer, uint32_t blockCount, uint32_t sectors);

    // Records a source item the layout had to leave out (its facts could not be read).
    void ReportLeftOut(FS_Node* node, FS_SourceProblemKind kind);
    // Takes over the names a part of this image (a hybrid's) noted, after those noted so far.
    void TakeNameChanges(DPM_FileSystem_Base& part) { nameChanges.Append(part.nameChanges); }

    bool bHeadersGenerated = false;
    int layoutError_ = 0;
    FS_NameChanges nameChanges;
    const std::atomic<bool>* stop_ = nullptr;
    FS_FileLocTable fileLocTable;
    FS_Tree* tree;
    bool bHybrid = false;
    uint32_t sessionStartLBA = 0;
    uint64_t imagePosition = 0;  // bytes of the image delivered so far

    // Streaming state of the data area.
    FS_Node* curNode = nullptr;
    uint32_t curDataStart = 0;
    uint32_t curDataBlocks = 0;
    uint32_t curRsrcStart = 0;
    uint32_t curRsrcBlocks = 0;
    uint64_t pendingZeroBytes = 0;  // 64-bit: a missing fork of 4 GiB or more owes that much
    uint64_t forkBytesDone = 0;
    std::unique_ptr<FS_FileWrapper> openFork;
    bool bDataForkNext = false;

  private:
    struct ForkInProgress {
        FS_Node* node = nullptr;
        bool dataFork = false;
        uint64_t paddedBytes = 0;   // blocks x block size
        uint64_t plannedBytes = 0;  // the node's size when the layout was made
        bool reported = false;
    };
    enum class ForkStart { kOpened, kNoSource, kMissing };
    // What one call asks of one fork: its padded bytes [offset, offset + bytes) into `out`,
    // the fork opened first when `opens`. Opened and read on any thread of the pool; its
    // outcome is settled on the streaming thread in stream order, so zeros and problems come
    // where they would come if every fork were read in turn.
    struct ForkStretch {
        ForkInProgress fork;
        bool hasNode = false;
        FSRef ref;
        std::unique_ptr<FS_FileWrapper> wrapper;  // the fork, carried over or opened here
        uint8_t* out = nullptr;
        uint32_t bytes = 0;
        uint64_t offset = 0;
        bool opens = false;
        bool openedAhead = false;  // opened on the streaming thread: it is read in pieces
        bool last = false;         // the fork ends inside this call
        ForkStart start = ForkStart::kOpened;
        int error = 0;
        uint64_t actualBytes = 0;
        uint32_t got = 0;
    };

    // A stretch's bytes [from, from + bytes), read on any thread of the pool. A long stretch
    // (a large file) is cut into a few pieces, so that its copy is shared too.
    struct StretchPiece {
        uint32_t stretch = 0;
        uint32_t from = 0;
        uint32_t bytes = 0;
        uint32_t got = 0;
    };

    void AddStretch(uint8_t*& out, uint32_t& fill, bool opens);
    static void OpenStretchFork(ForkStretch& stretch);
    void ReadStretches();
    void CutIntoPieces(unsigned threads);
    void ReadPiece(StretchPiece& piece);
    void JoinPieces();
    void Settle(ForkStretch& stretch);
    uint32_t WriteZeros(uint8_t*& out, uint32_t& fill, uint64_t& owed);
    void Report(ForkInProgress& fork, FS_SourceProblemKind kind, uint64_t actualBytes,
                int error = 0);
    // A fork found `nowBytes` long that was planned otherwise grew or shrank.
    void ReportLengthChange(ForkInProgress& fork, uint64_t nowBytes);

    ForkInProgress fork_;
    bool forkActive_ = false;  // fork_ goes on in the next call
    std::vector<ForkStretch> stretches_;
    std::vector<StretchPiece> pieces_;
    std::unique_ptr<ForkReadPool> pool_;
    unsigned readThreads_ = 0;  // the pool's threads with the caller; 0 until first asked
};

// The abstract base of the HFS and HFS+ generators: what the hybrid generator needs to lay
// an ISO 9660 header into their image.
class DPM_FS_HFSBase : public DPM_FileSystem_Base {
  public:
    using DPM_FileSystem_Base::DPM_FileSystem_Base;

    virtual void SetISO9660HeaderSize(uint32_t bytes) = 0;
    virtual uint32_t GetDataAreaOffset() = 0;
    // Copies an ISO 9660 header into the image at byte 0x8000.
    virtual int CombineISO9660Header(const void* header, uint32_t bytes) = 0;
    virtual FS_FileLocTable* GetFileLocTable() { return &fileLocTable; }
};
