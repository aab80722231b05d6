// The medium of a plain reader through the cdrom driver's ioctls and reads of its block node.

#include <fcntl.h>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Base/UniqueFd.h"
#include "Platform/Drive/FullTocLayout.h"
#include "Platform/Drive/MediumNode.h"

namespace platform::drive {
namespace {

constexpr uint32_t kBlockBytes = 2048;
constexpr uint32_t kRawBytes = CD_FRAMESIZE_RAW;
// 27 frames of 2352 bytes make 63504 bytes; a 28th would pass 65536.
constexpr int kAudioFramesPerCall = 27;  // about 64 KB, a drive's usual largest transfer

// Repeats a call that a signal interrupted. Any other failure goes back to the caller with errno
// untouched.
int Ioctl(int fd, unsigned long request, void* argument) {
    int rc;
    do {
        rc = ::ioctl(fd, request, argument);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Answers each question with new calls on the one descriptor it owns and caches nothing, so a
// changed disc shows in the next answer.
class BlockNodeMedium final : public MediumNode {
  public:
    explicit BlockNodeMedium(UniqueFd fd) : fd_(std::move(fd)) {}

    MediumKind Kind() override {
        // DVD is asked first because a drive can answer the table of contents request for a DVD
        // too, which would then pass for a CD.
        if (IsDvd())
            return MediumKind::Dvd;
        cdrom_tochdr header{};
        return Ioctl(fd_.Get(), CDROMREADTOCHDR, &header) == 0 ? MediumKind::Cd : MediumKind::None;
    }

    // Gives an empty vector for a DVD or when any part of the track list cannot be read, never a
    // partial table.
    std::vector<uint8_t> FullToc() override {
        TocFacts facts;
        if (IsDvd() || !ReadTracks(&facts))
            return {};
        cdrom_multisession ms{};
        ms.addr_format = CDROM_LBA;
        // The last session's start is taken only if the driver marks it valid and it lies past 0;
        // otherwise the field keeps its default.
        if (Ioctl(fd_.Get(), CDROMMULTISESSION, &ms) == 0 && ms.xa_flag && ms.addr.lba > 0)
            facts.lastSessionLba = static_cast<uint32_t>(ms.addr.lba);
        // This request answers through its return value, not through a pointer. A failure gives
        // -1, which matches neither XA state and so yields 0x00.
        const int status = ::ioctl(fd_.Get(), CDROM_DISC_STATUS, 0);
        facts.discType = status == CDS_XA_2_1 || status == CDS_XA_2_2 ? 0x20 : 0x00;
        return FullTocFromFacts(facts);
    }

    uint64_t SizeBytes() override {
        uint64_t bytes = 0;
        // A failed call reads as size 0, so callers cannot tell it from an empty medium.
        return Ioctl(fd_.Get(), BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }

    // Succeeds only when every byte was read; after a failure `out` may be partly filled. pread
    // may return less than asked, so the loop goes on from `done`.
    bool ReadBlocks(uint32_t lba, uint32_t count, uint8_t* out) override {
        const uint64_t total = uint64_t{count} * kBlockBytes;
        uint64_t done = 0;
        while (done < total) {
            // The offset is computed in 64 bits: block 3000000 starts at byte 6144000000, which 32
            // bits cannot hold.
            const ssize_t n = ::pread(fd_.Get(), out + done, total - done,
                                      static_cast<off_t>(uint64_t{lba} * kBlockBytes + done));
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the end of the device, which counts as a failure here and would otherwise
            // loop forever.
            if (n <= 0)
                return false;
            done += static_cast<uint64_t>(n);
        }
        return true;
    }

    // Audio frames in runs; once the driver refuses them (data sectors), one raw frame at a
    // time.
    uint32_t ReadRawSectors(uint32_t lba, uint32_t count, uint8_t* out) override {
        uint32_t done = 0;
        bool audio = true;
        while (done < count) {
            // For 60 audio frames the runs are 27, 27 and 6.
            const int n = static_cast<int>(std::min<uint32_t>(count - done, kAudioFramesPerCall));
            uint8_t* at = out + size_t{done} * kRawBytes;
            if (audio && ReadAudio(lba + done, n, at)) {
                done += static_cast<uint32_t>(n);
                continue;
            }
            // `done` has not moved, so the refused run is read again from its first frame. The
            // flag stays off for the rest of this call, even if audio follows; the next call tries
            // runs again.
            audio = false;
            // Stops at the first unreadable frame, so the count returned is the number of whole
            // frames at the start of `out`.
            if (!ReadRaw(lba + done, at))
                break;
            ++done;
        }
        return done;
    }

  private:
    // A readable physical format description marks a DVD. Every failure, an empty drive included,
    // reads as "not a DVD".
    bool IsDvd() {
        dvd_struct s{};
        s.type = DVD_STRUCT_PHYSICAL;
        return Ioctl(fd_.Get(), DVD_READ_STRUCT, &s) == 0;
    }

    // On false, tracks read so far may remain in `facts`; FullToc then drops the whole object.
    bool ReadTracks(TocFacts* facts) {
        cdrom_tochdr header{};
        // The header must name a rising track range within 1 to 99, which also bounds the loop
        // below.
        if (Ioctl(fd_.Get(), CDROMREADTOCHDR, &header) != 0 || header.cdth_trk0 == 0 ||
            header.cdth_trk1 < header.cdth_trk0 || header.cdth_trk1 > 99)
            return false;
        for (int n = header.cdth_trk0; n <= header.cdth_trk1; ++n) {
            cdrom_tocentry entry{};
            entry.cdte_track = static_cast<uint8_t>(n);
            entry.cdte_format = CDROM_LBA;
            if (Ioctl(fd_.Get(), CDROMREADTOCENTRY, &entry) != 0 || entry.cdte_addr.lba < 0)
                return false;
            facts->tracks.push_back({static_cast<uint8_t>(n), entry.cdte_ctrl,
                                     static_cast<uint32_t>(entry.cdte_addr.lba)});
        }
        cdrom_tocentry leadOut{};
        // The lead-out is asked for like a track, under its own reserved number; its address marks
        // where the last track ends.
        leadOut.cdte_track = CDROM_LEADOUT;
        leadOut.cdte_format = CDROM_LBA;
        if (Ioctl(fd_.Get(), CDROMREADTOCENTRY, &leadOut) != 0 || leadOut.cdte_addr.lba < 0)
            return false;
        facts->leadOutLba = static_cast<uint32_t>(leadOut.cdte_addr.lba);
        return true;
    }

    bool ReadAudio(uint32_t lba, int frames, uint8_t* out) {
        cdrom_read_audio ra{};
        ra.addr.lba = static_cast<int>(lba);
        ra.addr_format = CDROM_LBA;
        ra.nframes = frames;
        ra.buf = out;
        return Ioctl(fd_.Get(), CDROMREADAUDIO, &ra) == 0;
    }

    bool ReadRaw(uint32_t lba, uint8_t* out) {
        // The driver takes an MSF address in the buffer and returns the frame in its place.
        const uint32_t frames = lba + CD_MSF_OFFSET;
        // Minute, second and frame are plain binary. Block 10000 plus the offset of 150 is 10150,
        // which gives 2 minutes, 15 seconds and 25 frames.
        cdrom_msf msf{};
        msf.cdmsf_min0 = static_cast<uint8_t>(frames / (CD_SECS * CD_FRAMES));
        msf.cdmsf_sec0 = static_cast<uint8_t>(frames / CD_FRAMES % CD_SECS);
        msf.cdmsf_frame0 = static_cast<uint8_t>(frames % CD_FRAMES);
        // Only the address goes in, but the driver writes back a whole raw frame, so `out` needs
        // room for 2352 bytes.
        std::memcpy(out, &msf, sizeof msf);
        return Ioctl(fd_.Get(), CDROMREADRAW, out) == 0;
    }

    UniqueFd fd_;
};

}  // namespace

// Returns null when the node cannot be opened. An open drive says nothing of a disc; Kind() has to
// be asked for that.
std::unique_ptr<MediumNode> OpenBlockNodeMedium(const std::string& devicePath) {
    // O_NONBLOCK: an empty drive or an open tray must not make the open itself fail.
    UniqueFd fd(::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return nullptr;
    return std::make_unique<BlockNodeMedium>(std::move(fd));
}

}  // namespace platform::drive
