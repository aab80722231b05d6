/*
 * Wraps one file system item: setting a path or a reference loads its catalog record, and the
 * accessors answer from that copy while `valid_` holds. Open picks a source for the data or
 * resource fork and keeps it in `fork_`; reading, seeking and the length query work on that stream
 * and yield 0 when none is open. The item must be set before Open, and opening again replaces the
 * earlier stream.
 */
#include "Platform/Files/FS_FileWrapper.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/EngineErrors.h"
#include "Platform/Files/AppleDouble.h"
#include "Platform/Files/Catalog.h"
#include "Platform/Files/ForkStream.h"

namespace {

constexpr uint32_t kSymlinkFileType = 0x736C6E6B;  // 'slnk'

std::string ReadLinkText(const std::string& path) {
    std::vector<char> text(4096);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
        if (n < 0)
            return {};
        // readlink cuts a long target silently, so a result that fills the buffer may be
        // incomplete and is read again at double the size: 4096, then 8192.
        if (size_t(n) < text.size())
            return std::string(text.data(), size_t(n));
        text.resize(text.size() * 2);
    }
}

}  // namespace

FS_FileWrapper::FS_FileWrapper(const char* path, bool symbolic) {
    reset();
    // Set after reset, which clears it, and before SetFullPathName, which reads it to build the
    // reference.
    symbolic_ = symbolic;
    if (path != nullptr)
        SetFullPathName(path);
}

FS_FileWrapper::FS_FileWrapper(const FSRef* fsref, const FSCatalogInfo* catalogInfo) {
    // A refused reference leaves `valid_` false; the returned code is dropped here, so that flag
    // is how the failure shows.
    reset();
    SetupByFSRef(fsref, catalogInfo);
}

FS_FileWrapper::~FS_FileWrapper() = default;

void FS_FileWrapper::reset() {
    fork_.reset();
    valid_ = false;
    shortcut_ = false;
    symbolic_ = false;
}

int16_t FS_FileWrapper::SetFullPathName(const char* path) {
    valid_ = true;
    // An open stream belongs to the former item and must not outlive the change of path.
    Close();
    path_ = path != nullptr ? path : "";
    // Opened as a link, the item is the link itself, found even when its target is missing.
    ref_ = FSRef{path_, symbolic_};
    shortcut_ = symbolic_;
    if (path_.empty() || platform::files::ReadCatalogInfo(ref_, catalog_) != 0) {
        // `catalog_` may still hold the previous item's facts after a failure; the cleared flag
        // makes the accessors ignore them.
        valid_ = false;
        return engine_error::kSourceFileNotFound;
    }
    // The type can come from a companion's Finder information, so an item not opened as a link may
    // count as a shortcut too.
    if (catalog_.fileType == kSymlinkFileType)
        shortcut_ = true;
    return engine_error::kNone;
}

int16_t FS_FileWrapper::SetupByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo) {
    if (fsref == nullptr || fsref->IsNull())
        return engine_error::kSourceFileNotFound;
    if (catalogInfo != nullptr) {
        // A record supplied by the caller is taken as it is, without a lookup on disk.
        catalog_ = *catalogInfo;
    } else if (platform::files::ReadCatalogInfo(*fsref, catalog_) != 0) {
        return engine_error::kSourceFileNotFound;
    }
    valid_ = true;
    ref_ = *fsref;
    shortcut_ = fsref->designatesLink || catalog_.fileType == kSymlinkFileType;
    return engine_error::kNone;
}

bool FS_FileWrapper::isExisted() const {
    // ReadCatalogInfo gives a volume other than 0, so this second test matters for records
    // supplied by a caller.
    return valid_ && catalog_.volume != 0;
}
bool FS_FileWrapper::isShortcut() const {
    return valid_ && shortcut_;
}

bool FS_FileWrapper::isFolder() const {
    // A shortcut is not reported as a folder, even when its catalog record carries the directory
    // flag.
    return valid_ && !shortcut_ && (catalog_.nodeFlags & kFSNodeIsDirectoryMask) != 0;
}

