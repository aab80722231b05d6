#pragma once
// The block-source interface every producer implements: planned once by PrepareAll, then
// read once, in order, by NextBlocks on a single thread. A producer that reads source files
// tells those that did not match its plan; its blocks keep their planned count all the same.

#include <cstdint>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/DPMs/FS_SourceProblem.h"

class TrackSourceFile;

using DPM_ProgressProc = void (*)(short phase, uint32_t* value, void* context);

class DPM_Base {
  public:
    DPM_Base() = default;
    virtual ~DPM_Base() = default;
    DPM_Base(const DPM_Base&) = delete;
    DPM_Base& operator=(const DPM_Base&) = delete;

    virtual int Init() { return 0; }
    virtual void Term() {}
    // blockSize: in, a wanted size or 0 for the producer's own; out, the size in force.
    // Returns the blocks the producer will deliver, 0 when it cannot deliver any.
    virtual uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) = 0;
    // Writes at most blockCount blocks that fit in bufferBytes; 0 or an engine error code.
    virtual int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                           uint32_t* blocksDelivered) = 0;
    virtual uint32_t SetTotalBlocks(uint32_t blocks);
    virtual uint32_t BlockSize() { return blockSize_; }
    // Copies the sense of the last failing drive command; the base has none (-1003).
    virtual int GetCurrentSenseCode(MMC_SenseData* sense);
    // The source block at which the last failing NextBlocks stopped; false when the producer
    // cannot tell (the base).
    virtual bool GetFailedBlock(uint32_t* /*block*/) { return false; }

    uint32_t TotalBlocks() const { return totalBlocks_; }

    // Source files that changed or could not be read while the blocks were made, in the order
    // found; known once the last block is delivered.
    virtual const std::vector<FS_SourceProblem>& SourceProblems() const { return sourceProblems_; }
    // 0, or -1322 when some source file was not delivered as planned.
    virtual int SourceResult() const;

  protected:
    // Keeps `problem` and tells the diagnostics what became of its blocks (`outcome`).
    void ReportSourceProblem(FS_SourceProblem problem,
                             const char* outcome = "kept to its planned blocks");
    // Reports `source` when its length is no longer the planned one.
    void ReportSourceChange(const TrackSourceFile& source);

    uint32_t blockSize_ = 0;
    uint32_t totalBlocks_ = 0;

  private:
    std::vector<FS_SourceProblem> sourceProblems_;
};
