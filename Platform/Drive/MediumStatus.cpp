#include "Platform/Drive/MediumStatus.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>

#include <climits>

#include "Base/UniqueFd.h"

namespace platform::drive {

bool DriveNodeHoldsMedium(const std::string& devicePath) {
    // O_NONBLOCK: an empty drive or an open tray must not make the open itself fail.
    UniqueFd fd(::open(devicePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsOpen())
        return false;
    return ::ioctl(fd.Get(), CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK;
}

}  // namespace platform::drive
