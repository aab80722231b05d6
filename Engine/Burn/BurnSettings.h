#pragma once
// The setters of a burn handle. They only store; nothing is checked against a drive until the
// burn is prepared. An unknown handle gets -1001 from the first group (BP_SetDstImageFilePath
// to BP_SetSAO) and -1121 from the rest.

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FS_Tree.h"

int16_t BP_SetDstImageFilePath(BPRef ref, const char* path, uint32_t kind);
int16_t BP_SetSrcImageFilePath(BPRef ref, const char* path, uint32_t kind, uint32_t blocks);
int16_t BP_SetSrcDevice(BPRef ref, deviceRef source);
int16_t BP_SetDstDevice(BPRef ref, deviceRef destination);
// `list` must come from malloc: the handle takes it (also when count exceeds the handle's
// writers) and frees it. Refused without a handle, list or count, the list stays the caller's.
int16_t BP_SetDstDriveList(BPRef ref, deviceRef* list, uint16_t count);
int16_t BP_SetDataTree(BPRef ref, FS_Tree* tree);
int16_t BP_SetAudioList(BPRef ref, FS_List* list);
int16_t BP_SetVideoList(BPRef ref, FS_List* list);
int16_t BP_SetWriteSpeed(BPRef ref, deviceRef destination, uint16_t speed);
int16_t BP_SetBurnProof(BPRef ref, bool on);
int16_t BP_SetSimulate(BPRef ref, bool on);
int16_t BP_SetCloseDisc(BPRef ref, bool on);
// Blocks a plan may need beyond the free room of a disc it adds to (0: none), for a drive
// that overburns and a user who agreed to it.
int16_t BP_SetOverburnBlocks(BPRef ref, uint32_t blocks);
int16_t BP_SetDataDiscFormat(BPRef ref, DataDiscFormat format);
int16_t BP_SetSAO(BPRef ref, bool on);

int16_t BP_SetThreadCreatorCallback(BPRef ref, BP_ThreadCreatorCBProc creator);
int16_t BP_SetExpectCacheSize(BPRef ref, uint32_t kilobytes);
int16_t BP_SetISO9660_XA(BPRef ref, bool on);
int16_t BP_SetISO9660_AppendAppleExt(BPRef ref, bool on);
// The volume set, system, publisher and data preparer names (UTF-8) of the ISO 9660 and
// Joliet volume descriptors of the data track. A null or empty name keeps that field's
// default; the texts are mapped and cut to their fields when the track is made.
int16_t BP_SetISO9660_VolumeNames(BPRef ref, const char* volumeSet, const char* system,
                                  const char* publisher, const char* preparer);
int16_t BP_SetDiscAudio_CDText(BPRef ref, const AudioCDText* text);
int16_t BP_SetEncodeCDText(BPRef ref, bool on);
int16_t BP_SetEjectSrcAfterFinishRead(BPRef ref, bool on);
int16_t BP_SetBurnProofType(BPRef ref, uint32_t type);
int16_t BP_SetDVDPlusRWUsedBlocks(BPRef ref, uint32_t blocks);
int16_t BP_SetDVDPlusRWEraseType(BPRef ref, uint32_t kind, uint32_t blocks);
int16_t BP_SetVerifyType(BPRef ref, uint32_t kind);
int16_t BP_SetCreateMenu4VCD(BPRef ref, bool on);
