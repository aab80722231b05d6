#pragma once
// A tiny stand-in for drives: a DriveSource whose drives are plugged, unplugged and given media
// by the test, and a transport that records each command and answers from a script.

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Drive/DriveSource.h"
#include "Platform/Drive/MountService.h"

namespace fakes {

using namespace platform::drive;

struct LoggedCommand {
    std::vector<uint8_t> cdb;  // the bytes the transport received (cdbLength of them)
    Direction direction;
    uint32_t byteCount;
    bool hadBuffer;
    bool exclusive;
};

// The state of one fake drive, shared by the test and the transport the engine owns.
class FakeDrive {
  public:
    using Answer = std::function<CommandResult(const CommandRequest&)>;

    void SetAnswer(Answer answer);
    void ScriptHolds(std::deque<HoldResult> holds);  // then Taken for ever
    std::vector<LoggedCommand> Log() const;
    int TakeCalls() const { return takeCalls_.load(); }
    bool Held() const { return held_.load(); }
    int MaxOverlap() const { return maxOverlap_.load(); }

    CommandResult Execute(const CommandRequest& request);
    HoldResult TakeExclusive();
    void ReleaseExclusive() { held_.store(false); }

  private:
    mutable std::mutex mutex_;
    Answer answer_;
    std::deque<HoldResult> holds_;
    std::vector<LoggedCommand> log_;
    std::atomic<int> takeCalls_{0};
    std::atomic<bool> held_{false};
    std::atomic<int> inFlight_{0};
    std::atomic<int> maxOverlap_{0};
};

CommandResult Good(uint32_t transferred = 0);
CommandResult Check(uint8_t key, uint8_t asc, uint8_t ascq);
CommandResult Failed(ResultKind kind);

class FakeDriveSource final : public DriveSource {
  public:
    // A drive that is present before the layer starts (or plugged later with Plug).
    std::shared_ptr<FakeDrive> Add(DriveIdentity identity, bool opens = true);
    std::shared_ptr<FakeDrive> Plug(DriveIdentity identity, bool opens = true);
    void Unplug(const std::string& id);
    void ChangeMedium(const std::string& id);
    void SetHoldsMedium(const std::string& id, bool holds);

    std::vector<DriveIdentity> Enumerate() override;
    std::unique_ptr<ScsiTransport> Open(const DriveIdentity& drive) override;
    bool HoldsMedium(const DriveIdentity& drive) override;
    void Watch(Listener listener) override;

  private:
    void Emit(DriveEventKind kind, const DriveIdentity& identity);

    struct Entry {
        DriveIdentity identity;
        std::shared_ptr<FakeDrive> drive;
        bool opens;
        bool holdsMedium = false;
    };
    std::mutex mutex_;
    std::map<std::string, Entry> drives_;
    Listener listener_;
};

DriveIdentity Identity(const std::string& id, const std::string& interconnect = "ATAPI");

class RecordingMounts final : public MountService {
  public:
    MountAnswer Unmount(const std::string& path) override { return Record("unmount " + path); }
    MountAnswer Mount(const std::string& path) override { return Record("mount " + path); }
    MountAnswer Eject(const std::string& path) override { return Record("eject " + path); }
    std::vector<std::string> Calls() const;
    bool IsMounted(const std::string& /*path*/) override { return mounted_.load(); }
    // What every later request answers (Done until set).
    void SetAnswer(MountAnswer answer);
    void SetMounted(bool mounted) { mounted_ = mounted; }

  private:
    MountAnswer Record(std::string call);
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    MountAnswer answer_ = MountAnswer::Done;
    std::atomic<bool> mounted_{false};
};

}  // namespace fakes
