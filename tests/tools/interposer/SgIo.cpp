/*
 * Answers ioctl requests on an emulated drive's descriptor as the Linux sg and sr drivers would.
 * HandleIoctl picks the handler by request number. For SG_IO, SendCommand copies the caller's
 * header, turns it into a CommandRequest and has Execute run it, then WriteOutcome translates the
 * result into the header's status fields before the header is copied back. Other requests are
 * answered from constants, from the node's SCSI address or from settings kept in the descriptor
 * under its mutex. What no case matches goes on to CdromIoctl on block nodes and fails with EINVAL
 * elsewhere.
 */
#include "tests/tools/interposer/SgIo.h"

#include "tests/tools/interposer/CdromIoctls.h"

#include <scsi/scsi.h>
#include <scsi/scsi_ioctl.h>
#include <scsi/sg.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace interposer {
namespace {

using platform::drive::CommandRequest;
using platform::drive::CommandResult;
using platform::drive::Direction;
using platform::drive::ResultKind;

constexpr int kSgVersion = 30536;  // 3.5.36, what current kernels report
constexpr uint8_t kMaxCdbLength = 16;
constexpr uint8_t kFixedSenseLength = 18;
constexpr uint8_t kDriverSense = 0x08;
constexpr uint8_t kDriverTimeout = 0x06;
constexpr uint16_t kHostError = 0x07;    // DID_ERROR
constexpr uint16_t kHostTimeout = 0x03;  // DID_TIME_OUT

// The type of `value` decides how many bytes are written, so it must match what the request
// defines: a plain 0 writes one int. A null argument gives EFAULT.
template <typename T>
int Answer(void* argument, const T& value) {
    if (!argument)
        return Fail(EFAULT);
    std::memcpy(argument, &value, sizeof value);
    return 0;
}

// On a null argument `value` stays untouched, so a failed SG_SET_TIMEOUT keeps the timeout stored
// before.
template <typename T>
bool Take(const void* argument, T* value) {
    if (!argument)
        return false;
    std::memcpy(value, argument, sizeof *value);
    return true;
}

// SG_DXFER_TO_FROM_DEV counts as a read, since the command brings data back into the one buffer.
// Unlisted values become None, and SendCommand then passes no bytes.
Direction DirectionOf(int sgDirection) {
    switch (sgDirection) {
        case SG_DXFER_TO_DEV:
            return Direction::ToDevice;
        case SG_DXFER_FROM_DEV:
        case SG_DXFER_TO_FROM_DEV:
            return Direction::FromDevice;
        default:
            return Direction::None;
    }
}

// Fixed-format sense data, as drives answer REQUEST SENSE after CHECK CONDITION.
void WriteSense(const CommandResult& result, sg_io_hdr_t& io) {
    uint8_t sense[kFixedSenseLength] = {};
    sense[0] = 0x70;
    sense[2] = result.senseKey & 0x0F;
    // The additional length counts the bytes after byte 7: 18 - 8 = 10.
    sense[7] = kFixedSenseLength - 8;
    sense[12] = result.asc;
    sense[13] = result.ascq;
    // Never writes more than the caller has room for: mx_sb_len 8 gets the first 8 bytes, 64 gets
    // all 18. With no room or no buffer, sb_len_wr is 0 but the driver status is still set.
    const uint8_t length = std::min<uint8_t>(io.mx_sb_len, kFixedSenseLength);
    if (io.sbp && length > 0)
        std::memcpy(io.sbp, sense, length);
    io.sb_len_wr = io.sbp ? length : 0;
    io.driver_status = kDriverSense;
}

// The header came from the caller, so the result fields are cleared first; otherwise values left
// from an earlier command could pass for this one's outcome.
void WriteOutcome(const CommandResult& result, sg_io_hdr_t& io) {
    io.status = 0;
    io.masked_status = 0;
    io.host_status = 0;
    io.driver_status = 0;
    io.sb_len_wr = 0;
    io.msg_status = 0;
    io.duration = 0;
    // The clamp keeps resid from going below zero. With dxfer_len 96 and 36 bytes transferred,
    // resid is 60.
    const uint32_t moved = std::min(result.transferred, io.dxfer_len);
    io.resid = static_cast<int>(io.dxfer_len - moved);
    switch (result.kind) {
        case ResultKind::Good:
            break;
        case ResultKind::CheckCondition:
            // A result without a status byte still has to show as CHECK CONDITION, which is 0x02.
            io.status = result.status ? result.status : 0x02;
            WriteSense(result, io);
            break;
        case ResultKind::OtherStatus:
            io.status = result.status;
            break;
        case ResultKind::Timeout:
            io.host_status = kHostTimeout;
            io.driver_status = kDriverTimeout;
            break;
        case ResultKind::TransportError:
        case ResultKind::NotPermitted:
            io.host_status = kHostError;
            break;
    }
    // Derived only after the switch has settled the status: 0x02 becomes 0x01. The OK or CHECK
    // flag likewise needs all three status fields final, and the other bits of info are kept.
    io.masked_status = (io.status >> 1) & 0x7F;
    const bool fine = io.status == 0 && io.host_status == 0 && io.driver_status == 0;
    io.info = (io.info & ~SG_INFO_OK_MASK) | (fine ? SG_INFO_OK : SG_INFO_CHECK);
}

// Returns 0 even when the drive refuses the command or times out; the caller learns that from the
// header. Only a bad header, a missing buffer or NotPermitted gives -1, and the caller's header is
// then left as it was.
int SendCommand(Descriptor& descriptor, void* argument) {
    sg_io_hdr_t io;
    if (!Take(argument, &io))
        return Fail(EFAULT);
    if (io.interface_id != 'S')
        return Fail(ENOSYS);
    // With iovec_count set, dxferp would point to a list of buffers, not to data, so such requests
    // are refused.
    if (io.iovec_count != 0 || !io.cmdp || io.cmd_len == 0 || io.cmd_len > kMaxCdbLength)
        return Fail(EINVAL);
    CommandRequest request;
    request.cdb = io.cmdp;
    request.cdbLength = io.cmd_len;
    // Direction and length are made to agree: zero length forces None, and None forces a byte
    // count of zero, so a command without data needs no buffer.
    request.direction = io.dxfer_len == 0 ? Direction::None : DirectionOf(io.dxfer_direction);
    request.buffer = static_cast<uint8_t*>(io.dxferp);
    request.byteCount = request.direction == Direction::None ? 0 : io.dxfer_len;
    if (request.byteCount != 0 && !request.buffer)
        return Fail(EFAULT);
    request.timeoutMs = io.timeout;
    const CommandResult result = Execute(descriptor, request);
    if (result.kind == ResultKind::NotPermitted)
        return Fail(EPERM);
    WriteOutcome(result, io);
    std::memcpy(argument, &io, sizeof io);
    return 0;
}

int ScsiId(const EmulatedNode& node, void* argument) {
    const ScsiAddress a = AddressOf(node);
    struct sg_scsi_id id {};
    id.host_no = a.host;
    id.channel = a.channel;
    id.scsi_id = a.target;
    id.lun = a.lun;
    id.scsi_type = TYPE_ROM;
    id.h_cmd_per_lun = 1;
    id.d_queue_depth = 1;
    return Answer(argument, id);
}

// Packs the address one byte per part, target lowest and host highest: host 1, channel 0, target
// 2, lun 0 gives 0x01000002. The second int carries the host number unmasked.
int IdLun(const EmulatedNode& node, void* argument) {
    const ScsiAddress a = AddressOf(node);
    struct {
        int devId;
        int hostUniqueId;
    } idlun{(a.target & 0xFF) | ((a.lun & 0xFF) << 8) | ((a.channel & 0xFF) << 16) |
                ((a.host & 0xFF) << 24),
            a.host};
    return Answer(argument, idlun);
}

// The lock covers reading and writing the stored values, as threads may share a descriptor.
// SG_GET_TIMEOUT gives its value as the ioctl's result and ignores the argument, unlike
// SG_GET_RESERVED_SIZE.
int Settings(Descriptor& descriptor, unsigned long request, void* argument) {
    std::lock_guard lock(descriptor.mutex);
    switch (request) {
        case SG_SET_TIMEOUT:
            return Take(argument, &descriptor.timeoutJiffies) ? 0 : Fail(EFAULT);
        case SG_GET_TIMEOUT:
            return descriptor.timeoutJiffies;
        case SG_SET_RESERVED_SIZE: {
            int size = 0;
            if (!Take(argument, &size))
                return Fail(EFAULT);
            if (size < 0)
                return Fail(EINVAL);
            // A size above the transport's limit is cut down, not refused, so SG_GET_RESERVED_SIZE
            // may report less than was asked for.
            descriptor.reservedSize =
                std::min<int>(size, static_cast<int>(descriptor.transport->MaxTransferBytes()));
            return 0;
        }
        case SG_GET_RESERVED_SIZE:
            return Answer(argument, descriptor.reservedSize);
    }
    return Fail(ENOTTY);
}

}  // namespace

