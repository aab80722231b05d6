#pragma once
// Small shared helpers: byte swaps, the burn log stream, a windowed file reader and the
// cache/speed calculations of the copy windows.

#include <cstdint>
#include <cstdio>

// Plain byte reversals (the stored-little-endian "swap" of the original big-endian host).
uint16_t GU_Swap2Bytes(uint16_t value);
uint32_t GU_Swap4Bytes(uint32_t value);
uint64_t GU_Swap8Bytes(uint64_t value);

// Append-only log stream; a null stream means no log is kept.
FILE* GU_Log_Open(const char* path);
// Writes all `length` bytes unless the stream fails; answers how many were written.
size_t GU_Log_Write(FILE* stream, const void* bytes, size_t length);
int GU_Log_Close(FILE* stream);

// Windowed random-access reader of one file.
struct GU_SFB_Rec {
    FILE* file = nullptr;
    uint64_t size = 0;          // 64-bit so files of 4 GiB and more are measured right
    uint64_t windowOffset = 0;  // file offset of the first byte in the window
    uint8_t* window = nullptr;
    uint32_t windowLength = 0;  // capacity
    uint32_t count = 0;         // bytes actually held
    uint32_t direction = 1;     // 1 forward, 0 backward
};

inline constexpr uint32_t kGU_SFB_Forward = 1;
inline constexpr uint32_t kGU_SFB_Backward = 0;

GU_SFB_Rec* GU_SFB_Init(const char* path, uint32_t windowBytes);
uint8_t GU_SFB_GetByte(GU_SFB_Rec* reader, uint64_t offset);
uint16_t GU_SFB_Get2Bytes(GU_SFB_Rec* reader, uint64_t offset);
uint32_t GU_SFB_GetData(GU_SFB_Rec* reader, void* destination, uint64_t offset, uint32_t length);
uint64_t GU_SFB_FileSize(const GU_SFB_Rec* reader);
void GU_SFB_SetDirection(GU_SFB_Rec* reader, uint32_t direction);
int GU_SFB_Term(GU_SFB_Rec* reader);

// Blocks of blockSize that a cache of buffers of bufferBytes holds (no block spans buffers).
uint32_t GU_CalculateTotalCacheMgrBlocks(uint32_t cacheBytes, uint32_t bufferBytes,
                                         uint32_t blockSize);
// Highest sustainable write factor; 0xFFFFFFFF when no limit is known.
uint32_t GU_CalculateMaxWriteCDSpeed(uint32_t readBlocksPerSecond, uint32_t cacheBlocks,
                                     uint32_t sourceBlocks);
uint32_t GU_CalculateMaxWriteDVDSpeed(uint32_t readBlocksPerSecond, uint32_t cacheBlocks,
                                      uint32_t sourceBlocks);
