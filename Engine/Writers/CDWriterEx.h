#pragma once
// The one interface a write thread writes its destination through: a recorder (any deviceRef
// but 0, -1 and -2) or an image file (-1, -2). Arguments the writers ignore are kept so that
// every destination is driven by the same calls.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Burn/ImageFailure.h"
#include "Engine/Writers/WriterHandle.h"

// Null when the destination cannot be opened (drive not held, write parameters refused, image
// not created). `speedOut` receives the speed in force.
myBurnEng_Pack* CDWriterEx_CreateCD(deviceRef ref, const char* imagePath, uint16_t imageKind,
                                    uint8_t testWrite, uint16_t speed, uint8_t trackAtOnce,
                                    uint8_t sessionCount, uint32_t unused1, uint8_t finalize,
                                    uint8_t burnProof, void* callback1, void* callback2,
                                    uint16_t* speedOut, uint32_t unused2, uint32_t burnProofType);

// `text1`: the disc's media catalogue number (13 digits) or null; a recorder writes it on the
// session's tracks written at once (a session written at once has it in its cue sheet), an
// image file keeps it in its header.
// 0; -1001 (no handle, no page 05h, no cue sheet for a CD written at once), -1191 (the cue
// sheet was refused) or the failing mode command's code.
int16_t CDWriterEx_CreateSession(myBurnEng_Pack* h, uint8_t format, uint8_t firstTrackMode,
                                 uint16_t unused1, uint8_t fixedOne, uint8_t unused2,
                                 uint8_t unused3, uint32_t unused4, uint16_t unused5,
                                 const char* text1, const char* text2, const char* text3,
                                 uint32_t start, uint8_t unused6, const void* cueSheet,
                                 uint32_t cueSheetBytes, const void* cdText, uint32_t cdTextBytes,
                                 uint8_t finalize);

// 0; -1191 with the failing command's sense; -1001 without a handle.
int16_t CDWriterEx_CloseSession(myBurnEng_Pack* h);

// `isrc`: 14 bytes or null. 0, -1001 or the failing mode command's code.
int16_t CDWriterEx_CreateTrack(myBurnEng_Pack* h, uint8_t number, uint8_t mode, uint16_t blockSize,
                               uint8_t fixedOne, uint8_t unused1, uint8_t unused2, uint32_t unused3,
                               uint16_t preGap, const char* text1, const char* isrc,
                               const char* text3, uint32_t start);

// The created track's index points 2, 3, ... in blocks from its start. An image keeps them; a
// recorder takes them only from a session's cue sheet, so for it this does nothing. 0; -1001
// without a handle; the image's own codes.
int16_t CDWriterEx_SetTrackIndexes(myBurnEng_Pack* h, const std::vector<uint32_t>& starts);

// 0; -1191 with the failing command's sense; -1001 without a handle.
int16_t CDWriterEx_CloseTrack(myBurnEng_Pack* h);

// Writes `blocks` blocks; 0 also when `forceQuit` ends it early. -1001 without a handle or
// flag; -1191 when a chunk cannot be written (sense in the handle); the image's own codes.
int16_t CDWriterEx_WriteCD(myBurnEng_Pack* h, const void* buffer, uint16_t blocks,
                           uint16_t blockSize, const std::atomic<bool>* forceQuit);

// Frees the handle. 0; -1377 when an image file could not be completed; -1001 without one.
int16_t CDWriterEx_CloseCD(myBurnEng_Pack* h, uint8_t unused);

// Ends an image file before the handle is freed: kept, it takes its name when every write of
// it worked (-1377 when one failed, and nothing takes the name); not kept (a run that did not
// finish), it is dropped. Nothing for a recorder. 0; -1001 without a handle.
int16_t CDWriterEx_FinishImage(myBurnEng_Pack* h, bool keep);

// The image write that failed, with the system's error; empty for a recorder or none. Without
// a handle: the write that kept this thread's last CDWriterEx_CreateCD of an image file from
// making one.
ImageFailure CDWriterEx_GetImageFailure(const myBurnEng_Pack* h);

// The sense of the last failing write; -1001 without a handle.
int16_t CDWriterEx_GetCurrentSense(myBurnEng_Pack* h, MMC_SenseData* out);

// The recorder command whose failure the last -1191 tells, with the block of the disc; no
// command when none failed. -1001 without a handle.
int16_t CDWriterEx_GetFailure(myBurnEng_Pack* h, RecorderFailure* out);

// Every failure of a recorder command since the last call, in order (retried ones too).
std::vector<RecorderFailure> CDWriterEx_TakeFailures(myBurnEng_Pack* h);
