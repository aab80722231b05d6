/*
 * Turns device paths into drive nodes and gives each node the numbers that stat and SCSI callers
 * see. ParseNodePath reduces a path to a kind and an index; FillNodeStat and AddressOf compute
 * device number, inode and host from that pair alone. No table is kept, so a node has the same
 * identity in every process.
 */
#include "tests/tools/interposer/EmulatedNodes.h"

#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>

namespace interposer {
namespace {

constexpr std::string_view kBlockPrefix = "/dev/sr-emu";
constexpr std::string_view kGenericPrefix = "/dev/sg-emu";
constexpr uint32_t kMaxDrives = 64;
// Minors far above what a machine's real sr/sg nodes use, so tools that match nodes by
// device number never mistake an emulated drive for a real one.
constexpr uint32_t kFirstMinor = 200;
constexpr unsigned kSrMajor = 11;
constexpr unsigned kSgMajor = 21;
constexpr int kFirstHost = 90;

// One spelling per drive: "7" and "63" pass, while "07", "64", "100" and "1x" do not.
std::optional<uint32_t> ParseIndex(std::string_view digits) {
    if (digits.empty() || digits.size() > 2 || (digits.size() > 1 && digits[0] == '0'))
        return std::nullopt;
    uint32_t index = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (ec != std::errc() || end != digits.data() + digits.size() || index >= kMaxDrives)
        return std::nullopt;
    return index;
}

}  // namespace

std::optional<EmulatedNode> ParseNodePath(std::string_view path) {
    for (const auto& [prefix, kind] :
         {std::pair{kBlockPrefix, NodeKind::Block}, std::pair{kGenericPrefix, NodeKind::Generic}}) {
        if (path.substr(0, prefix.size()) != prefix)
            continue;
        if (const auto index = ParseIndex(path.substr(prefix.size())))
            return EmulatedNode{kind, *index};
    }
    return std::nullopt;
}

void FillNodeStat(const EmulatedNode& node, struct stat* st) {
    *st = {};
    const bool block = node.kind == NodeKind::Block;
    st->st_mode = (block ? S_IFBLK : S_IFCHR) | 0660;
    st->st_rdev = makedev(block ? kSrMajor : kSgMajor, kFirstMinor + node.index);
    st->st_dev = makedev(0, 5);  // devtmpfs
    // Two inodes per drive keep its nodes apart: drive 3 has 0x7e006 for the block node and
    // 0x7e007 for the generic one.
    st->st_ino = 0x7e000 + node.index * 2 + (block ? 0 : 1);
    st->st_nlink = 1;
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_blksize = 4096;
}

ScsiAddress AddressOf(const EmulatedNode& node) {
    return ScsiAddress{kFirstHost + static_cast<int>(node.index), 0, 0, 0};
}

}  // namespace interposer
