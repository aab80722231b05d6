/*
 * Answers the Linux CD-ROM and block-device ioctls for an emulated drive by turning them into SCSI
 * commands, the way the kernel's driver would. CdromIoctl checks the argument pointer and picks a
 * handler; most handlers copy the caller's record in, issue commands through Send and Execute, and
 * copy the decoded answer back. No state is kept here between calls: whatever changes lives behind
 * the Descriptor. Failures leave through Fail with an errno value, so a caller sees an ioctl error
 * and, except for CDROM_SEND_PACKET, no sense data.
 */
#include "tests/tools/interposer/CdromIoctls.h"

#include <linux/cdrom.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/tools/interposer/BlockReads.h"

namespace interposer {
namespace {

using platform::drive::CommandRequest;
using platform::drive::CommandResult;
using platform::drive::Direction;
using platform::drive::ResultKind;

constexpr int kCapabilities = CDC_CLOSE_TRAY | CDC_OPEN_TRAY | CDC_LOCK | CDC_SELECT_SPEED |
                              CDC_MULTI_SESSION | CDC_MCN | CDC_MEDIA_CHANGED | CDC_PLAY_AUDIO |
                              CDC_RESET | CDC_DRIVE_STATUS | CDC_GENERIC_PACKET | CDC_CD_R |
                              CDC_CD_RW | CDC_DVD | CDC_DVD_R | CDC_MRW | CDC_MRW_W | CDC_RAM;
// Send's stack block has this size, so no command passed to it may be longer.
constexpr uint8_t kMaxCdbLength = 16;
constexpr uint8_t kLeadOut = 0xAA;
// The bit of a track's control nibble that marks data; clear means audio.
constexpr uint8_t kDataTrack = 0x04;
constexpr uint32_t kAudioFrameBytes = 2352;
// 27 frames are 63,504 bytes; a 28th would make 65,856 and pass 64 KB.
constexpr int kFramesPerRead = 27;  // about 64 KB, a drive's usual largest transfer

// Issues one command that reads from the drive or moves no data; a nonzero byte count is what
// selects reading, so data must then point to at least that many bytes. Commands that write go
// through SendPacket, which builds its own request.
CommandResult Send(Descriptor& descriptor, std::initializer_list<uint8_t> cdb,
                   uint8_t* data = nullptr, uint32_t bytes = 0) {
    // The request only points at this block, so it has to outlive the Execute call below.
    uint8_t block[kMaxCdbLength] = {};
    std::copy(cdb.begin(), cdb.end(), block);
    CommandRequest request;
    request.cdb = block;
    request.cdbLength = static_cast<uint8_t>(cdb.size());
    request.direction = bytes ? Direction::FromDevice : Direction::None;
    request.buffer = data;
    request.byteCount = bytes;
    return Execute(descriptor, request);
}

int Succeeded(const CommandResult& result) {
    return result.kind == ResultKind::Good ? 0 : Fail(EIO);
}

// What the driver reports from TEST UNIT READY.
int DriveStatus(Descriptor& descriptor) {
    // Sense 02/3A/02 becomes CDS_TRAY_OPEN, 02/3A with another qualifier CDS_NO_DISC, and 02 with
    // any other code, such as 04/01 while a disc spins up, CDS_DRIVE_NOT_READY.
    constexpr uint8_t kNotReady = 0x02;
    constexpr uint8_t kNoMedium = 0x3A;
    const CommandResult r = Send(descriptor, {0x00, 0, 0, 0, 0, 0});
    if (r.kind != ResultKind::CheckCondition || r.senseKey != kNotReady)
        return CDS_DISC_OK;  // ready, or a unit attention: a medium is there
    if (r.asc != kNoMedium)
        return CDS_DRIVE_NOT_READY;
    return r.ascq == 0x02 ? CDS_TRAY_OPEN : CDS_NO_DISC;
}

// READ TOC format 0 from `track`: the whole answer, empty when the drive refuses.
std::vector<uint8_t> ReadToc(Descriptor& descriptor, uint8_t track, bool msf) {
    // Room for the 4-byte header and 100 descriptors of 8 bytes: 99 tracks, the most a CD holds,
    // and the lead-out.
    std::vector<uint8_t> toc(4 + 100 * 8);
    const auto length = static_cast<uint16_t>(toc.size());
    const CommandResult r =
        Send(descriptor,
             {0x43, static_cast<uint8_t>(msf ? 0x02 : 0), 0, 0, 0, 0, track,
              static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length), 0},
             toc.data(), length);
    if (r.kind != ResultKind::Good || r.transferred < 4)
        return {};
    // The length field does not count its own two bytes. Two tracks and the lead-out give 2 + 3 *
    // 8 = 26 there, so 28 bytes are kept; a short transfer cuts it further, so callers never walk
    // over unfilled descriptors.
    toc.resize(std::min<size_t>(r.transferred, 2u + byteorder::LoadBE<uint16_t>(toc.data())));
    return toc;
}

// Decodes a 4-byte address field. The format must match the MSF bit the command was sent with,
// because the bytes themselves do not tell; in MSF form the first byte is reserved.
void FillAddress(cdrom_addr& address, const uint8_t* field, uint8_t format) {
    if (format == CDROM_MSF) {
        address.msf.minute = field[1];
        address.msf.second = field[2];
        address.msf.frame = field[3];
    } else {
        address.lba = static_cast<int>(byteorder::LoadBE<uint32_t>(field));
    }
}

int TocHeader(Descriptor& descriptor, void* argument) {
    const auto toc = ReadToc(descriptor, 0, false);
    if (toc.empty())
        return Fail(EIO);
    // Bytes 2 and 3 of the answer are the first and last track numbers.
    cdrom_tochdr header{toc[2], toc[3]};
    std::memcpy(argument, &header, sizeof header);
    return 0;
}

// The record is both input and output: it names the track and address format, and is written back
// only once the track is found.
int TocEntry(Descriptor& descriptor, void* argument) {
    cdrom_tocentry entry;
    std::memcpy(&entry, argument, sizeof entry);
    if (entry.cdte_format != CDROM_MSF && entry.cdte_format != CDROM_LBA)
        return Fail(EINVAL);
    // The drive lists the tracks from the asked one up to the lead-out, so the loop still has to
    // match the number exactly. Asking for 0xAA finds the lead-out the same way.
    const auto toc = ReadToc(descriptor, entry.cdte_track, entry.cdte_format == CDROM_MSF);
    for (size_t at = 4; at + 8 <= toc.size(); at += 8) {
        if (toc[at + 2] != entry.cdte_track)
            continue;
        // A byte of 0x14 splits into ADR 1 and control 4, a data track.
        entry.cdte_adr = toc[at + 1] >> 4;
        entry.cdte_ctrl = toc[at + 1] & 0x0F;
        FillAddress(entry.cdte_addr, &toc[at + 4], entry.cdte_format);
        entry.cdte_datamode = (entry.cdte_ctrl & kDataTrack) ? 1 : 0;
        std::memcpy(argument, &entry, sizeof entry);
        return 0;
    }
    return Fail(EIO);
}

// The first track of the last session (READ TOC format 1), as the driver gives it.
int MultiSession(Descriptor& descriptor, void* argument) {
    cdrom_multisession ms;
    std::memcpy(&ms, argument, sizeof ms);
    if (ms.addr_format != CDROM_MSF && ms.addr_format != CDROM_LBA)
        return Fail(EINVAL);
    uint8_t answer[12] = {};
    const CommandResult r =
        Send(descriptor, {0x43, 0, 1, 0, 0, 0, 0, 0, sizeof answer, 0}, answer, sizeof answer);
    // A refused command is no error here: it leaves address 0, which reads as a disc with a single
    // session. The address sits at byte 8, after the 4-byte header and 4 bytes of descriptor.
    const uint32_t lba = r.kind == ResultKind::Good ? byteorder::LoadBE<uint32_t>(answer + 8) : 0;
    // The flag tells the caller that the address is usable, which here means a last session not
    // starting at 0.
    ms.xa_flag = lba != 0;
    if (ms.addr_format == CDROM_LBA) {
        ms.addr.lba = static_cast<int>(lba);
    } else {
        // MSF addresses count from 150 frames before LBA 0. For LBA 11702 this gives 11852 frames,
        // or 02:38:02.
        const uint32_t frames = lba + 150;
        ms.addr.msf.minute = static_cast<uint8_t>(frames / (60 * 75));
        ms.addr.msf.second = static_cast<uint8_t>(frames / 75 % 60);
        ms.addr.msf.frame = static_cast<uint8_t>(frames % 75);
    }
    std::memcpy(argument, &ms, sizeof ms);
    return 0;
}

// The current position (READ SUB-CHANNEL, Q data, CD-ROM current position).
int SubChannel(Descriptor& descriptor, void* argument) {
    cdrom_subchnl sub;
    std::memcpy(&sub, argument, sizeof sub);
    if (sub.cdsc_format != CDROM_MSF && sub.cdsc_format != CDROM_LBA)
        return Fail(EINVAL);
    uint8_t answer[16] = {};
    // The drive is asked for the caller's own address form, so FillAddress only copies fields and
    // nothing is converted here.
    const bool msf = sub.cdsc_format == CDROM_MSF;
    const CommandResult r = Send(
        descriptor, {0x42, static_cast<uint8_t>(msf ? 0x02 : 0), 0x40, 0x01, 0, 0, 0, 0, 16, 0},
        answer, sizeof answer);
    if (r.kind != ResultKind::Good)
        return Fail(EIO);
    // Byte 1 of the 4-byte header holds the audio status; the position data follows from byte 4,
    // with the absolute address at 8 and the track-relative one at 12.
    sub.cdsc_audiostatus = answer[1];
    sub.cdsc_adr = answer[5] >> 4;
    sub.cdsc_ctrl = answer[5] & 0x0F;
    sub.cdsc_trk = answer[6];
    sub.cdsc_ind = answer[7];
    FillAddress(sub.cdsc_absaddr, answer + 8, sub.cdsc_format);
    FillAddress(sub.cdsc_reladdr, answer + 12, sub.cdsc_format);
    std::memcpy(argument, &sub, sizeof sub);
    return 0;
}

// The block length the kernel derives from the operation code's group.
uint8_t CdbLength(uint8_t opcode) {
    // The top three bits of the opcode are the group: 0x1B is group 0 with 6 bytes, 0x43 group 2
    // with 10, 0xBE group 5 with 12.
    constexpr uint8_t kByGroup[8] = {6, 10, 10, 12, 16, 12, 10, 10};
    return kByGroup[opcode >> 5];
}

// CDROM_SEND_PACKET: one command of the driver's generic packet interface.
int SendPacket(Descriptor& descriptor, void* argument) {
    cdrom_generic_command cgc;
    std::memcpy(&cgc, argument, sizeof cgc);
    CommandRequest request;
    request.cdb = cgc.cmd;
    request.cdbLength = CdbLength(cgc.cmd[0]);
    request.direction = cgc.data_direction == CGC_DATA_WRITE  ? Direction::ToDevice
                        : cgc.data_direction == CGC_DATA_READ ? Direction::FromDevice
                                                              : Direction::None;
    // A missing buffer or zero length turns the command into one without data, whatever direction
    // the caller gave, and the byte count below follows the direction.
    if (cgc.buflen == 0 || !cgc.buffer)
        request.direction = Direction::None;
    request.buffer = cgc.buffer;
    request.byteCount = request.direction == Direction::None ? 0 : cgc.buflen;
    request.timeoutMs = cgc.timeout > 0 ? static_cast<uint32_t>(cgc.timeout) : 0;
    const CommandResult r = Execute(descriptor, request);
    // A failure that brought no status byte is reported as 0x02, CHECK CONDITION, so stat is never
    // 0 for a failed command.
    cgc.stat = r.kind == ResultKind::Good ? 0 : (r.status ? r.status : 0x02);
    if (r.kind == ResultKind::CheckCondition && cgc.sense) {
        // Fixed-format sense is rebuilt from the three decoded values: 0x70 marks a current error,
        // and the additional length of 10 makes 18 valid bytes. The whole request_sense is copied,
        // so the caller's record must be that large.
        uint8_t sense[sizeof(request_sense)] = {};
        sense[0] = 0x70;
        sense[2] = r.senseKey & 0x0F;
        sense[7] = 10;
        sense[12] = r.asc;
        sense[13] = r.ascq;
        std::memcpy(cgc.sense, sense, sizeof sense);
    }
    // Written back on failure too, because stat is how the caller learns what went wrong beyond
    // EIO.
    std::memcpy(argument, &cgc, sizeof cgc);
    return r.kind == ResultKind::Good ? 0 : Fail(EIO);
}

int DiscStatus(Descriptor& descriptor) {
    const auto toc = ReadToc(descriptor, 0, false);
    // Without a TOC, a ready drive holds a disc that cannot be classified, such as a blank one;
    // any other drive status is reported as no disc.
    if (toc.empty())
        return DriveStatus(descriptor) == CDS_DISC_OK ? CDS_NO_INFO : CDS_NO_DISC;
    bool audio = false;
    bool data = false;
    for (size_t at = 4; at + 8 <= toc.size(); at += 8) {
        // The lead-out is no track, so its control bits must not count towards the mix.
        if (toc[at + 2] == kLeadOut)
            continue;
        ((toc[at + 1] & kDataTrack) ? data : audio) = true;
    }
    if (audio && data)
        return CDS_MIXED;
    // Data is reported as mode 1 whatever the sectors' real mode, since the TOC tells only data
    // from audio.
    return data ? CDS_DATA_1 : CDS_AUDIO;
}

// CD-DA frames by READ CD, in pieces a drive transfers at once.
int ReadAudio(Descriptor& descriptor, void* argument) {
    cdrom_read_audio ra;
    std::memcpy(&ra, argument, sizeof ra);
    if (ra.nframes <= 0 || !ra.buf || (ra.addr_format != CDROM_LBA && ra.addr_format != CDROM_MSF))
        return Fail(EINVAL);
    int lba = ra.addr.lba;
    // 00:02:00 is 150 frames and so LBA 0; earlier addresses come out negative and are refused
    // below.
    if (ra.addr_format == CDROM_MSF)
        lba = (ra.addr.msf.minute * 60 + ra.addr.msf.second) * 75 + ra.addr.msf.frame - 150;
    if (lba < 0)
        return Fail(EINVAL);
    for (int done = 0; done < ra.nframes;) {
        // 60 frames go out as 27, 27 and 6, the last piece landing 54 * 2352 bytes into the
        // buffer. If a piece fails, the call fails although earlier pieces are already in the
        // buffer.
        const int n = std::min(kFramesPerRead, ra.nframes - done);
        const auto at = static_cast<uint32_t>(lba + done);
        const CommandResult r =
            Send(descriptor,
                 {0xBE, 0x04, static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16),
                  static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), 0, 0,
                  static_cast<uint8_t>(n), 0x10, 0, 0},
                 ra.buf + static_cast<size_t>(done) * kAudioFrameBytes, n * kAudioFrameBytes);
        if (r.kind != ResultKind::Good)
            return Fail(EIO);
        done += n;
    }
    return 0;
}

