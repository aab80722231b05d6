/*
 * Writes and reads disc images held in one file: a fixed-size header, then track data and CD-Text
 * in the order they were appended. Writing starts with a provisional header; sessions, tracks and
 * data update the copy in memory, and closing stores that copy at the start, syncs the file and
 * only then gives it the destination's name. The first write error is remembered and keeps the
 * image from being stored. Reading validates the header before anything is served, then reads
 * tracks in sequence or at a given block. A raw image holds a single track and gets no final
 * header.
 */
#include "Engine/DiscImage/CDImageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Base/DateSource.h"
#include "Base/Diagnostics.h"
#include "Base/DiskRoom.h"
#include "Base/EngineErrors.h"
#include "Base/OutsideFile.h"
#include "Engine/CDText/RawCDText.h"
#include "Engine/DiscImage/QRZGeometry.h"

namespace {

using namespace engine_error;

// No real file offset is negative, so -1 can select plain read and write, which use and advance
// the file position.
constexpr int64_t kAtPosition = -1;
constexpr uint32_t kLargestBlock = 2352 + 96;  // a raw sector with its sub-channel
// Large runs (a burn hands over 512 KB at a time) are written in slices of this size: one
// write call per slice reaches the page cache faster than one per run. 256 KB took the least
// time in write calls on ext4 (bench/write_slice_bench: 16 KB to 1 MB); 16 KB the most.
constexpr uint64_t kWriteSliceBytes = 262'144;

// Zero must be refused because block sizes serve as divisors below. The upper limit of 2448 also
// lets a size fit the 16 bits of currentBlockSize_.
bool UsableBlockSize(uint32_t blockSize) {
    return blockSize != 0 && blockSize <= kLargestBlock;
}

// Moves all `length` bytes through `step`, at `offset` or at the file position for
// kAtPosition; false at a failure or the file's end.
template <typename Byte, typename Step>
bool TransferAll(Byte* p, uint64_t length, int64_t offset, Step step) {
    while (length > 0) {
        const ssize_t n = step(p, length, offset);
        // A signal interrupted the call before it moved any byte, so the same step is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<uint64_t>(n);
        // Positioned calls leave the file position alone, so the offset has to follow the bytes
        // moved. In position mode the kernel advances it, and -1 must stay -1.
        if (offset != kAtPosition)
            offset += n;
    }
    return true;
}

bool WriteAll(int fd, const void* bytes, uint64_t length, int64_t offset) {
    return TransferAll(static_cast<const uint8_t*>(bytes), length, offset,
                       [fd](const uint8_t* p, uint64_t n, int64_t at) {
                           // A run of 524288 bytes takes two calls; the loop in TransferAll
                           // supplies the rest after each slice.
                           n = std::min(n, kWriteSliceBytes);
                           return at == kAtPosition ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
                       });
}

// Succeeds only if the whole length could be read. After a failure the buffer may be partly
// overwritten.
bool ReadAll(int fd, void* bytes, uint64_t length, int64_t offset) {
    return TransferAll(static_cast<uint8_t*>(bytes), length, offset,
                       [fd](uint8_t* p, uint64_t n, int64_t at) {
                           return at == kAtPosition ? ::read(fd, p, n) : ::pread(fd, p, n, at);
                       });
}

// Why the header's CD-Text block is no raw CD-Text of the file `fd`; empty when it is or
// there is none.
std::string CDTextFault(int fd, const QRZHeader& header, uint64_t fileSize) {
    // The place is checked against the file size before the header's size is used for an
    // allocation and a read.
    if (std::string fault = QRZCDTextPlaceFault(header, fileSize); !fault.empty())
        return fault;
    if (header.cdTextOffset == 0 || header.cdTextSize == 0)
        return {};
    std::vector<uint8_t> raw(header.cdTextSize);
    if (!ReadAll(fd, raw.data(), raw.size(), header.cdTextOffset))
        return "its CD-Text cannot be read";
    return RawCDTextFault(raw.data(), raw.size());
}

bool StoreHeader(int fd, const QRZHeader& header) {
    std::vector<uint8_t> bytes(kQRZHeaderBytes);
    EncodeQRZHeader(header, bytes.data());
    // Writing at offset 0 with pwrite does not move the file position, which stays where the last
    // append left it.
    return WriteAll(fd, bytes.data(), bytes.size(), 0);
}

// Entry `number` (from 1) of a table holding `count` entries.
template <typename Entry>
int CopyEntry(uint16_t number, uint16_t count, const Entry* table, Entry* out) {
    // Number 0 has to be refused as well, since the index below is number - 1.
    if (out == nullptr || number == 0 || number > count)
        return kBadArgument;
    *out = table[number - 1];
    return kNone;
}

}  // namespace

