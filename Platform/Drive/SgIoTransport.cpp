#include "Platform/Drive/SgIoTransport.h"

#include <fcntl.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>

#include "Platform/Drive/MaxTransfer.h"
#include "Platform/Drive/MountTable.h"
#include "Platform/Drive/SgResultMapping.h"

namespace platform::drive {
namespace {

constexpr int kOpenFlags = O_NONBLOCK | O_CLOEXEC;
constexpr uint8_t kMaxCdbLength = 16;
constexpr uint8_t kSenseBytes = 64;

int SgDirection(Direction direction) {
    switch (direction) {
        case Direction::FromDevice:
            return SG_DXFER_FROM_DEV;
        case Direction::ToDevice:
            return SG_DXFER_TO_DEV;
        case Direction::None:
            break;
    }
    return SG_DXFER_NONE;
}

CommandResult Refused(ResultKind kind) {
    CommandResult result;
    result.kind = kind;
    return result;
}

}  // namespace

HoldResult ClassifyExclusiveOpenError(int error, bool deviceMounted) {
    if (error == EBUSY)
        return deviceMounted ? HoldResult::Busy : HoldResult::HeldByOther;
    if (error == EAGAIN || error == EINTR)
        return HoldResult::Busy;
    return HoldResult::Failed;
}

std::unique_ptr<SgIoTransport> SgIoTransport::Open(const std::string& devicePath) {
    bool writable = true;
    UniqueFd fd(open(devicePath.c_str(), O_RDWR | kOpenFlags));
    if (!fd.IsOpen() && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        writable = false;
        fd = UniqueFd(open(devicePath.c_str(), O_RDONLY | kOpenFlags));
    }
    if (!fd.IsOpen())
        return nullptr;
    uint32_t maxTransfer = ReadMaxTransferBytes("/sys", devicePath);
    return std::unique_ptr<SgIoTransport>(
        new SgIoTransport(devicePath, std::move(fd), writable, maxTransfer));
}

SgIoTransport::SgIoTransport(std::string path, UniqueFd fd, bool writable,
                             uint32_t maxTransferBytes)
    : path_(std::move(path)),
      shared_(std::move(fd)),
      writable_(writable),
      maxTransferBytes_(maxTransferBytes) {}

CommandResult SgIoTransport::Execute(const CommandRequest& request) {
    if (request.cdb == nullptr || request.cdbLength == 0 || request.cdbLength > kMaxCdbLength)
        return Refused(ResultKind::TransportError);
    const Direction direction = EffectiveDirection(request);
    uint8_t sense[kSenseBytes] = {};
    uint8_t cdb[kMaxCdbLength] = {};
    std::copy(request.cdb, request.cdb + request.cdbLength, cdb);

    sg_io_hdr_t io{};
    io.interface_id = 'S';
    io.dxfer_direction = SgDirection(direction);
    io.cmd_len = request.cdbLength;
    io.mx_sb_len = sizeof sense;
    io.dxfer_len = direction == Direction::None ? 0 : request.byteCount;
    io.dxferp = direction == Direction::None ? nullptr : request.buffer;
    io.cmdp = cdb;
    io.sbp = sense;
    io.timeout = EffectiveTimeoutMs(request.timeoutMs);

    if (ioctl(CommandFd(), SG_IO, &io) < 0) {
        return Refused(errno == EPERM || errno == EACCES ? ResultKind::NotPermitted
                                                         : ResultKind::TransportError);
    }
    SgOutcome outcome;
    outcome.status = io.status;
    outcome.hostStatus = io.host_status;
    outcome.driverStatus = io.driver_status;
    outcome.residual = io.resid;
    outcome.sense = sense;
    outcome.senseLength = io.sb_len_wr;
    return MapSgOutcome(outcome, io.dxfer_len);
}

HoldResult SgIoTransport::TakeExclusive() {
    if (exclusive_.IsOpen())
        return HoldResult::Taken;
    UniqueFd fd(open(path_.c_str(), (writable_ ? O_RDWR : O_RDONLY) | kOpenFlags | O_EXCL));
    if (!fd.IsOpen()) {
        const int error = errno;
        return ClassifyExclusiveOpenError(error, !CurrentMountPointsOf(path_).empty());
    }
    exclusive_ = std::move(fd);
    return HoldResult::Taken;
}

void SgIoTransport::ReleaseExclusive() {
    exclusive_.Reset();
}

}  // namespace platform::drive