// CDROMREADRAW: one whole frame of any kind by READ CD, at the MSF address the buffer holds.
int ReadRaw(Descriptor& descriptor, void* argument) {
    // The address is taken out first because the frame read below overwrites the same buffer,
    // which must hold 2352 bytes and not just the address.
    cdrom_msf msf;
    std::memcpy(&msf, argument, sizeof msf);
    const int lba = (msf.cdmsf_min0 * 60 + msf.cdmsf_sec0) * 75 + msf.cdmsf_frame0 - 150;
    if (lba < 0)
        return Fail(EINVAL);
    const auto at = static_cast<uint32_t>(lba);
    // 0xF8 asks for sync, headers, user data and error correction, and sector type 0 admits every
    // kind, so a data frame too arrives as all 2352 bytes.
    return Succeeded(
        Send(descriptor,
             {0xBE, 0, static_cast<uint8_t>(at >> 24), static_cast<uint8_t>(at >> 16),
              static_cast<uint8_t>(at >> 8), static_cast<uint8_t>(at), 0, 0, 1, 0xF8, 0, 0},
             static_cast<uint8_t*>(argument), kAudioFrameBytes));
}

// DVD_READ_STRUCT of the physical format (READ DVD STRUCTURE format 0): what the driver
// copies of layer 0 into the caller's record; a CD refuses it.
int DvdPhysical(Descriptor& descriptor, void* argument) {
    dvd_struct s;
    std::memcpy(&s, argument, sizeof s);
    if (s.type != DVD_STRUCT_PHYSICAL)
        return Fail(EINVAL);
    // The 4-byte header and 2048 bytes of descriptor make 2052, which is the 0x08, 0x04 allocation
    // length in the command.
    std::vector<uint8_t> answer(4 + 2048);
    const uint8_t layer = s.physical.layer_num;
    const CommandResult r = Send(descriptor, {0xAD, 0, 0, 0, 0, 0, layer, 0, 0x08, 0x04, 0, 0},
                                 answer.data(), static_cast<uint32_t>(answer.size()));
    if (r.kind != ResultKind::Good)
        return Fail(EIO);
    // The mask keeps the index within the record's four layers; the command itself carries the
    // number as given.
    dvd_layer& l = s.physical.layer[layer & 3];
    const uint8_t* b = answer.data() + 4;
    // A first byte of 0x25 gives book type 2 and version 5. Layer fields not set here keep what
    // the caller passed in.
    l.book_type = b[0] >> 4;
    l.book_version = b[0] & 0x0F;
    l.nlayers = (b[2] >> 5) & 3;
    l.start_sector = byteorder::LoadBE<uint32_t>(b + 4);
    l.end_sector = byteorder::LoadBE<uint32_t>(b + 8);
    std::memcpy(argument, &s, sizeof s);
    return 0;
}

