#pragma once
// The run-time record of a burn: the only channel from the burn threads to the windows. Stop
// and done flags are atomics; a thread sets its done flag (release) only after every other
// field it writes is final, and readers load the done flags first (acquire). Every other
// field has one writer; fields the windows poll while threads run are atomic so no read tears.
// The flags the burn threads wait for announce their changes, so a stop wakes them at once.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Base/EventCount.h"
#include "Base/SenseData.h"
#include "Engine/Burn/DiscEndState.h"
#include "Engine/Burn/ImageFailure.h"
#include "Engine/Burn/RecorderFailure.h"
#include "Engine/DPMs/FS_SourceProblem.h"
#include "Engine/Device/DeviceTypes.h"

class FS_Node;
struct FS_FileLocList;

enum WriterPhase : int16_t {
    kPhaseUnset = 0,
    kPhasePreparing = 1,
    kPhaseFillingCache = 2,
    kPhaseWriting = 3,
    kPhaseClosingSession = 4,
    kPhaseEndedWithError = 5,
    kPhaseEnded = 7,
};

// File location lists come from malloc.
struct FileLocListDeleter {
    void operator()(FS_FileLocList* list) const { std::free(list); }
};

// No source block is known for an error.
inline constexpr uint32_t kNoErrorBlock = 0xFFFFFFFF;

// The last blocks of a source track that did not read and were taken as its run-out (a track
// written at once ends in blocks no drive reads): left out, or copied as zeros.
struct BP_RunOutTaken {
    uint16_t track = 0;  // the source track
    uint32_t blocks = 0;
    uint32_t block = 0xFFFFFFFF;  // with one block alone: the block of the source disc
};

// An index point of a source track (0 its pre-gap) that lies beside blocks whose Q
// sub-channel did not read: placed at the earliest block it can begin at, or, when none of its
// blocks reads, `lost` (the copy does not have it).
struct BP_IndexUnsure {
    uint16_t track = 0;
    uint8_t index = 0;
    bool lost = false;
};

// Audio blocks of a source drive that did not read and went onto the disc as silence.
struct BP_UnreadableBlocks {
    uint32_t count = 0;
    uint32_t first = kNoErrorBlock;  // the first of them, a block of the source disc
    uint16_t firstTrack = 0;         // the source track that holds it (its pre-gap included)
    std::vector<BP_RunOutTaken> runOuts = {};  // in the order of the tracks
    std::vector<BP_IndexUnsure> indexes = {};  // in disc order
};

// One destination of the burn.
struct BP_WriterRTInfo {
    uint32_t deviceRef = 0;  // the destination; -1 an image file
    std::atomic<int16_t> phase{kPhaseUnset};
    std::atomic<uint32_t> sectorsWritten{0};
    uint32_t driveCacheSize = 0;
    std::atomic<uint16_t> driveCacheUsage{0};
    std::atomic<uint16_t> actualBurnSpeed{0};  // x factor; 0xFFFF the drive's highest
    engine::AnnouncedFlag bForceQuit{false};
    uint16_t mediaProfile = 0;  // MMC profile when the destination was set; 0 image or unknown
    std::atomic<int32_t> errorCode{0};
    MMC_SenseData curSense;  // final once bWriteThreadDone is set
    // The source block whose reading failed the writer (kNoErrorBlock: none known); with
    // curSense, the reader's sense. Final once bWriteThreadDone is set.
    uint32_t errorBlock = kNoErrorBlock;
    uint16_t errorTrack = 0;  // the source track that holds it; 0 unknown
    // The recorder command that failed the writer, with curSense its own sense and the block
    // of the disc it names; final once bWriteThreadDone is set.
    RecorderFailure recorderFailure;
    // What the disc holds now; final once bWriteThreadDone is set.
    BP_DiscEndState discEnd;
    // The image file's write that failed the writer, with the system's error; final once
    // bWriteThreadDone is set.
    ImageFailure imageFailure;
    std::atomic<bool> bWriteThreadDone{false};
    std::atomic<uint32_t> verifyResult{0};
    std::atomic<const FS_Node*> currentProcessNodeRef{nullptr};
    uint32_t startVerifyLBA = 0;
    uint32_t totalVerifyBlks = 0;
};