CDImageFile::CDImageFile(bool raw) : raw_(raw) {}

// Destroying an image that is still being written does not store it: only Finish commits the file.
CDImageFile::~CDImageFile() = default;

// Each call starts from a clean state. An image still being written is dropped without a commit,
// so call Close first to keep it.
int CDImageFile::Open(const char* path, bool forWriting) {
    if (path == nullptr)
        return kBadArgument;
    file_.Reset();
    replacing_.reset();
    header_ = ::QRZHeader{};
    path_.clear();
    destination_.clear();
    writeError_ = 0;
    writing_ = false;
    currentBlockSize_ = 0;
    return forWriting ? OpenForWriting(path) : OpenForReading(path);
}

int CDImageFile::OpenForWriting(const char* path) {
    // Only a file (or a link, replaced itself) is replaced: a device or pipe never is.
    struct stat st {};
    // lstat looks at a link itself and not at its target. A path that does not exist passes, as
    // there is nothing to protect.
    if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        engine::DiagLine("image file: %s is no regular file; it is not replaced", path);
        return kImageCannotOpen;
    }
    destination_ = path;
    // The room is the largest size Append lets this file reach, not the number of bytes left to
    // write.
    room_ = platform::RoomForFile(destination_);
    auto replacing = std::make_unique<platform::ReplacingFile>(path);
    if (!replacing->Create()) {
        WriteFailed();
        return kImageCannotOpen;
    }
    // The descriptor moves to file_, so Finish closes it, while replacing_ stays behind for the
    // commit.
    file_ = platform::UniqueFd(replacing->ReleaseFd());
    replacing_ = std::move(replacing);
    writing_ = true;
    header_.magic = kQRZMagic;
    header_.createdTime = static_cast<uint32_t>(engine::CurrentDateSource().Now());
    std::vector<uint8_t> bytes(kQRZHeaderBytes);
    EncodeQRZHeader(header_, bytes.data());
    // This first header mainly reserves the space, so that track data begins behind it. Finish
    // overwrites it once the sessions and tracks are known.
    if (!Append(bytes.data(), bytes.size())) {
        Finish(false);
        return kImageIoFailed;
    }
    writeBehind_.Follow(file_.Get(), kQRZHeaderBytes);
    return kNone;
}

// Keeps the first error only, so a later failure cannot hide the cause. It must be called before
// anything else changes errno; an errno of 0 is recorded as EIO. It returns false so that callers
// can pass the result straight on.
bool CDImageFile::WriteFailed() {
    if (writeError_ == 0) {
        writeError_ = errno != 0 ? errno : EIO;
        engine::DiagLine("image file: writing %s failed: %s", destination_.c_str(),
                         std::strerror(writeError_));
    }
    return false;
}

// Appends at the file position and applies the size limit. With a room of 1000000 and a file of
// 999000 bytes, a run of 4096 is cut to 1000; those bytes are written and the call then fails with
// ENOSPC.
bool CDImageFile::Append(const void* bytes, uint64_t length) {
    uint64_t allowed = length;
    if (room_ != platform::kUnlimitedRoom) {
        uint64_t size = 0;
        if (!FileSize(&size))
            return WriteFailed();
        allowed = size >= room_ ? 0 : std::min(length, room_ - size);
    }
    // A write that returns 0 sets no errno. Clearing it first keeps WriteFailed from reporting the
    // error of some earlier call.
    errno = 0;
    if (!WriteAll(file_.Get(), bytes, allowed, kAtPosition) || !writeBehind_.Wrote(allowed))
        return WriteFailed();
    if (allowed < length) {
        errno = ENOSPC;  // as a full disk answers the write that meets its end
        return WriteFailed();
    }
    return true;
}

