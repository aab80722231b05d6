/*
 * Fills a file on disk from a CD track path in one of two ways: reading audio blocks from the
 * drive into an AIFF file, or copying bytes. CopyCDTrackToFile chooses by whether the path yields
 * a cdda track number. Both ways write through a ReplacingFile and reach Commit last, after the
 * data is synced, so each earlier return leaves the destination uncommitted. The extraction writes
 * its header twice: first to reserve the room, then with the lengths once the samples are down.
 */
#include "GUI/AudioWorkers/CDTrackFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/ReplacingFile.h"
#include "Base/UniqueFd.h"
#include "Engine/Audio/AudioFileHeaders.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"

namespace gui {

namespace {

// One CD audio block: 588 stereo frames of 4 bytes, which is 1/75 second at 44,100 Hz.
constexpr uint16_t kAudioBlockBytes = 2352;
constexpr uint32_t kBlocksPerRead = 32;
constexpr size_t kCopyPieceBytes = 1 << 20;

bool WriteAll(int fd, const uint8_t* data, size_t bytes) {
    size_t put = 0;
    while (put < bytes) {
        // write may take fewer bytes than asked, so the loop goes on from `put`. An interrupted
        // call is repeated; a result of 0 counts as failure, as the loop might otherwise never
        // end.
        const ssize_t n = ::write(fd, data + put, bytes - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAt(int fd, const uint8_t* data, size_t bytes, off_t at) {
    // Moves the descriptor's own position, so a later plain write would go on from there; the
    // header is therefore rewritten after the last sample.
    return ::lseek(fd, at, SEEK_SET) == at && WriteAll(fd, data, bytes);
}

// Ends the extraction on every way out. unique_ptr does not call it for a null handle, so a failed
// start is not ended.
struct ExtractionCloser {
    void operator()(GDT_Extraction* handle) const { GDT_ExtractTrack_End(handle, true); }
};
using Extraction = std::unique_ptr<GDT_Extraction, ExtractionCloser>;

// CD-DA samples come little-endian; AIFF holds them big-endian.
void SwapSampleBytes(uint8_t* data, size_t bytes) {
    // Swaps in place, 34 12 becoming 12 34; a single odd byte at the end would be left alone.
    for (size_t i = 0; i + 1 < bytes; i += 2)
        std::swap(data[i], data[i + 1]);
}

// Streams every block of the track after the header's room; the number of sample bytes, or
// -1 when a read or write failed or the track came short.
int64_t WriteTrackSamples(GDT_Extraction* handle, uint32_t blocks, int fd) {
    // 32 blocks of 2352 bytes, 75,264 in all.
    std::vector<uint8_t> buffer(size_t{kBlocksPerRead} * kAudioBlockBytes);
    uint64_t written = 0;
    for (;;) {
        uint32_t delivered = 0;
        const int16_t code =
            GDT_ExtractTrack_Continue(handle, kBlocksPerRead, buffer.data(),
                                      static_cast<uint32_t>(buffer.size()), &delivered);
        if (code != 0) {
            engine::DiagLine("CD track copy: reading the track failed (%d)", code);
            return -1;
        }
        // No blocks without an error is the end of the track; whether it came whole is checked
        // after the loop.
        if (delivered == 0)
            break;
        // More blocks than asked for would take the swap and the write past the end of the buffer.
        if (delivered > kBlocksPerRead)
            return -1;
        const size_t bytes = size_t{delivered} * kAudioBlockBytes;
        SwapSampleBytes(buffer.data(), bytes);
        if (!WriteAll(fd, buffer.data(), bytes))
            return -1;
        written += bytes;
    }
    // A track announced with 1,000 blocks must have given exactly 2,352,000 bytes.
    if (written != uint64_t{blocks} * kAudioBlockBytes)
        return -1;
    // Silence in place of unreadable blocks must not pass for the track.
    if (const uint32_t unreadable = GDT_ExtractTrack_UnreadableBlocks(handle); unreadable != 0) {
        engine::DiagLine("CD track copy: %u blocks could not be read", unreadable);
        return -1;
    }
    return static_cast<int64_t>(written);
}

}  // namespace

bool ExtractCDTrackToAiff(deviceRef drive, uint16_t track, const std::string& destination) {
    uint16_t blockSize = 0;
    uint32_t blocks = 0;
    const Extraction handle(GDT_ExtractTrack_Start(drive, track, &blockSize, &blocks));
    // Another block size means the track is not plain audio, and the byte counts below would not
    // hold.
    if (handle == nullptr || blockSize != kAudioBlockBytes || blocks == 0)
        return false;
    // The file's length must fit the header's 32-bit fields.
    if (uint64_t{blocks} * kAudioBlockBytes > UINT32_MAX - AiffHeader::kBytes)
        return false;
    platform::ReplacingFile file(destination);
    if (!file.Create())
        return false;
    // A zeroed header holds the place, so that the samples start right behind it.
    AiffHeader header{};
    if (!WriteAll(file.Fd(), header.bytes, AiffHeader::kBytes))
        return false;
    const int64_t samples = WriteTrackSamples(handle.get(), blocks, file.Fd());
    if (samples < 0)
        return false;
    // The cast loses nothing: `samples` equals the block count times 2352, which was checked
    // against the 32-bit limit above.
    FillAiffHeader(&header, static_cast<uint32_t>(AiffHeader::kBytes + samples));
    // The sync comes before Commit, so the final name is not given to data that has yet to reach
    // the disk.
    return WriteAllAt(file.Fd(), header.bytes, AiffHeader::kBytes, 0) &&
           ::fdatasync(file.Fd()) == 0 && file.Commit();
}

bool CopyFileContents(const std::string& source, const std::string& destination) {
    const platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.IsOpen())
        return false;
    platform::ReplacingFile file(destination);
    if (!file.Create())
        return false;
    std::vector<uint8_t> buffer(kCopyPieceBytes);
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        // An empty source ends here at once and gives an empty destination, which counts as
        // success.
        if (n == 0)
            break;
        if (!WriteAll(file.Fd(), buffer.data(), static_cast<size_t>(n)))
            return false;
    }
    return ::fdatasync(file.Fd()) == 0 && file.Commit();
}

bool CopyCDTrackToFile(const std::string& source, const std::string& destination) {
    const uint16_t track = GDT_CddaTrackOfPath(source.c_str());
    if (track == 0)
        return CopyFileContents(source, destination);
    deviceRef drive = 0;
    // The path names a track but no drive was found for it, so there is nothing to read from.
    if (GDT_IsPathFromCDROM(source.c_str(), &drive) == 0)
        return false;
    return ExtractCDTrackToAiff(drive, track, destination);
}

}  // namespace gui