uint64_t FS_FileWrapper::dataSize() const {
    return valid_ ? catalog_.dataLogicalSize : 0;
}
uint64_t FS_FileWrapper::rsrcSize() const {
    return valid_ ? catalog_.rsrcLogicalSize : 0;
}
uint32_t FS_FileWrapper::creatorType() const {
    return valid_ ? catalog_.fileCreator : 0;
}
uint32_t FS_FileWrapper::fileType() const {
    return valid_ ? catalog_.fileType : 0;
}
uint16_t FS_FileWrapper::FinderFlags() const {
    return valid_ ? catalog_.finderFlags : 0;
}

int16_t FS_FileWrapper::LocalDate(int64_t seconds, struct tm* date) const {
    if (date == nullptr)
        return engine_error::kBadArgument;
    // Without a valid item the call still answers kNone and `date` keeps what it held.
    if (valid_)
        platform::files::ToLocalTime(seconds, *date);
    return engine_error::kNone;
}

int16_t FS_FileWrapper::creationDate(struct tm* date) const {
    return LocalDate(catalog_.createDate, date);
}

int16_t FS_FileWrapper::modificationDate(struct tm* date) const {
    return LocalDate(catalog_.contentModDate, date);
}

uint32_t FS_FileWrapper::Read(void* buffer, uint32_t count) {
    if (!valid_ || !fork_)
        return 0;
    return static_cast<uint32_t>(fork_->Read(buffer, count));
}

uint32_t FS_FileWrapper::ReadAt(void* buffer, uint32_t count, uint64_t position) const {
    if (!valid_ || !fork_)
        return 0;
    return static_cast<uint32_t>(fork_->ReadAt(buffer, count, position));
}

uint64_t FS_FileWrapper::ForkLengthNow() const {
    return valid_ && fork_ ? fork_->LengthNow() : 0;
}

int64_t FS_FileWrapper::Seek(int64_t offset, int16_t origin) {
    if (!valid_ || !fork_)
        return 0;
    return fork_->Seek(offset, origin);
}

// Chooses the stream from `catalog_` and `ref_` without testing `valid_`, so the caller must do
// that first, as Open does.
std::unique_ptr<platform::files::ForkStream> FS_FileWrapper::OpenFork(bool dataFork) const {
    using platform::files::ForkStream;
    if (catalog_.nodeFlags & kFSNodeIsDirectoryMask)
        return nullptr;
    if (!dataFork) {
        // An item without a resource fork opens as an empty stream instead of failing.
        if (catalog_.rsrcLogicalSize == 0)
            return ForkStream::FromBytes({});
        return ForkStream::OpenStretch(platform::files::AppleDoubleCompanionPath(ref_.path),
                                       catalog_.rsrcOffset, catalog_.rsrcLogicalSize);
    }
    // The data of a link opened as a link are its target's path. Both tests are needed: a
    // reference may ask for the link while its path names a plain file, which is then opened
    // normally.
    if (ref_.designatesLink && catalog_.isSymlink) {
        return ForkStream::FromBytes(ReadLinkText(ref_.path));
    }
    return ForkStream::OpenFile(ref_.path);
}

int16_t FS_FileWrapper::Open(int8_t /*permission: always read only here*/, bool dataFork) {
    Close();
    if (!valid_)
        return engine_error::kSourceFileNotFound;
    fork_ = OpenFork(dataFork);
    return fork_ ? engine_error::kNone : engine_error::kSourceFileNotFound;
}

int16_t FS_FileWrapper::Close() {
    fork_.reset();
    return engine_error::kNone;
}

int16_t FS_FileWrapper::GetFSCatalogInfo(void* destination, uint32_t length) const {
    if (destination == nullptr)
        return engine_error::kBadArgument;
    // Copies the smaller of the two sizes: a short buffer gets the record's leading bytes, a
    // longer one keeps its tail. Without a valid item nothing is written, though kNone is
    // returned.
    if (valid_)
        std::memcpy(destination, &catalog_, std::min<size_t>(length, sizeof catalog_));
    return engine_error::kNone;
}
