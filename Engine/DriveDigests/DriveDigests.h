#pragma once
// Small digests of drive answers that the planning and the write threads use. Each answers 0
// or -1 (the profile and buffer fill 0) and leaves its outputs untouched when it fails; every
// output may be null. Waits go through the engine clock.

#include <atomic>
#include <cstdint>

#include "Engine/Device/DeviceTypes.h"

// What READ DISC INFORMATION says of the disc. With the status (byte 2, low bits) 0 empty,
// 1 appendable, 2 complete: sessions 0, byte 4 - 1, byte 4; tracks 0, byte 6 - byte 3,
// byte 6 - byte 3 + 1 (a status of 3 leaves both alone). Up to `rawLength` bytes (at most 64)
// of the answer are copied into `raw`.
int16_t getSimpleDiscInfo(deviceRef ref, uint8_t* firstTrack, uint16_t* sessions, uint16_t* tracks,
                          uint8_t* discType, bool* blank, uint8_t* raw, uint32_t rawLength);

// READ TRACK INFORMATION of track number `track` (0xFF: the incomplete track).
int16_t getSimpleTrackInfo(deviceRef ref, uint8_t track, uint32_t* start, uint32_t* nextWritable,
                           uint32_t* size, uint8_t* trackMode, uint8_t* dataMode);

// Where the next data goes on the medium of `profile`, asked once a second for up to
// `seconds`: the next writable address and size of track 1 (overwritable DVDs) or of the
// track after the recorded ones (write-once DVDs), the start and size of the incomplete track
// (CDs).
int16_t getNWA(deviceRef ref, uint32_t* address, uint32_t* size, uint32_t seconds,
               uint16_t profile);

// How full the drive's buffer is, in percent; 0 when the drive does not say.
uint16_t getDriveCacheUsage(deviceRef ref);

// Flushes the drive's buffer and waits, up to 45 one-second rounds, until it is empty, the
// drive stops reporting its buffer or `abort` is set. Always 0.
int16_t waitDriveCacheDrain(deviceRef ref, const std::atomic<bool>* abort);

// True when a recorder of the list (not 0, not an image file) is written with WRITE CONTINUE.
bool hasSONYWriteContinueDrives(const deviceRef* list, uint16_t count);
