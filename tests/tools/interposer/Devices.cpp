#include "tests/tools/interposer/Devices.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Base/Clock.h"
#include "Platform/Emulator/Observing/CommandObserving.h"
#include "Platform/Emulator/Observing/EmulatedTime.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"

namespace interposer {
namespace {

using platform::drive::CommandRequest;
using platform::drive::CommandResult;
using platform::drive::HoldResult;
using platform::emulator::EmulatorRegistry;

class Drives {
  public:
    Drives() {
        std::string error;
        registry_ = EmulatorRegistry::FromEnvironment(&error);
        if (!registry_) {
            std::fprintf(stderr, "emulated drives: %s\n",
                         error.empty() ? "QM_EMULATED_DRIVES is not set" : error.c_str());
            return;
        }
        identities_ = registry_->Enumerate();
    }

    bool Has(uint32_t index) const { return index < identities_.size(); }

    std::unique_ptr<platform::drive::ScsiTransport> Open(uint32_t index) {
        return Has(index) ? registry_->Open(identities_[index]) : nullptr;
    }

    void Save(uint32_t index) {
        if (!Has(index))
            return;
        std::string error;
        if (auto recorder = registry_->Recorder(identities_[index].id);
            recorder && !recorder->SaveState(&error))
            std::fprintf(stderr, "emulated drives: %s\n", error.c_str());
    }

  private:
    // Simulated time runs QM_EMULATED_TIME_SCALE times faster (whole discs in seconds).
    platform::emulator::ScaledClockFromEnvironment clock_;
    std::unique_ptr<EmulatorRegistry> registry_;
    std::vector<platform::drive::DriveIdentity> identities_;
};

// Never destroyed: tools close descriptors from exit handlers after static destructors ran.
// Loading leaves errno as it was: tools check it after calls that succeeded.
Drives& TheDrives() {
    static Drives* drives = [] {
        const int saved = errno;
        auto* loaded = new Drives;
        errno = saved;
        return loaded;
    }();
    return *drives;
}

class DescriptorTable {
  public:
    // A stale entry (its descriptor closed past close(), the number reused) is handed back to
    // be dropped outside the lock.
    std::shared_ptr<Descriptor> Add(int fd, std::shared_ptr<Descriptor> descriptor) {
        std::lock_guard lock(mutex_);
        ++openCount_[descriptor->node.index];
        auto& slot = table_[fd];
        std::shared_ptr<Descriptor> stale = std::exchange(slot, std::move(descriptor));
        if (stale)
            --openCount_[stale->node.index];
        size_.store(table_.size(), std::memory_order_release);
        return stale;
    }

    std::shared_ptr<Descriptor> Find(int fd) {
        if (size_.load(std::memory_order_acquire) == 0)
            return nullptr;
        std::lock_guard lock(mutex_);
        const auto it = table_.find(fd);
        return it == table_.end() ? nullptr : it->second;
    }

    struct Removed {
        std::shared_ptr<Descriptor> descriptor;
        std::optional<uint32_t> lastOfDrive;  // the drive whose last descriptor this was
    };
    // The caller drops the descriptor after the lock is released: closing its channel takes
    // the drive's lock, and a drive reading its image file calls into this table.
    Removed Remove(int fd) {
        if (size_.load(std::memory_order_acquire) == 0)
            return {};
        std::lock_guard lock(mutex_);
        const auto it = table_.find(fd);
        if (it == table_.end())
            return {};
        Removed removed{std::move(it->second), std::nullopt};
        table_.erase(it);
        size_.store(table_.size(), std::memory_order_release);
        const uint32_t index = removed.descriptor->node.index;
        if (--openCount_[index] == 0)
            removed.lastOfDrive = index;
        return removed;
    }

