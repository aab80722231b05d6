#pragma once
// The room a disk has for a file being written. Tests fill a disk without mounting a small file
// system: QM_TEST_DISK_ROOM="<bytes>:<folder>" makes every writer that asks here meet a full
// disk (ENOSPC) once a file beneath <folder> would grow past <bytes>.

#include <cstdint>
#include <string>

namespace platform {

inline constexpr const char* kTestDiskRoomVariable = "QM_TEST_DISK_ROOM";
inline constexpr uint64_t kUnlimitedRoom = UINT64_MAX;

// The bytes a file at `path` may hold; kUnlimitedRoom unless a test limit covers it.
uint64_t RoomForFile(const std::string& path);

// The limit as the variable gives it ("<bytes>:<folder>"), applied to `path`; kUnlimitedRoom for
// no limit, a malformed one, or a path outside the folder.
uint64_t RoomForFileFrom(const char* setting, const std::string& path);

}  // namespace platform
