#pragma once
// The engine's result codes: 0 is success, every failure a negative 16-bit value.
// Functions with a wider result carry the code in the low 16 bits (see EngineCode).

#include <cstdint>

namespace engine_error {

// General
inline constexpr int16_t kNone = 0;
inline constexpr int16_t kBadArgument = -1001;  // missing or out-of-range argument
inline constexpr int16_t kNoMemory = -1002;     // allocation failed
inline constexpr int16_t kNoSenseData = -1003;  // producer has no sense data to give

// Burn process and queries
inline constexpr int16_t kAtipUnusable = -1104;        // READ TOC format 4 byte 3 is not 0
inline constexpr int16_t kBadBurnHandle = -1121;       // burn handle not valid
inline constexpr int16_t kSettingMissing = -1122;      // a setting the route needs is missing
inline constexpr int16_t kNothingToBurn = -1123;       // nothing to burn / source unreadable
inline constexpr int16_t kCannotStartThreads = -1124;  // no thread callback or destination
inline constexpr int16_t kDestinationWriteFailed = -1127;
inline constexpr int16_t kSourceReadFailed = -1129;
inline constexpr int16_t kNoTrackProducers = -1131;
inline constexpr int16_t kWriteThreadCannotStart = -1132;
inline constexpr int16_t kSessionCannotOpen = -1133;
inline constexpr int16_t kTrackCannotReserve = -1134;
inline constexpr int16_t kTooManyTracks = -1135;  // a CD holds at most 99 tracks
inline constexpr int16_t kVideoTsNotCapitals = -1136;  // DVD-Video: "video_ts" and no VIDEO_TS
inline constexpr int16_t kFormatNotWritten = -1137;    // no generator writes the data format
inline constexpr int16_t kCopyWouldMoveSession = -1138;  // track at once, a later session moves
inline constexpr int16_t kIsoTooManyFolders = -1139;  // a path table lists at most 65,535
// Track at once, a recorder writes a pre-gap as silence and no index points after the first.
inline constexpr int16_t kCopyNeedsSessionAtOnce = -1140;
inline constexpr int16_t kPrepareStopped = -1141;  // the plan was given up at BP_Abort
// A copy source track says its pre-gap is longer than the blocks before it: no copy places it.
inline constexpr int16_t kCopyPreGapCannotFit = -1142;
// The plan needs more blocks than the disc (or any CD) holds; the shared record has the figures.
inline constexpr int16_t kLayoutDoesNotFit = -1143;
// A recorder of the copy holds a DVD, and the source is not one session whose first track is
// Mode 1 data.
inline constexpr int16_t kCopyNotForDvd = -1144;

// Drive access
inline constexpr int16_t kNoSuchDrive = -1171;  // not in the table or takes no commands
inline constexpr int16_t kCannotReleaseExclusive = -1175;
inline constexpr int16_t kCommandFailedWithSense = -1177;  // status other than GOOD
inline constexpr int16_t kExclusiveUnavailable = -1178;
inline constexpr int16_t kPlatformCommandFailed = -1179;  // cannot execute or move the tray

// Write
inline constexpr int16_t kRecorderWriteFailed = -1191;

// Generators
inline constexpr int16_t kHfsLayoutFailed = -1211;
inline constexpr int16_t kGeneratorNoSource = -1212;
inline constexpr int16_t kHfsTooManyItems = -1213;
inline constexpr int16_t kHfsNoAllocationSize = -1214;
inline constexpr int16_t kHybridHeaderWrongSize = -1215;
inline constexpr int16_t kAudioNoSourcePath = -1216;
inline constexpr int16_t kCatalogIndexNodeFull = -1217;
inline constexpr int16_t kFileDataRanOut = -1218;
inline constexpr int16_t kHybridFormatInvalid = -1219;
inline constexpr int16_t kFileTooLarge = -1220;  // a fork beyond what the file system records

// File tree
inline constexpr int16_t kTitleExists = -1271;
inline constexpr int16_t kNotAChild = -1272;
inline constexpr int16_t kNotInTree = -1273;
inline constexpr int16_t kTreeHasNoRoot = -1274;
inline constexpr int16_t kNoParent = -1275;
inline constexpr int16_t kWalkStopped = -1276;
inline constexpr int16_t kMoveIntoItself = -1277;

// Source files
inline constexpr int16_t kSourceFileNotFound = -1322;

// Cache
inline constexpr int16_t kCacheEmpty = -1351;

// Previous sessions and layout records
inline constexpr int16_t kNoUsableDescriptor = -1361;
inline constexpr int16_t kDirectoryUnreadable = -1363;

// Image file
inline constexpr int16_t kImageCannotOpen = -1371;
inline constexpr int16_t kImageSecondRawTrack = -1374;
inline constexpr int16_t kImageWrongMode = -1375;
inline constexpr int16_t kImageBadMagic = -1376;
inline constexpr int16_t kImageIoFailed = -1377;

// Cue sheet
inline constexpr int16_t kCueSheetInvalid = -1390;
inline constexpr int16_t kCueDataFileMissing = -1391;

}  // namespace engine_error

// The engine code carried in the low 16 bits of a wider result, sign-extended.
constexpr int16_t EngineCode(int64_t result) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(result) & 0xFFFFu));
}