int CDImageFile::OpenForReading(const char* path) {
    // A regular file only: a pipe or device would hang or never end.
    platform::OutsideFile file = platform::OpenOutsideFile(path);
    if (!file.IsOpen()) {
        engine::DiagLine("image file: %s: %s", path, platform::OutsideFileErrorText(file.error));
        return kImageCannotOpen;
    }
    platform::UniqueFd fd = std::move(file.fd);
    std::vector<uint8_t> bytes(kQRZHeaderBytes);
    if (!ReadAll(fd.Get(), bytes.data(), bytes.size(), 0)) {
        engine::DiagLine("image file: %s is shorter than an image's header", path);
        return kImageCannotOpen;
    }
    if (const int result = DecodeQRZHeader(bytes.data(), &header_); result != kNone) {
        engine::DiagLine("image file: %s has no header of this program's images", path);
        // The header was decoded straight into the member, so it is cleared on refusal; otherwise
        // CDImageInfo could report counts from a rejected file.
        header_ = ::QRZHeader{};
        return result;
    }
    // Every reader relies on the tracks the header describes: a damaged one is no image.
    std::string fault = QRZGeometryFault(header_, file.size);
    // Each check runs only if the one before found nothing, so the message names the first fault.
    if (fault.empty())
        fault = QRZCatalogueFault(header_);  // a copy would go without it
    if (fault.empty())
        fault = CDTextFault(fd.Get(), header_, file.size);  // a copy would write it as CD-Text
    if (!fault.empty()) {
        engine::DiagLine("image file: %s is damaged: %s", path, fault.c_str());
        header_ = ::QRZHeader{};
        return kImageBadMagic;
    }
    // The file and path are taken over only after all checks have passed. After a failed open
    // file_ stays closed, and the read methods answer with nothing.
    file_ = std::move(fd);
    path_ = path;
    return kNone;
}

// After reading, this just releases the file; the header stays in memory, so session and track
// details can still be asked for. After writing, the result tells whether the image was stored.
int CDImageFile::Close() {
    return Finish(true);
}

// Ends writing without a commit, so a file already at the destination keeps its place.
void CDImageFile::Abandon() {
    Finish(false);
}

// Shared end of Close and Abandon. It may be called again: with the file already closed, a Close
// after a failed write still reports the failure and does not turn it into success.
int CDImageFile::Finish(bool keep) {
    if (!file_.IsOpen())
        return writing_ && keep && writeError_ != 0 ? kImageIoFailed : kNone;
    writeBehind_.Stop();
    // Only a whole image is finished and stored: a cut one would read as complete.
    const bool stores = writing_ && keep && writeError_ == 0;
    errno = 0;
    // The header goes in before fsync, so the sync covers it along with the data. A raw image
    // skips the header but is synced all the same.
    bool ok = !stores || ((raw_ || StoreHeader(file_.Get(), header_)) && ::fsync(file_.Get()) == 0);
    // close stands on the left so that it runs even when an earlier step failed. Release gives up
    // ownership first, which prevents a second close of the same descriptor.
    ok = ::close(file_.Release()) == 0 && ok;
    path_.clear();
    // The finished image takes the destination's name at once: never a half-written file.
    if (stores && ok)
        ok = replacing_->Commit();
    // Records a failed header, sync, close or commit as a write error, which the test below turns
    // into the return value.
    if (stores && !ok)
        WriteFailed();
    replacing_.reset();  // a file not committed goes with it
    if (writing_ && keep && writeError_ != 0) {
        engine::DiagLine("image file: %s was not completed; it is not stored",
                         destination_.c_str());
        return kImageIoFailed;
    }
    return kNone;
}

// Both conditions are needed: writing_ stays set after Close until the next Open, so the open file
// is what tells a running image from a finished one.
bool CDImageFile::Writable() const {
    return writing_ && file_.IsOpen();
}

