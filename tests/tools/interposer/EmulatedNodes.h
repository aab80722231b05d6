#pragma once
// The device names the interposer answers for: /dev/sr-emuN (block node of an optical drive)
// and /dev/sg-emuN (its SCSI generic node), N being the drive's place in the description file.

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace interposer {

enum class NodeKind : uint8_t { Block, Generic };

struct EmulatedNode {
    NodeKind kind = NodeKind::Block;
    uint32_t index = 0;
};

// The node a path names; nullopt for every other path (those go to libc untouched).
std::optional<EmulatedNode> ParseNodePath(std::string_view path);

// What stat reports: a block device of the sr driver or a character device of the sg driver.
void FillNodeStat(const EmulatedNode& node, struct stat* st);

// The SCSI address the drive reports (host, channel, target, lun), apart from real drives'.
struct ScsiAddress {
    int host = 0;
    int channel = 0;
    int target = 0;
    int lun = 0;
};
ScsiAddress AddressOf(const EmulatedNode& node);

}  // namespace interposer