  private:
    std::mutex mutex_;
    std::map<int, std::shared_ptr<Descriptor>> table_;
    std::map<uint32_t, uint32_t> openCount_;
    std::atomic<size_t> size_{0};
};

DescriptorTable& TheTable() {
    static DescriptorTable* table = new DescriptorTable;
    return *table;
}

// A stand-in is an empty memory file named after its node, so that a program this one
// executes (growisofs runs itself to reload the tray) finds the descriptors it inherits.
constexpr std::string_view kStandInPrefix = "qm-emulated:";

int OpenStandIn(const EmulatedNode& node, int flags) {
    const std::string name = std::string(kStandInPrefix) +
                             (node.kind == NodeKind::Block ? "sr-emu" : "sg-emu") +
                             std::to_string(node.index);
    return memfd_create(name.c_str(), (flags & O_CLOEXEC) != 0 ? MFD_CLOEXEC : 0);
}

// The node an inherited stand-in stands for ("/memfd:qm-emulated:sr-emu0 (deleted)").
std::optional<EmulatedNode> StandInNode(std::string_view target) {
    constexpr std::string_view kMemfd = "/memfd:";
    if (target.substr(0, kMemfd.size()) != kMemfd)
        return std::nullopt;
    target.remove_prefix(kMemfd.size());
    if (target.substr(0, kStandInPrefix.size()) != kStandInPrefix)
        return std::nullopt;
    target.remove_prefix(kStandInPrefix.size());
    return ParseNodePath("/dev/" + std::string(target.substr(0, target.find(' '))));
}

// An O_EXCL open of the sr driver fails with EBUSY while another opener holds the drive.
int TakeHold(platform::drive::ScsiTransport& transport) {
    switch (transport.TakeExclusive()) {
        case HoldResult::Taken:
            return 0;
        case HoldResult::Busy:
        case HoldResult::HeldByOther:
            return EBUSY;
        case HoldResult::Failed:
            break;
    }
    return EIO;
}

// The kernel takes a medium change's UNIT ATTENTION itself (its open and its media event
// polling send TEST UNIT READY), so programs opening the node never see it.
void AbsorbUnitAttention(platform::drive::ScsiTransport& transport) {
    constexpr int kAttempts = 3;
    constexpr uint8_t kUnitAttention = 0x06;
    const uint8_t testUnitReady[6] = {};
    for (int i = 0; i < kAttempts; ++i) {
        platform::drive::CommandRequest request;
        request.cdb = testUnitReady;
        request.cdbLength = sizeof testUnitReady;
        const auto result = transport.Execute(request);
        if (result.kind != platform::drive::ResultKind::CheckCondition ||
            result.senseKey != kUnitAttention)
            return;
    }
}

}  // namespace

platform::drive::CommandResult Execute(Descriptor& descriptor,
                                       const platform::drive::CommandRequest& request) {
    platform::emulator::LogCommand(descriptor.node.index, request);
    const auto result = descriptor.transport->Execute(request);
    platform::emulator::TraceCommand(request, result);
    return result;
}

bool NodeExists(const EmulatedNode& node) {
    return TheDrives().Has(node.index);
}

std::shared_ptr<Descriptor> NewDescriptor(const EmulatedNode& node) {
    auto descriptor = std::make_shared<Descriptor>();
    descriptor->node = node;
    descriptor->transport = TheDrives().Open(node.index);
    if (!descriptor->transport)
        return nullptr;
    descriptor->reservedSize = static_cast<int>(descriptor->transport->MaxTransferBytes());
    AbsorbUnitAttention(*descriptor->transport);
    return descriptor;
}

int OpenNode(const EmulatedNode& node, int flags) {
    const int saved = errno;
    auto descriptor = NewDescriptor(node);
    if (!descriptor) {
        errno = ENXIO;
        return -1;
    }
    if ((flags & O_EXCL) != 0) {
        if (const int error = TakeHold(*descriptor->transport)) {
            errno = error;
            return -1;
        }
    }
    const int fd = OpenStandIn(node, flags);
    if (fd < 0)
        return -1;
    TheTable().Add(fd, std::move(descriptor));
    errno = saved;
    return fd;
}

void AdoptInheritedDescriptors() {
    const int saved = errno;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        const auto target = std::filesystem::read_symlink(entry.path(), linkError);
        const auto node = linkError ? std::nullopt : StandInNode(target.string());
        if (!node || !NodeExists(*node))
            continue;
        if (auto descriptor = NewDescriptor(*node))
            TheTable().Add(std::atoi(entry.path().filename().c_str()), std::move(descriptor));
    }
    errno = saved;
}

std::shared_ptr<Descriptor> FindDescriptor(int fd) {
    return TheTable().Find(fd);
}

void ForgetDescriptor(int fd) {
    auto removed = TheTable().Remove(fd);
    removed.descriptor.reset();
    // Saved outside the table's lock: saving opens and closes files through this library.
    if (removed.lastOfDrive)
        TheDrives().Save(*removed.lastOfDrive);
}

}  // namespace interposer