bool CDImageFile::FileSize(uint64_t* size) const {
    struct stat st {};
    if (::fstat(file_.Get(), &st) != 0)
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// Fills the slot behind the counted sessions; CloseSession counts it. A second call before that
// overwrites the slot. Call this before the session's first NewTrack, since the first track number
// is taken from the current count.
int CDImageFile::NewSession(const QRZSESSION* session) {
    if (!Writable())
        return kImageWrongMode;
    if (session == nullptr)
        return kBadArgument;
    if (header_.sessionCount >= kQRZMaxEntries) {
        engine::DiagLine("image file: an image holds at most %u sessions", kQRZMaxEntries);
        return kBadArgument;
    }
    QRZSESSION& entry = header_.sessions[header_.sessionCount];
    entry = QRZSESSION{};
    // Track numbers start at 1: after three tracks the new session begins with track 4. The value
    // is thus not 0, which is how CloseSession recognises a started session.
    entry.firstTrack = static_cast<uint16_t>(header_.trackCount + 1);
    entry.discAtOnce = session->discAtOnce;
    entry.reserved8 = session->reserved8;
    entry.sessionFormat = session->sessionFormat;
    entry.finalize = session->finalize;
    entry.startAddress = session->startAddress;
    return kNone;
}

int CDImageFile::CloseSession() {
    if (!Writable())
        return kImageWrongMode;
    // No session was started: closing one would count a session of made-up tracks.
    if (header_.sessionCount >= kQRZMaxEntries ||
        header_.sessions[header_.sessionCount].firstTrack == 0)
        return kBadArgument;
    QRZSESSION& entry = header_.sessions[header_.sessionCount];
    // With firstTrack 4 and six tracks in the image this gives 6 - 4 + 1 = 3; a session without
    // tracks gets 0.
    entry.trackCount = static_cast<uint16_t>(header_.trackCount - entry.firstTrack + 1);
    ++header_.sessionCount;
    return kNone;
}

// Starts a track at the current end of the file. All data of a track must be written before the
// next track or the CD-Text, because a track is stored as one offset and one size.
int CDImageFile::NewTrack(const QRZTRACK* track) {
    if (!Writable())
        return kImageWrongMode;
    if (raw_ && header_.trackCount > 0)
        return kImageSecondRawTrack;
    if (track == nullptr || !UsableBlockSize(track->blockSize))
        return kBadArgument;
    if (header_.trackCount >= kQRZMaxEntries) {
        engine::DiagLine("image file: an image holds at most %u tracks", kQRZMaxEntries);
        return kBadArgument;
    }
    uint64_t size = 0;
    if (!FileSize(&size)) {
        WriteFailed();
        return kImageIoFailed;
    }
    // A raw image must not begin with the provisional header, so the file is emptied. ftruncate
    // leaves the file position where it was; without the seek the first write would leave a gap of
    // zeros.
    if (raw_ && (::ftruncate(file_.Get(), 0) != 0 || ::lseek(file_.Get(), 0, SEEK_SET) != 0)) {
        WriteFailed();
        return kImageIoFailed;
    }
    if (raw_)
        writeBehind_.Follow(file_.Get(), 0);
    QRZTRACK& entry = header_.tracks[header_.trackCount];
    entry = *track;
    // Numbering follows the order of the calls and overrides whatever number the caller passed.
    entry.trackNumber = static_cast<uint16_t>(header_.trackCount + 1);
    // Readers prefer the 32-bit fields whenever they are not 0, so values copied from the caller
    // would hide the 64-bit ones.
    entry.dataOffset32 = 0;
    entry.dataSize32 = 0;
    entry.dataSize = 0;
    entry.dataOffset = size;
    ++header_.trackCount;
    return kNone;
}

// Appends whole blocks to the track started last. The block size was checked by NewTrack and is
// therefore a valid divisor here.
int CDImageFile::WriteData(const void* blocks, unsigned long blockCount) {
    if (!Writable())
        return kImageWrongMode;
    if (blocks == nullptr || blockCount == 0 || header_.trackCount == 0)
        return kBadArgument;
    QRZTRACK& track = header_.tracks[header_.trackCount - 1];
    if (blockCount > ULONG_MAX / track.blockSize)
        return kBadArgument;
    const uint64_t length = uint64_t{blockCount} * track.blockSize;
    if (!Append(blocks, length))
        return kImageIoFailed;
    // Counted only after a complete append. A partly written run is not added, and the recorded
    // error already keeps the image from being stored.
    track.dataSize += length;
    return kNone;
}

// Applies to the track started last, so it must be called before the next NewTrack.
int CDImageFile::SetTrackIndexes(const std::vector<uint32_t>& starts) {
    if (!Writable())
        return kImageWrongMode;
    if (header_.trackCount == 0)
        return kBadArgument;
    SetQRZLaterIndexes(header_.tracks[header_.trackCount - 1], starts);
    return kNone;
}

int CDImageFile::SetCatalogueNumber(std::string_view mcn) {
    if (!Writable())
        return kImageWrongMode;
    // Exactly one byte less than the field is accepted, so the last byte remains a terminating
    // zero.
    if (mcn.size() != kQRZCatalogueBytes - 1)
        return kBadArgument;
    std::fill(std::begin(header_.catalogueNumber), std::end(header_.catalogueNumber), 0);
    std::memcpy(header_.catalogueNumber, mcn.data(), mcn.size());
    return kNone;
}

// There is nothing left to store: NewTrack set the offset and WriteData keeps the size up to date.
int CDImageFile::CloseTrack() {
    return Writable() ? kNone : kImageWrongMode;
}

// Appends the CD-Text at the end of the file and notes its place in the header. A second call
// points the header at the new block; the earlier bytes stay in the file unused.
int CDImageFile::WriteCDTextRawData(const void* data, unsigned long size) {
    if (!Writable())
        return kImageWrongMode;
    if (data == nullptr || size == 0 || size > UINT32_MAX)
        return kBadArgument;
    uint64_t offset = 0;
    if (!FileSize(&offset))
        return kImageIoFailed;
    // The header keeps 32 bits of offset: a cut one would point at other bytes.
    if (offset > UINT32_MAX) {
        engine::DiagLine("image file: CD-Text cannot be stored beyond 4 GiB into the image");
        return kImageIoFailed;
    }
    if (!Append(data, size))
        return kImageIoFailed;
    // Set only after the append succeeded, so the header never refers to CD-Text that was cut
    // short.
    header_.cdTextOffset = static_cast<uint32_t>(offset);
    header_.cdTextSize = static_cast<uint32_t>(size);
    return kNone;
}

// While writing, the two counts differ in kind: a track counts as soon as it is started, a session
// only once it is closed.
int CDImageFile::CDImageInfo(uint16_t* sessionCount, uint16_t* trackCount) {
    if (sessionCount)
        *sessionCount = header_.sessionCount;
    if (trackCount)
        *trackCount = header_.trackCount;
    return kNone;
}

// Numbers run from 1. Refused for an image opened for writing, even after its Close, until the
// next Open.
int CDImageFile::GetSessionInfo(uint16_t session, QRZSESSION* out) {
    if (writing_)
        return kImageWrongMode;
    return CopyEntry(session, header_.sessionCount, header_.sessions, out);
}

int CDImageFile::GetTrackInfo(uint16_t track, QRZTRACK* out) {
    if (writing_)
        return kImageWrongMode;
    return CopyEntry(track, header_.trackCount, header_.tracks, out);
}

// Gives the caller a malloc copy to free. An image without CD-Text is no error: the result is
// kNone with a null pointer and size 0.
int CDImageFile::GetCDTextRawData(void** data, unsigned long* size) {
    if (data == nullptr || size == nullptr)
        return kBadArgument;
    *data = nullptr;
    *size = 0;
    if (header_.cdTextOffset == 0 || header_.cdTextSize == 0)
        return kNone;
    if (!file_.IsOpen())
        return kImageWrongMode;
    uint64_t fileSize = 0;
    // The size is asked again because the file may have changed since Open. The sum is taken in 64
    // bits, as two 32-bit values could wrap.
    if (!FileSize(&fileSize) || uint64_t{header_.cdTextOffset} + header_.cdTextSize > fileSize) {
        engine::DiagLine("image file: its CD-Text lies beyond the end of the file");
        return kImageIoFailed;
    }
    void* copy = std::malloc(header_.cdTextSize);
    if (copy == nullptr)
        return kNone;
    if (!ReadAll(file_.Get(), copy, header_.cdTextSize, header_.cdTextOffset)) {
        std::free(copy);
        return kImageIoFailed;
    }
    *data = copy;
    *size = header_.cdTextSize;
    return kNone;
}

// Moves the file position to the track's first block and returns its block count, or 0 on failure.
// ReadData then continues from there.
uint32_t CDImageFile::OpenTrack(uint16_t track, unsigned long* blockSize) {
    if (track == 0 || track > header_.trackCount || !file_.IsOpen())
        return 0;
    const QRZTRACK& entry = header_.tracks[track - 1];
    if (!UsableBlockSize(entry.blockSize)) {
        engine::DiagLine("image file: track %u has blocks of %u bytes", track, entry.blockSize);
        return 0;
    }
    // A nonzero 32-bit field takes precedence over its 64-bit counterpart; ReadTrackData follows
    // the same rule, and the two must agree.
    const uint64_t offset = entry.dataOffset32 ? entry.dataOffset32 : entry.dataOffset;
    const uint64_t bytes = entry.dataSize32 ? entry.dataSize32 : entry.dataSize;
    // A partial block at the end is dropped: 10000 bytes in blocks of 2048 count as 4.
    const uint64_t blocks = bytes / entry.blockSize;
    uint64_t fileSize = 0;
    // The offset is compared first so that the subtraction cannot wrap. In a file of 1000000
    // bytes, a 2048-byte block at offset 999000 is refused because only 1000 bytes remain.
    if (!FileSize(&fileSize) || offset > fileSize || blocks * entry.blockSize > fileSize - offset ||
        blocks > UINT32_MAX) {
        engine::DiagLine("image file: the data of track %u lies beyond the end of the file", track);
        return 0;
    }
    if (::lseek(file_.Get(), static_cast<off_t>(offset), SEEK_SET) < 0)
        return 0;
    // Set only once the seek has succeeded, so the block size and the file position belong to the
    // same track.
    currentBlockSize_ = static_cast<uint16_t>(entry.blockSize);
    if (blockSize)
        *blockSize = entry.blockSize;
    return static_cast<uint32_t>(blocks);
}

// Reads at a given block with pread, so it needs no OpenTrack and does not disturb a sequence of
// ReadData calls. The result is blockCount or 0, never a part.
unsigned long CDImageFile::ReadTrackData(uint16_t track, uint32_t first, void* buffer,
                                         unsigned long blockCount) {
    if (buffer == nullptr || blockCount == 0 || track == 0 || track > header_.trackCount ||
        !file_.IsOpen())
        return 0;
    const QRZTRACK& entry = header_.tracks[track - 1];
    if (!UsableBlockSize(entry.blockSize))
        return 0;
    const uint64_t offset = entry.dataOffset32 ? entry.dataOffset32 : entry.dataOffset;
    const uint64_t blocks =
        (entry.dataSize32 ? entry.dataSize32 : entry.dataSize) / entry.blockSize;
    // A range that crosses the track's end is refused as a whole: in a track of 100 blocks, 3
    // blocks from block 98 give 0.
    if (uint64_t{first} + blockCount > blocks)
        return 0;
    const uint64_t at = offset + uint64_t{first} * entry.blockSize;
    return ReadAll(file_.Get(), buffer, uint64_t{blockCount} * entry.blockSize,
                   static_cast<int64_t>(at))
               ? blockCount
               : 0;
}

// Continues at the file position and needs a successful OpenTrack first, as the block size is 0
// until then. The track's end is not tested here, so the caller must count against the number
// OpenTrack returned. After a failed read the position may have moved; call OpenTrack again before
// going on.
unsigned long CDImageFile::ReadData(void* buffer, unsigned long blockCount) {
    if (buffer == nullptr || blockCount == 0 || currentBlockSize_ == 0 || !file_.IsOpen() ||
        blockCount > ULONG_MAX / currentBlockSize_)
        return 0;
    return ReadAll(file_.Get(), buffer, blockCount * currentBlockSize_, kAtPosition) ? blockCount
                                                                                     : 0;
}
