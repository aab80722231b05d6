#pragma once
// Where the device layer's drives come from: udev on a real system, the emulator's registry
// in tests (and in whole-program runs that name an emulator description file).

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Drive/MediumNode.h"
#include "Platform/Drive/ScsiTransport.h"

namespace platform::drive {

enum class DriveEventKind : uint8_t { Appeared, Disappeared, MediumChanged };

struct DriveEvent {
    DriveEventKind kind;
    DriveIdentity drive;
};

class DriveSource {
  public:
    using Listener = std::function<void(const DriveEvent&)>;

    virtual ~DriveSource() = default;
    // The drives present now.
    virtual std::vector<DriveIdentity> Enumerate() = 0;
    // A command channel to one drive; null when it cannot be opened (gone, no access).
    virtual std::unique_ptr<ScsiTransport> Open(const DriveIdentity& drive) = 0;
    // Whether a medium is in the drive, found without a command channel (for the drives that
    // Open refuses).
    virtual bool HoldsMedium(const DriveIdentity& drive) = 0;
    // The medium as the system's block driver knows it, for the drives that Open refuses;
    // null when that cannot be asked.
    virtual std::unique_ptr<MediumNode> OpenMedium(const DriveIdentity& /*drive*/) {
        return nullptr;
    }
    // Delivers later events to `listener`; an empty listener stops delivery. Implementations
    // deliver on the main loop (see MainLoop) or, in tests, on the thread that causes them.
    virtual void Watch(Listener listener) = 0;
};

}  // namespace platform::drive
