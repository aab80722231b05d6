#pragma once
// HFS+ catalog keys and records, field by field.

#include <cstdint>
#include <string>

#include "Engine/DPMs/AppleVolume/BTree.h"

struct FSCatalogInfo;

namespace hfsplus {

inline constexpr uint32_t kNodeSize = 4096;
inline constexpr uint16_t kCatalogMaxKeyLength = 516;
inline constexpr uint16_t kExtentsMaxKeyLength = 10;
inline constexpr uint32_t kBigKeys = 0x2;
inline constexpr uint32_t kVariableIndexKeys = 0x4;

inline constexpr uint32_t kFolderRecordBytes = 88;
inline constexpr uint32_t kFileRecordBytes = 248;
inline constexpr uint32_t kDataForkAt = 88;
inline constexpr uint32_t kRsrcForkAt = 168;

struct Dates {
    uint32_t created = 0;
    uint32_t modified = 0;
};

// A leaf record: key {parent, name} followed by `recordBytes` zero bytes to fill.
applevolume::BTreeRecord MakeRecord(uint32_t parentId, const std::u16string& name,
                                    uint32_t recordBytes);
uint8_t* RecordData(applevolume::BTreeRecord& record);
uint32_t ThreadRecordBytes(const std::u16string& name);

void WriteFolder(uint8_t* data, uint16_t flags, uint32_t valence, uint32_t id, const Dates& dates,
                 uint32_t textEncoding);
// Flags 2 (thread exists); type, creator and Finder flags from `info`. Forks come later.
void WriteFile(uint8_t* data, uint32_t id, const Dates& dates, const FSCatalogInfo& info,
               uint32_t textEncoding);
// Fork data (80 bytes): logical size, clump size, total blocks and its one extent.
void WriteFork(uint8_t* fork, uint64_t logicalBytes, uint32_t clumpBytes, uint32_t start,
               uint32_t blocks);
// Folder thread (type 3) or file thread (type 4).
void WriteThread(uint8_t* data, uint16_t type, uint32_t parentId, const std::u16string& name);

}  // namespace hfsplus
