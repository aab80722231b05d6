// The test limit of a disk's room: which files it covers and how a malformed one is ignored.

#include <gtest/gtest.h>

#include "Base/DiskRoom.h"

namespace {

using platform::kUnlimitedRoom;
using platform::RoomForFileFrom;

TEST(DiskRoom, TheLimitCoversFilesBeneathItsFolderOnly) {
    const struct {
        const char* setting;
        const char* path;
        uint64_t room;
    } cases[] = {
        {nullptr, "/tmp/a/x.qrz", kUnlimitedRoom},
        {"5000:/tmp/a", "/tmp/a/x.qrz", 5000},
        {"5000:/tmp/a/", "/tmp/a/b/x.qrz", 5000},
        {"0:/tmp/a", "/tmp/a/x.qrz", 0},
        {"5000:/", "/tmp/a/x.qrz", 5000},
        {"5000:/tmp/a", "/tmp/ab/x.qrz", kUnlimitedRoom},  // a sibling that shares the prefix
        {"5000:/tmp/a", "/tmp/x.qrz", kUnlimitedRoom},
        {"5000", "/tmp/a/x.qrz", kUnlimitedRoom},
        {":/tmp/a", "/tmp/a/x.qrz", kUnlimitedRoom},
        {"50x0:/tmp/a", "/tmp/a/x.qrz", kUnlimitedRoom},
        {"5000:", "/tmp/a/x.qrz", kUnlimitedRoom},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoomForFileFrom(c.setting, c.path), c.room)
            << (c.setting ? c.setting : "(none)") << " " << c.path;
}

}  // namespace
