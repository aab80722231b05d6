#pragma once
// The interposed drives (/dev/sr-emu0, ...) as the device layer sees real ones: identities from
// INQUIRY and command channels by our SG_IO transport on the block nodes.

#include "Platform/Drive/DriveSource.h"

namespace tooltest {

class InterposedDrives final : public platform::drive::DriveSource {
  public:
    std::vector<platform::drive::DriveIdentity> Enumerate() override;
    std::unique_ptr<platform::drive::ScsiTransport> Open(
        const platform::drive::DriveIdentity& drive) override;
    bool HoldsMedium(const platform::drive::DriveIdentity& drive) override;
    void Watch(Listener) override {}  // the described drives never change
};

}  // namespace tooltest
