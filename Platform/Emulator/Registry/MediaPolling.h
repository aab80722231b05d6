#pragma once
// What the system does for a real drive: it asks every drive, every couple of seconds, GET
// EVENT STATUS NOTIFICATION for its media events, and a disc put in is then told as a media
// change (a udev "change"). Emulated drives in a whole program get the same questions, so a
// disc that comes late (see DescriptionFile.h) is noticed while nobody else asks the drive.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace platform::emulator {

class EmulatorRegistry;

class MediaPolling {
  public:
    // Asks every drive of `registry` once per `intervalMs` of the engine clock.
    MediaPolling(std::shared_ptr<EmulatorRegistry> registry, uint32_t intervalMs);
    ~MediaPolling();
    MediaPolling(const MediaPolling&) = delete;
    MediaPolling& operator=(const MediaPolling&) = delete;

    // The media-event question sent to each drive.
    static void AskOnce(EmulatorRegistry& registry);

  private:
    void Run(uint32_t intervalMs);

    std::shared_ptr<EmulatorRegistry> registry_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace platform::emulator
