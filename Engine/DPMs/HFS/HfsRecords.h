#pragma once
// HFS catalog keys and records, field by field.

#include <cstdint>
#include <string_view>

#include "Engine/DPMs/AppleVolume/BTree.h"

struct FSCatalogInfo;

namespace hfs {

inline constexpr uint32_t kNodeSize = 512;
inline constexpr uint32_t kIndexKeyBytes = 38;
inline constexpr uint16_t kMaxKeyLength = 37;

inline constexpr uint32_t kFolderRecordBytes = 70;
inline constexpr uint32_t kFileRecordBytes = 102;
inline constexpr uint32_t kThreadRecordBytes = 46;

// Offsets inside a file record of the fields completed once the layout is known.
inline constexpr uint32_t kFileDataLogical = 26;
inline constexpr uint32_t kFileRsrcLogical = 36;
inline constexpr uint32_t kFileDataExtents = 74;
inline constexpr uint32_t kFileRsrcExtents = 86;

struct Dates {
    uint32_t created = 0;
    uint32_t modified = 0;
};

// A leaf record: key {parent, name} followed by `recordBytes` zero bytes to fill.
applevolume::BTreeRecord MakeRecord(uint32_t parentId, std::string_view name, uint32_t recordBytes);
uint8_t* RecordData(applevolume::BTreeRecord& record);

void WriteFolder(uint8_t* data, uint16_t flags, uint16_t valence, uint32_t id, const Dates& dates);
// Type, creator and Finder flags from `info`; fork fields are completed later.
void WriteFile(uint8_t* data, uint8_t flags, uint32_t id, const Dates& dates,
               const FSCatalogInfo& info);
// Folder thread (type 3) or file thread (type 4).
void WriteThread(uint8_t* data, uint8_t type, uint32_t parentId, std::string_view name);

}  // namespace hfs
