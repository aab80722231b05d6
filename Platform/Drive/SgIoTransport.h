#pragma once
// ScsiTransport over Linux SG_IO on an optical drive's block node (/dev/srN). A second
// descriptor opened with O_EXCL is the exclusive hold: the kernel then refuses mounts and other
// exclusive openers until it is closed.

#include <memory>
#include <string>

#include "Base/UniqueFd.h"
#include "Platform/Drive/ScsiTransport.h"

namespace platform::drive {

// How a refused O_EXCL open is to be understood.
HoldResult ClassifyExclusiveOpenError(int error, bool deviceMounted);

class SgIoTransport final : public ScsiTransport {
  public:
    // Opened read-write, or read-only where writing is refused; null when neither works.
    static std::unique_ptr<SgIoTransport> Open(const std::string& devicePath);

    CommandResult Execute(const CommandRequest& request) override;
    HoldResult TakeExclusive() override;
    void ReleaseExclusive() override;
    bool HoldsExclusive() const override { return exclusive_.IsOpen(); }
    uint32_t MaxTransferBytes() const override { return maxTransferBytes_; }

  private:
    SgIoTransport(std::string path, UniqueFd fd, bool writable, uint32_t maxTransferBytes);
    int CommandFd() const { return exclusive_.IsOpen() ? exclusive_.Get() : shared_.Get(); }

    std::string path_;
    UniqueFd shared_;
    UniqueFd exclusive_;
    bool writable_;
    uint32_t maxTransferBytes_;
};

}  // namespace platform::drive
