#include "FakeDrives.h"

#include <algorithm>

namespace fakes {
namespace {

class FakeTransport final : public ScsiTransport {
  public:
    explicit FakeTransport(std::shared_ptr<FakeDrive> drive) : drive_(std::move(drive)) {}
    CommandResult Execute(const CommandRequest& request) override {
        return drive_->Execute(request);
    }
    HoldResult TakeExclusive() override { return drive_->TakeExclusive(); }
    void ReleaseExclusive() override { drive_->ReleaseExclusive(); }
    bool HoldsExclusive() const override { return drive_->Held(); }
    uint32_t MaxTransferBytes() const override { return 65536; }

  private:
    std::shared_ptr<FakeDrive> drive_;
};

}  // namespace

void FakeDrive::SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = std::move(answer);
}

void FakeDrive::ScriptHolds(std::deque<HoldResult> holds) {
    std::lock_guard<std::mutex> guard(mutex_);
    holds_ = std::move(holds);
}

std::vector<LoggedCommand> FakeDrive::Log() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return log_;
}

CommandResult FakeDrive::Execute(const CommandRequest& request) {
    const int overlap = ++inFlight_;
    maxOverlap_.store(std::max(maxOverlap_.load(), overlap));
    Answer answer;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        log_.push_back({std::vector<uint8_t>(request.cdb, request.cdb + request.cdbLength),
                        request.direction, request.byteCount, request.buffer != nullptr,
                        held_.load()});
        answer = answer_;
    }
    CommandResult result = answer ? answer(request) : Good(request.byteCount);
    --inFlight_;
    return result;
}

HoldResult FakeDrive::TakeExclusive() {
    ++takeCalls_;
    HoldResult result = HoldResult::Taken;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        if (!holds_.empty()) {
            result = holds_.front();
            holds_.pop_front();
        }
    }
    if (result == HoldResult::Taken)
        held_.store(true);
    return result;
}

CommandResult Good(uint32_t transferred) {
    CommandResult result;
    result.kind = ResultKind::Good;
    result.transferred = transferred;
    return result;
}

CommandResult Check(uint8_t key, uint8_t asc, uint8_t ascq) {
    CommandResult result;
    result.kind = ResultKind::CheckCondition;
    result.status = 0x02;
    result.senseKey = key;
    result.asc = asc;
    result.ascq = ascq;
    return result;
}

CommandResult Failed(ResultKind kind) {
    CommandResult result;
    result.kind = kind;
    return result;
}

std::shared_ptr<FakeDrive> FakeDriveSource::Add(DriveIdentity identity, bool opens) {
    auto drive = std::make_shared<FakeDrive>();
    const std::string id = identity.id;
    std::lock_guard<std::mutex> guard(mutex_);
    drives_[id] = Entry{std::move(identity), drive, opens};
    return drive;
}

std::shared_ptr<FakeDrive> FakeDriveSource::Plug(DriveIdentity identity, bool opens) {
    auto drive = Add(identity, opens);
    Emit(DriveEventKind::Appeared, identity);
    return drive;
}

void FakeDriveSource::Unplug(const std::string& id) {
    DriveIdentity identity;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        auto it = drives_.find(id);
        if (it == drives_.end())
            return;
        identity = it->second.identity;
        drives_.erase(it);
    }
    Emit(DriveEventKind::Disappeared, identity);
}

void FakeDriveSource::ChangeMedium(const std::string& id) {
    DriveIdentity identity;
    identity.id = id;
    Emit(DriveEventKind::MediumChanged, identity);
}

std::vector<DriveIdentity> FakeDriveSource::Enumerate() {
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<DriveIdentity> present;
    for (const auto& [id, entry] : drives_)
        present.push_back(entry.identity);
    return present;
}

std::unique_ptr<ScsiTransport> FakeDriveSource::Open(const DriveIdentity& drive) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = drives_.find(drive.id);
    if (it == drives_.end() || !it->second.opens)
        return nullptr;
    return std::make_unique<FakeTransport>(it->second.drive);
}

void FakeDriveSource::SetHoldsMedium(const std::string& id, bool holds) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (auto it = drives_.find(id); it != drives_.end())
        it->second.holdsMedium = holds;
}

bool FakeDriveSource::HoldsMedium(const DriveIdentity& drive) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = drives_.find(drive.id);
    return it != drives_.end() && it->second.holdsMedium;
}

void FakeDriveSource::Watch(Listener listener) {
    std::lock_guard<std::mutex> guard(mutex_);
    listener_ = std::move(listener);
}

void FakeDriveSource::Emit(DriveEventKind kind, const DriveIdentity& identity) {
    Listener listener;
    {
        std::lock_guard<std::mutex> guard(mutex_);
        listener = listener_;
    }
    if (listener)
        listener(DriveEvent{kind, identity});
}

DriveIdentity Identity(const std::string& id, const std::string& interconnect) {
    DriveIdentity identity;
    identity.id = id;
    identity.devicePath = "/dev/fake-" + id;
    identity.vendor = "QMTEST";
    identity.model = "Recorder " + id;
    identity.revision = "1.0";
    identity.interconnect = interconnect;
    return identity;
}

std::vector<std::string> RecordingMounts::Calls() const {
    std::lock_guard<std::mutex> guard(mutex_);
    return calls_;
}

MountAnswer RecordingMounts::Record(std::string call) {
    std::lock_guard<std::mutex> guard(mutex_);
    calls_.push_back(std::move(call));
    return answer_;
}

void RecordingMounts::SetAnswer(MountAnswer answer) {
    std::lock_guard<std::mutex> guard(mutex_);
    answer_ = answer;
}

}  // namespace fakes
