/*
 * Finds an item's companion by name, reads at most its first 64 KB and walks the entry table there
 * for the resource fork and the Finder information. The Finder information is copied out of those
 * bytes, while the fork is merely located, as an offset and a length fitted to the whole
 * companion's size, for a caller to read later.
 */
#include "Platform/Files/AppleDouble.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/UniqueFd.h"

namespace platform::files {
namespace {

constexpr size_t kHeaderBytes = 26;      // magic, version, 16 filler bytes, entry count
constexpr size_t kEntryBytes = 12;       // id, offset, length
constexpr size_t kFinderInfoBytes = 10;  // type, creator, flags of the 32-byte Finder info
// Companions carry a few entries; the header and Finder info lie in the first bytes.
constexpr size_t kHeadBytesRead = 64 * 1024;

void TakeFinderInfo(const uint8_t* head, size_t size, uint32_t offset, uint32_t length,
                    AppleDoubleInfo& info) {
    // The offset is compared first so that the unsigned `size - offset` cannot wrap. The entry
    // must lie within the bytes read, not just within the file.
    if (length < kFinderInfoBytes || offset > size || size - offset < kFinderInfoBytes)
        return;
    const uint8_t* p = head + offset;
    info.hasFinderInfo = true;
    info.fileType = byteorder::LoadBE32(p);
    info.fileCreator = byteorder::LoadBE32(p + 4);
    info.finderFlags = byteorder::LoadBE16(p + 8);
}

void TakeRsrc(uint32_t offset, uint32_t length, uint64_t fileSize, AppleDoubleInfo& info) {
    if (offset > fileSize)
        return;
    info.hasRsrc = true;
    info.rsrcOffset = offset;
    // An entry at 1000 claiming 500 bytes of a 1200-byte companion yields 200; one that starts
    // exactly at the end yields an empty fork.
    info.rsrcLength = std::min<uint64_t>(length, fileSize - offset);
}

}  // namespace

std::string AppleDoubleCompanionPath(const std::string& itemPath) {
    const size_t slash = itemPath.find_last_of('/');
    if (slash == std::string::npos)
        return "._" + itemPath;
    return itemPath.substr(0, slash + 1) + "._" + itemPath.substr(slash + 1);
}

std::optional<AppleDoubleInfo> ParseAppleDouble(const uint8_t* head, size_t size,
                                                uint64_t fileSize) {
    if (head == nullptr || size < kHeaderBytes)
        return std::nullopt;
    if (byteorder::LoadBE32(head) != kAppleDoubleMagic)
        return std::nullopt;
    const size_t count = byteorder::LoadBE16(head + 24);
    AppleDoubleInfo info;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = kHeaderBytes + i * kEntryBytes;
        // A count larger than the bytes at hand can hold ends the walk, and what earlier entries
        // gave is kept. The second entry, for example, starts at 38 and needs 50 bytes.
        if (at + kEntryBytes > size)
            break;
        const uint32_t id = byteorder::LoadBE32(head + at);
        const uint32_t offset = byteorder::LoadBE32(head + at + 4);
        const uint32_t length = byteorder::LoadBE32(head + at + 8);
        // When an id occurs twice, the later usable entry replaces the earlier one.
        if (id == kAppleDoubleEntryRsrc)
            TakeRsrc(offset, length, fileSize, info);
        if (id == kAppleDoubleEntryFinderInfo)
            TakeFinderInfo(head, size, offset, length, info);
    }
    return info;
}

std::optional<AppleDoubleInfo> ReadAppleDoubleAt(int folderFd, const char* companionName) {
    // Non-blocking: a named pipe in the companion's place must not hang the open.
    UniqueFd fd(::openat(folderFd, companionName, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // The check is made on the open descriptor, so type and size belong to the very file read
    // below.
    if (!fd.IsOpen() || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<uint8_t> head(std::min<uint64_t>(kHeadBytesRead, uint64_t(st.st_size)));
    size_t got = 0;
    while (got < head.size()) {
        const ssize_t n = ::pread(fd.Get(), head.data() + got, head.size() - got, off_t(got));
        // One pread may bring fewer bytes than asked, hence the loop. End of file or an error
        // stops it, and the parser sees just the `got` bytes that arrived.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    return ParseAppleDouble(head.data(), got, uint64_t(st.st_size));
}

std::optional<AppleDoubleInfo> ReadAppleDouble(const std::string& itemPath) {
    return ReadAppleDoubleAt(AT_FDCWD, AppleDoubleCompanionPath(itemPath).c_str());
}

}  // namespace platform::files