// What a plan refused with -1143 needs and what the disc holds, in blocks; 0 and 0 otherwise.
struct BP_SpaceShortfall {
    uint64_t neededBlocks = 0;
    uint64_t roomBlocks = 0;
    bool onlyACd = false;  // audio, a Video CD or a copy of a CD: no DVD takes it
};

// A point of a copy's source that a recorder writing track at once would not keep where the
// source has it.
struct BP_TrackAtOncePoint {
    enum class Fate : uint8_t {
        kMoved,     // written at `trackAtOnceBlock`
        kLeftOut,   // not written track at once at all
        kSilenced,  // a pre-gap whose sound would be written as silence
        kZeroed,    // a data pre-gap whose blocks the recorder would write as zeros of its own
    };
    uint16_t track = 0;
    uint8_t index = 0;  // 0 the pre-gap, 1 the track's start, 2... later points
    uint32_t sourceBlock = 0;
    uint32_t trackAtOnceBlock = 0;  // kMoved only
    Fate fate = Fate::kLeftOut;
};

// The points a copy refused with -1140 would not keep: the first kNamed of them, and how many
// in all (the burn log has every one).
struct BP_TrackAtOncePoints {
    static constexpr size_t kNamed = 20;
    std::vector<BP_TrackAtOncePoint> named;
    uint64_t total = 0;
};

// A name the disc gives an item other than its title (cut, numbered, characters replaced).
struct BP_NameChange {
    std::string path;        // the source file, or the item's place in the layout
    std::string fileSystem;  // "Joliet", "ISO 9660", "UDF", "HFS", "HFS+"
    std::string onDisc;      // UTF-8, as readers list it
};

// The names a plan changes: the first kNamed of them, and how many in all (the burn log has
// every one).
struct BP_NameChanges {
    static constexpr size_t kNamed = 1'000;
    std::vector<BP_NameChange> named;
    uint64_t total = 0;
};

struct BP_RuntimeSharedData {
    std::atomic<uint32_t> totalBlocks{0};
    uint32_t cacheSizeKB = 0;
    std::atomic<uint16_t> appCacheUsage{0};  // several writers: the last value counts
    engine::AnnouncedFlag bAbort{false};
    std::FILE* logFile = nullptr;
    uint32_t verifyType = 0;  // 1 read the blocks back, 2 compare the files
    std::unique_ptr<FS_FileLocList, FileLocListDeleter> fileLocList;  // verify kind 2
    std::atomic<uint32_t> blocksRead{0};
    engine::AnnouncedFlag bReadDone{false};
    int32_t readErrorCode = 0;  // final once bReadDone is set
    MMC_SenseData readSense;
    uint32_t readErrorBlock = kNoErrorBlock;  // where a failed source read stopped
    uint16_t readErrorTrack = 0;              // the source track that holds it; 0 unknown
    // Source files a generator streamed other than laid out, in the order found (final once
    // bReadDone is set). The discs are still finished as planned; their writers then end
    // with -1322.
    std::vector<FS_SourceProblem> sourceProblems;
    // The source's audio blocks copied as silence, those a copy's read pass found included
    // (BP_SetSrcUnreadableBlocks); final once bReadDone is set.
    BP_UnreadableBlocks unreadable;
    BP_SpaceShortfall spaceShortfall;  // set by the planning on the calling thread
    BP_NameChanges nameChanges;        // set by the planning on the calling thread
    BP_TrackAtOncePoints trackAtOncePoints;  // set by the planning on the calling thread
    uint16_t maxWriters = 0;
    uint16_t numWriters = 0;
    std::unique_ptr<BP_WriterRTInfo[]> writers;  // maxWriters records
};

// The record of destination `ref` among the writers in use; null for none, ref 0 or no record.
BP_WriterRTInfo* getWriterSharedData(BP_RuntimeSharedData* shared, deviceRef ref);

// The windows' end condition: the abort flag, the read thread's and every writer's done flag.
bool BP_HasBurnEnded(const BP_RuntimeSharedData* shared);
