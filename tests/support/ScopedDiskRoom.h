#pragma once
// A disk that fills: files written beneath `folder` through writers that ask for their room may
// hold `bytes` at most while the guard lives. Set before the threads that write start.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Base/DiskRoom.h"

namespace testsupport {

class ScopedDiskRoom {
  public:
    ScopedDiskRoom(const std::filesystem::path& folder, uint64_t bytes) {
        const std::string setting = std::to_string(bytes) + ":" + folder.string();
        ::setenv(platform::kTestDiskRoomVariable, setting.c_str(), 1);
    }
    ~ScopedDiskRoom() { ::unsetenv(platform::kTestDiskRoomVariable); }
    ScopedDiskRoom(const ScopedDiskRoom&) = delete;
    ScopedDiskRoom& operator=(const ScopedDiskRoom&) = delete;
};

}  // namespace testsupport
