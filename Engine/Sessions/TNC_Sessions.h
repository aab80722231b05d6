#pragma once
// The sessions of a disc that hold an ISO 9660, Joliet or UDF file system, and reading one of
// them back into a tree of imported nodes that the next session's generator points at.

#include <cstdint>
#include <ctime>

#include "Engine/Device/DeviceTypes.h"

class FS_Tree;

inline constexpr uint16_t kTNC_SessionNamed = 0x0001;  // a volume descriptor gave the name
inline constexpr uint16_t kTNC_SessionUDF = 0x0100;    // the session carries UDF

struct TNC_ISO9660Session {
    uint8_t sessionNumber;  // from 1
    uint8_t dataMode;       // 1: Mode 1, 2: Mode 2 Form 1 (the session's first track)
    uint8_t trackNumber;    // first track of the session
    uint16_t flags;
    uint32_t udfPartitionStart;
    uint32_t startBlock;  // first block of the first track
    uint32_t blocks;      // size of the first track
    struct tm creationDate;
    char volumeName[257];  // UTF-8, trailing blanks removed
    uint32_t deviceRef;
};

// Lists the importable sessions of the disc in `ref`: *sessions a malloc'ed array (the caller
// frees it; null when there is none) and *count its length. -1001, -1002, or the code of
// READ DISC INFORMATION / READ TOC. Holds the drive for the whole call.
int16_t TNC_GetValidISOSessionInfo(deviceRef ref, TNC_ISO9660Session** sessions, uint16_t* count);

// Reads `session` (as UDF when its flags hold kTNC_SessionUDF) into a new tree whose root is
// the imported folder "import". 0 without a tree: the session holds no readable file system.
// -1001, -1002, -1361 (unusable descriptors or directories), -1363 (a directory or file
// entry cannot be read), -1271 (two items of one folder whose titles clash).
int16_t TNC_ISO9660SessionToFSTree(const TNC_ISO9660Session* session, FS_Tree** tree);
