#pragma once
// The device layer on the Qt event loop over emulated recorders, with the engine clock and
// the window timers both sped up.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceTypes.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/MainLoop/QtMainLoop.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/ScaledClock.h"
#include "tests/support/TempDir.h"

namespace drivelisttest {

// The device layer's mount service in the system's place: records each request and answers
// as set.
class RecordingMountService final : public platform::drive::MountService {
  public:
    using MountAnswer = platform::drive::MountAnswer;
    MountAnswer Unmount(const std::string& path) override { return Record("unmount " + path); }
    MountAnswer Mount(const std::string& path) override { return Record("mount " + path); }
    MountAnswer Eject(const std::string& path) override { return Record("eject " + path); }
    bool IsMounted(const std::string& /*path*/) override {
        const std::lock_guard lock(mutex_);
        return mounted_;
    }
    void SetMounted(bool mounted) {
        const std::lock_guard lock(mutex_);
        mounted_ = mounted;
    }
    std::vector<std::string> Calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    void SetAnswer(bool succeed) { SetAnswer(succeed ? MountAnswer::Done : MountAnswer::Failed); }
    void SetAnswer(MountAnswer answer) {
        const std::lock_guard lock(mutex_);
        answer_ = answer;
    }

  private:
    MountAnswer Record(std::string call) {
        const std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
        return answer_;
    }
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    MountAnswer answer_ = MountAnswer::Done;
    bool mounted_ = false;
};

class DriveListFixture : public ::testing::Test {
  protected:
    DriveListFixture();
    ~DriveListFixture() override;

    // Plugs a recorder with `medium` and waits until the device layer lists it; its ref.
    uint32_t Plug(platform::emulator::RecorderModel model,
                  std::shared_ptr<platform::emulator::Medium> medium);
    // The same with the model's own names, so that two drives plugged so look alike.
    uint32_t PlugAsIs(platform::emulator::RecorderModel model,
                      std::shared_ptr<platform::emulator::Medium> medium);
    void Unplug(uint32_t ref);
    // Starts the device layer when no drive did yet.
    void StartLayer();
    std::string IdOf(uint32_t ref) const;
    int ConnectedCount() const;
    // What the device layer reports of `ref`; zeros for a drive it does not list.
    static DC_Device Identity(uint32_t ref);
    // Installs `bytes` as the user's drive database, removed again when the test ends.
    static void InstallDatabase(const std::string& bytes);
    // Serves the event loop for a while (the time-out only guards against hangs).
    static void Settle(int ms = 30) {
        testsupport::pumpUntil([] { return false; }, ms);
    }

    // An audio CD of `tracks` one-second tracks.
    std::shared_ptr<platform::emulator::Medium> AudioCd(int tracks);
    // A pressed DVD-ROM of a few zero blocks.
    std::shared_ptr<platform::emulator::Medium> PressedDvd();

    testsupport::TempDir dir;
    testsupport::ScaledClock clock{100.0};
    engine::ScopedClock useClock{clock};
    testsupport::ScopedTimeScale fast{0.01};
    platform::kit::QtMainLoop loop;
    std::shared_ptr<platform::emulator::EmulatorRegistry> registry =
        std::make_shared<platform::emulator::EmulatorRegistry>();
    std::shared_ptr<RecordingMountService> mounts = std::make_shared<RecordingMountService>();

  private:
    bool started_ = false;
    int plugged_ = 0;
    std::map<uint32_t, std::string> ids_;
};

}  // namespace drivelisttest
