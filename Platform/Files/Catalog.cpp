/*
 * Builds an item's catalog record from a statx lookup, then lays the facts of its AppleDouble
 * companion over it. CatalogFromStatx clears the whole record, so it has to run before
 * TakeAppleDouble. The time helpers convert epoch seconds using the system's local time zone.
 */
#include "Platform/Files/Catalog.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "Base/DateSource.h"
#include "Platform/Files/AppleDouble.h"

namespace platform::files {
namespace {

// The creation time where the file system keeps one, else the change time.
int64_t CreationSeconds(const struct statx& st) {
    if (st.stx_mask & STATX_BTIME)
        return st.stx_btime.tv_sec;
    return st.stx_ctime.tv_sec;
}

void TakeCompanion(const std::string& path, FSCatalogInfo& info) {
    if (const auto companion = ReadAppleDouble(path))
        TakeAppleDouble(*companion, info);
}

}  // namespace

void CatalogFromStatx(const struct statx& st, FSCatalogInfo& info) {
    info = FSCatalogInfo{};
    const bool folder = S_ISDIR(st.stx_mode);
    info.nodeFlags = folder ? kFSNodeIsDirectoryMask : 0;
    info.isSymlink = S_ISLNK(st.stx_mode);
    // Adding 1 keeps the number from being 0 for device 0:0, since FS_FileWrapper::isExisted takes
    // 0 for no item. Device 8:1 gives 0x800000002.
    info.volume = (uint64_t(st.stx_dev_major) << 32 | st.stx_dev_minor) + 1;
    info.nodeID = st.stx_ino;
    info.dataLogicalSize = folder ? 0 : st.stx_size;
    info.createDate = CreationSeconds(st);
    info.contentModDate = st.stx_mtime.tv_sec;
}

void TakeAppleDouble(const AppleDoubleInfo& companion, FSCatalogInfo& info) {
    // Each part is copied only if the companion has it; otherwise the values already in `info`
    // stay.
    if (companion.hasRsrc) {
        info.rsrcOffset = companion.rsrcOffset;
        info.rsrcLogicalSize = companion.rsrcLength;
    }
    if (companion.hasFinderInfo) {
        info.fileType = companion.fileType;
        info.fileCreator = companion.fileCreator;
        info.finderFlags = companion.finderFlags;
    }
}

int ReadCatalogInfo(const FSRef& ref, FSCatalogInfo& info) {
    if (ref.IsNull())
        return ENOENT;
    struct statx st {};
    const int flags = ref.designatesLink ? AT_SYMLINK_NOFOLLOW : 0;
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // A failed lookup returns before `info` is touched, so the caller's earlier contents survive.
    if (::statx(AT_FDCWD, ref.path.c_str(), flags, mask, &st) != 0)
        return errno;
    CatalogFromStatx(st, info);
    const bool folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    if (!folder)
        TakeCompanion(ref.path, info);
    return 0;
}

void ToLocalTime(int64_t seconds, struct tm& out) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // Converted into a local first, so a time that cannot be represented leaves `out` as it was.
    if (::localtime_r(&t, &local) != nullptr)
        out = local;
}

void NowLocalTime(struct tm& out) {
    ToLocalTime(engine::CurrentDateSource().Now(), out);
}

}  // namespace platform::files
