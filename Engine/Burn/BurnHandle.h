#pragma once
// The record behind a BPRef and the registry that maps ids to records. A stale, foreign or
// null BPRef finds no record, so every function refuses it with its code instead of crashing.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Burn/BurnPlan.h"
#include "Engine/Burn/BurnTypes.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/Cache/MCacheMgr.h"
#include "Engine/DPMs/ISO9660/VolumeNames.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/FileTree/FS_Tree.h"

// Destination lists come from the callers' malloc.
struct DriveListDeleter {
    void operator()(deviceRef* list) const { std::free(list); }
};

struct myBP_Pack {
    BurnType burnType = 0;
    bool bPrepared = false;
    // Set by BP_Abort alone: a burn's cancel (bAbort) leaves a plan under way to end, and the
    // burn's threads to see the cancel, as every window's burn route expects.
    std::atomic<bool> bPrepareStop{false};
    deviceRef srcDeviceRef = kNoDeviceRef;
    std::unique_ptr<deviceRef[], DriveListDeleter> dstDriveList;  // taken from the caller
    uint16_t dstCount = 0;
    std::string srcImagePath;
    uint32_t srcImageKind = 0;
    uint32_t srcImageBlocks = 0;
    std::string dstImagePath;
    uint32_t dstImageKind = 0;
    std::unique_ptr<CDImageFile> srcImage;
    bool bEncodeCDText = false;
    std::vector<uint8_t> cdTextRaw;
    AudioCDText discCDText{};
    bool bSAO = false;
    // What BP_SetSAO asked for. An image file is planned at once whatever was asked; its tracks
    // lie as on the disc it stands for, which is written the way asked.
    bool bSAOAsked = false;
    bool bCloseDisc = false;
    bool bBurnProof = true;
    // Blocks the user agreed to write past a disc's free room (the overburn allowance).
    uint32_t overburnBlocks = 0;
    uint32_t burnProofType = 1;
    bool bSimulate = false;
    bool bISO9660XA = true;
    bool bAppendAppleExt = true;
    iso9660::VolumeNames isoVolumeNames;  // empty names: the descriptors' defaults
    DataDiscFormat dataDiscFormat = 2;
    bool bEjectSrcAfterRead = false;
    BP_DiscCodes srcDiscCodes{};  // codes a copy's source carries besides its own
    SessionList sessions;         // the plan
    // Index points of a source drive the plan could not place exactly, in disc order.
    std::vector<BP_IndexUnsure> sourceIndexes;
    bool bWriteImageByTrack = false;
    bool bCreateMenu4VCD = false;
    uint32_t dvdPlusRWEraseType = 1;
    uint32_t dvdPlusRWEraseBlocks = 0;
    uint32_t dvdPlusRWUsedBlocks = 0;
    FS_Tree* dataTree = nullptr;  // borrowed from the window's model
    FS_List* trackList = nullptr;
    BP_ThreadCreatorCBProc threadCreator = nullptr;
    std::unique_ptr<MCacheMgr> cache;
    engine::AnnouncedFlag bCacheFull{false};  // read thread and write threads
    // Set by the read thread with the first bCacheFull of a run, and kept: several
    // destinations begin on it, as any of them may clear bCacheFull before another began.
    engine::AnnouncedFlag bCacheFilled{false};
    BP_RuntimeSharedData shared;
};

// Makes a handle for `type` with room for `maxWriters` destinations and hands out the address
// of its run-time record, valid until BP_Delete. 0 without `shared`; 0 and *shared null when
// memory runs out.
BPRef BP_Create(BurnType type, BP_RuntimeSharedData** shared, uint16_t maxWriters);

// Frees the handle and all it owns; nothing for an unknown handle. Only after every thread of
// the burn has ended.
void BP_Delete(BPRef ref);

// Asks the handle's work to stop by setting its bAbort and its bPrepareStop: a BP_PrepareBurn
// under way gives up at its next look (once per item of the layout) and returns -1141, as does every later one. Safe
// from any thread, also while another deletes the handle. 0, or -1121 for an unknown handle.
int16_t BP_Abort(BPRef ref);

// The record of a live handle; null for 0, a deleted handle or a value never issued.
myBP_Pack* getValidBP_Pack(BPRef ref);

// True when every writer in use has its force-quit flag set; true for an unknown handle.
bool isAllWriteThreadsCanceled(BPRef ref);