// The media catalogue number (READ SUB-CHANNEL format 2), as the driver gives it: 13 digits
// and a NUL; a disc without one gives an empty number.
int CatalogueNumber(Descriptor& descriptor, void* argument) {
    uint8_t answer[24] = {};
    const CommandResult r = Send(descriptor, {0x42, 0, 0x40, 0x02, 0, 0, 0, 0, sizeof answer, 0},
                                 answer, sizeof answer);
    if (r.kind != ResultKind::Good)
        return Fail(EIO);
    cdrom_mcn mcn{};
    // The top bit of byte 8 says whether a number is present. The record starts zeroed, which
    // supplies the closing NUL and the empty number.
    if (answer[8] & 0x80)
        std::memcpy(mcn.medium_catalog_number, answer + 9, 13);
    std::memcpy(argument, &mcn, sizeof mcn);
    return 0;
}

// A size that cannot be told comes back as 0 bytes with success, not as an error.
int Size64(Descriptor& descriptor, void* argument) {
    const off_t size = NodeSize(descriptor);
    const uint64_t bytes = size < 0 ? 0 : static_cast<uint64_t>(size);
    std::memcpy(argument, &bytes, sizeof bytes);
    return 0;
}

}  // namespace

int CdromIoctl(Descriptor& descriptor, unsigned long request, void* argument) {
    // Some requests pass a plain number in place of a pointer; the door lock uses its lowest bit,
    // 1 to lock and 0 to unlock.
    const auto value = static_cast<uint8_t>(reinterpret_cast<uintptr_t>(argument) & 1);
    // Each request here has its argument dereferenced by its handler, so a new one that takes a
    // pointer belongs in this list; otherwise null would reach memcpy.
    const bool needsArgument = request == CDROMREADTOCHDR || request == CDROMREADTOCENTRY ||
                               request == CDROMMULTISESSION || request == CDROMREADAUDIO ||
                               request == CDROMSUBCHNL || request == CDROM_SEND_PACKET ||
                               request == CDROMREADRAW || request == DVD_READ_STRUCT ||
                               request == BLKGETSIZE64 || request == CDROM_GET_MCN;
    if (needsArgument && !argument)
        return Fail(EFAULT);
    switch (request) {
        case CDROM_GET_CAPABILITY:
            return kCapabilities;
        case CDROM_MEDIA_CHANGED:
            return 0;  // the change was taken when the node was opened
        case CDROM_DRIVE_STATUS:
            return DriveStatus(descriptor);
        case CDROM_DISC_STATUS:
            return DiscStatus(descriptor);
        case CDROMREADTOCHDR:
            return TocHeader(descriptor, argument);
        case CDROMREADTOCENTRY:
            return TocEntry(descriptor, argument);
        case CDROMMULTISESSION:
            return MultiSession(descriptor, argument);
        case CDROMREADAUDIO:
            return ReadAudio(descriptor, argument);
        case CDROMSUBCHNL:
            return SubChannel(descriptor, argument);
        case CDROM_GET_MCN:
            return CatalogueNumber(descriptor, argument);
        case CDROM_SEND_PACKET:
            return SendPacket(descriptor, argument);
        case CDROMREADRAW:
            return ReadRaw(descriptor, argument);
        case DVD_READ_STRUCT:
            return DvdPhysical(descriptor, argument);
        case BLKGETSIZE64:
            return Size64(descriptor, argument);
        case CDROM_SELECT_SPEED: {
            // As the driver: a multiple of 177 kB/s, 0 for the drive's fastest.
            const auto speed = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(argument));
            // Speed 4 gives 708 kB/s; from 371 on the product passes the 16-bit field and is held
            // at 0xFFFF, the value that also means fastest.
            const uint32_t kbps = speed == 0 ? 0xFFFF : std::min<uint32_t>(speed * 177, 0xFFFF);
            return Succeeded(
                Send(descriptor, {0xBB, 0, static_cast<uint8_t>(kbps >> 8),
                                  static_cast<uint8_t>(kbps), 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}));
        }
        case CDROM_LOCKDOOR:
            return Succeeded(Send(descriptor, {0x1E, 0, 0, 0, value, 0}));
        // The two low bits are load/eject and start: 0x02 opens the tray, 0x03 below closes it and
        // starts the disc.
        case CDROMEJECT:
            return Succeeded(Send(descriptor, {0x1B, 0, 0, 0, 0x02, 0}));
        case CDROMCLOSETRAY:
            return Succeeded(Send(descriptor, {0x1B, 0, 0, 0, 0x03, 0}));
        // These succeed without sending the drive anything, so programs that issue them in passing
        // carry on.
        case CDROM_SET_OPTIONS:
        case CDROM_CLEAR_OPTIONS:
        case BLKFLSBUF:
        case BLKRRPART:
            return 0;
    }
    // ENOTTY is the usual answer for a request a device does not know, and lets callers fall back
    // to another way.
    return Fail(ENOTTY);
}

}  // namespace interposer
