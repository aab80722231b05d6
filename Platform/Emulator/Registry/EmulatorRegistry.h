#pragma once
// The emulated drives of a test or of a whole program run, seen through the same DriveSource
// as the real ones. Tests plug, unplug, insert and eject in-process; events reach the watcher
// on the thread that caused them.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Drive/DriveSource.h"
#include "Platform/Emulator/EmulatedRecorder.h"

namespace platform::emulator {

class EmulatorRegistry final : public drive::DriveSource {
  public:
    // The environment variable naming a description file (see DescriptionFile.h).
    static constexpr const char* kEnvironmentVariable = "QM_EMULATED_DRIVES";

    EmulatorRegistry() = default;
    ~EmulatorRegistry() override;
    EmulatorRegistry(const EmulatorRegistry&) = delete;
    EmulatorRegistry& operator=(const EmulatorRegistry&) = delete;

    // A new drive; its id ("emu<n>") and path ("/dev/sr-emu<n>") are never given again.
    drive::DriveIdentity Plug(RecorderModel model);
    // False when no such drive is plugged.
    bool Unplug(const std::string& id);
    bool Insert(const std::string& id, std::shared_ptr<Medium> medium);
    bool Eject(const std::string& id);  // opens the tray and takes the medium out
    std::shared_ptr<EmulatedRecorder> Recorder(const std::string& id) const;

    std::vector<drive::DriveIdentity> Enumerate() override;
    std::unique_ptr<drive::ScsiTransport> Open(const drive::DriveIdentity& drive) override;
    bool HoldsMedium(const drive::DriveIdentity& drive) override;
    std::unique_ptr<drive::MediumNode> OpenMedium(const drive::DriveIdentity& drive) override;
    void Watch(Listener listener) override;

    // Plugs the drives a description file names, with their media. On an error nothing is
    // plugged and `error` names the line.
    bool Load(const std::string& path, std::string* error);
    // A registry with the drives of the file that kEnvironmentVariable names; null when the
    // variable is unset or the file is bad (`error` says why).
    static std::unique_ptr<EmulatorRegistry> FromEnvironment(std::string* error);

  private:
    struct Entry {
        drive::DriveIdentity identity;
        std::shared_ptr<EmulatedRecorder> recorder;
    };

    // The watcher, shared with the recorders' medium listeners so that a recorder that
    // outlives the registry never calls into it.
    class EventHub {
      public:
        void Set(Listener listener);
        void Emit(drive::DriveEventKind kind, const drive::DriveIdentity& identity);

      private:
        std::mutex mutex_;
        Listener listener_;
    };

    bool Find(const std::string& id, Entry* out) const;
    // Each time the drive's tray opens over a disc, the next of `media` takes its place: at
    // once, or with `heldUntil` at the first command once that file exists (the step to run
    // at each command is answered; null when none is needed).
    std::function<void()> ChangeDiscsOnEject(const drive::DriveIdentity& identity,
                                             std::vector<std::shared_ptr<Medium>> media,
                                             const std::string& heldUntil = {});
    // The step, run at each command, that puts `medium` in once the file at `path` exists.
    static std::function<void()> InsertOnceExists(const std::shared_ptr<EmulatedRecorder>& recorder,
                                                  std::shared_ptr<Medium> medium,
                                                  const std::string& path);

    mutable std::mutex mutex_;
    std::vector<Entry> drives_;
    uint32_t nextNumber_ = 0;
    const std::shared_ptr<EventHub> hub_ = std::make_shared<EventHub>();
};

}  // namespace platform::emulator