int HandleIoctl(Descriptor& descriptor, unsigned long request, void* argument) {
    switch (request) {
        case SG_IO:
            return SendCommand(descriptor, argument);
        case SG_GET_VERSION_NUM:
            return Answer(argument, kSgVersion);
        case SG_GET_SCSI_ID:
            return ScsiId(descriptor.node, argument);
        case SCSI_IOCTL_GET_IDLUN:
            return IdLun(descriptor.node, argument);
        case SCSI_IOCTL_GET_BUS_NUMBER:
            return Answer(argument, AddressOf(descriptor.node).host);
        case SG_EMULATED_HOST:
            return Answer(argument, 0);
        case SG_GET_SG_TABLESIZE:
            return Answer(argument, 128);
        // Accepted without storing anything, so that tools which set these go on.
        case SG_SET_COMMAND_Q:
        case SG_SET_FORCE_PACK_ID:
        case SG_SET_KEEP_ORPHAN:
        case SG_SET_DEBUG:
            return 0;
        case SG_GET_COMMAND_Q:
        case SG_GET_PACK_ID:
        case SG_GET_NUM_WAITING:
            return Answer(argument, 0);
        case SG_SET_TIMEOUT:
        case SG_GET_TIMEOUT:
        case SG_SET_RESERVED_SIZE:
        case SG_GET_RESERVED_SIZE:
            return Settings(descriptor, request, argument);
    }
    if (descriptor.node.kind == NodeKind::Block)
        return CdromIoctl(descriptor, request, argument);
    return Fail(EINVAL);
}

}  // namespace interposer
