/*
 * Runs command blocks against an in-memory disc recorder and lets a test make it fail, stall or
 * lose its disc. A channel passes a request to Execute, which calls the command listener, waits at
 * the pause gate and then lets Run check, log and carry out the command under `mutex_`. Listeners
 * and simulated waits come with that lock released, because `mutex_` is not recursive and the
 * listeners may call back into the recorder. The gate has a lock of its own, so a WRITE held there
 * leaves the drive usable by other channels. Injected faults sit in `faults_` and `state_` until
 * matching commands use them up.
 */
#include "Platform/Emulator/EmulatedRecorder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "Base/Clock.h"
#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/State/MediumState.h"

namespace platform::emulator {

using drive::CommandRequest;
using drive::CommandResult;
using drive::Direction;
using drive::HoldResult;
using drive::ResultKind;

namespace {

constexpr uint8_t kCheckConditionStatus = 0x02;
constexpr uint8_t kMaxCdbLength = 16;
constexpr uint8_t kBlankOpcode = 0xA1;
constexpr uint32_t kMaxLoggedParameters = 64;

// Gives the log a copy of a short parameter list. 64 bytes are still copied; from 65 on the result
// is empty, so written blocks don't fill the log.
std::vector<uint8_t> ParametersOf(const CommandRequest& request) {
    if (request.direction != drive::Direction::ToDevice || request.buffer == nullptr ||
        request.byteCount > kMaxLoggedParameters)
        return {};
    return {request.buffer, request.buffer + request.byteCount};
}

CommandResult Failure(ResultKind kind) {
    CommandResult r;
    r.kind = kind;
    return r;
}

// `transferred` counts the bytes that reached the host before the error; the refusals made ahead
// of the handler leave it at 0.
CommandResult CheckCondition(const Sense& s, uint32_t transferred = 0) {
    CommandResult r;
    r.kind = ResultKind::CheckCondition;
    r.status = kCheckConditionStatus;
    r.senseKey = s.key;
    r.asc = s.asc;
    r.ascq = s.ascq;
    r.information = s.information;
    r.transferred = transferred;
    return r;
}

// Called when the request carries bytes, so a command with no data phase accepts a buffer in
// either direction and leaves it unused.
bool PhaseMatches(DataPhase phase, Direction direction) {
    switch (phase) {
        case DataPhase::In:
            return direction == Direction::FromDevice;
        case DataPhase::Out:
            return direction == Direction::ToDevice;
        case DataPhase::None:
            return true;  // the drive moves nothing
    }
    return false;
}

// Uses up one injected fault and tells whether there was one: a counter of 2 answers true, true,
// then false. UINT32_MAX is not decremented, so it means for ever.
bool CountDown(uint32_t& counter) {
    if (counter == 0)
        return false;
    if (counter != std::numeric_limits<uint32_t>::max())
        --counter;
    return true;
}

// True while the file at `path` is awaited; `path` is cleared once it exists.
bool Awaited(std::string& path) {
    // Passing an error code keeps `exists` from throwing; a path that can't be examined counts as
    // not there yet, and the wait goes on.
    std::error_code none;
    if (path.empty() || std::filesystem::exists(path, none)) {
        path.clear();
        return false;
    }
    return true;
}

}  // namespace

// A drive reads what is in its tray (a disc, or nothing) only with the tray closed, and takes
// START STOP UNIT with LoEj meanwhile: a person's eject or load is never held until ready.
bool EmulatedRecorder::SpinningUp(const Cdb& cdb, uint64_t nowMs) {
    constexpr uint8_t kStartStopUnit = 0x1B;
    constexpr uint8_t kLoadEject = 0x02;
    // This test comes first so that an open tray or a LoEj command neither looks for the awaited
    // file nor clears its path.
    if (state_.trayOpen || (cdb.Opcode() == kStartStopUnit && (cdb.At(4) & kLoadEject) != 0))
        return false;
    // The time limit goes first: until `readyAtMs` has passed the file is not looked for. With
    // both faults set, the drive is ready once both are over.
    return nowMs < faults_.readyAtMs || Awaited(faults_.readyWhenExists);
}

// One opened channel. Its address is its identity as a holder.
class EmulatedTransport final : public drive::ScsiTransport {
  public:
    explicit EmulatedTransport(std::shared_ptr<EmulatedRecorder> recorder)
        : recorder_(std::move(recorder)) {}
    // The hold must go with the channel: `holder_` is a bare address, and a later channel created
    // at the same address would otherwise pass for the holder.
    ~EmulatedTransport() override { recorder_->ReleaseHold(this); }

    CommandResult Execute(const CommandRequest& request) override {
        return recorder_->Execute(request);
    }
    HoldResult TakeExclusive() override { return recorder_->TakeHold(this); }
    void ReleaseExclusive() override { recorder_->ReleaseHold(this); }
    bool HoldsExclusive() const override { return recorder_->Holds(this); }
    uint32_t MaxTransferBytes() const override { return recorder_->Model().maxTransferBytes; }

  private:
    // Shared ownership keeps the recorder alive while a channel is open, even when its creator has
    // let go of it.
    std::shared_ptr<EmulatedRecorder> recorder_;
};

std::shared_ptr<EmulatedRecorder> EmulatedRecorder::Create(RecorderModel model) {
    // `make_shared` can't reach the private constructor, hence the plain `new`. The recorder must
    // be owned by a `shared_ptr`, since Open calls `shared_from_this`.
    return std::shared_ptr<EmulatedRecorder>(new EmulatedRecorder(std::move(model)));
}

// `state_` is built from `model_`, so `model_` has to stay declared before it in the class.
EmulatedRecorder::EmulatedRecorder(RecorderModel model)
    : model_(std::move(model)), state_(model_) {}

std::unique_ptr<drive::ScsiTransport> EmulatedRecorder::Open() {
    return std::make_unique<EmulatedTransport>(shared_from_this());
}

CommandResult EmulatedRecorder::Execute(const CommandRequest& request) {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        // The listener is copied under the lock and called after it, so replacing it from another
        // thread can't destroy it in mid-call.
        listener = commandListener_;
    }
    if (listener)
        listener();
    // This has to come before Run, which holds `mutex_` throughout: a WRITE paused inside it would
    // block all other channels.
    PassPauseGate(request);
    bool mediumChanged = false;
    uint64_t waitMs = 0;
    CommandResult result = Run(request, mediumChanged, waitMs);
    if (mediumChanged)
        NotifyMedium();
    // Simulated time passes with the lock released, so other channels go on meanwhile.
    while (waitMs > 0) {
        // The clock takes 32-bit steps, so a longer wait is split: 5,000,000,000 ms becomes
        // 4,294,967,295 and then 705,032,705.
        const auto step = static_cast<uint32_t>(std::min<uint64_t>(waitMs, UINT32_MAX));
        engine::CurrentClock().SleepMs(step);
        waitMs -= step;
    }
    return result;
}

void EmulatedRecorder::PassPauseGate(const CommandRequest& request) {
    // Ten bytes cover the fields read below, the last being the WRITE(12) count in bytes 6 to 9.
    // Shorter blocks go on to Run, which judges them.
    if (!request.cdb || request.cdbLength < 10)
        return;
    const Cdb cdb(request.cdb, std::min(request.cdbLength, kMaxCdbLength));
    const uint8_t op = cdb.Opcode();
    if (op != 0x2A && op != 0xAA && op != 0xE1)
        return;
    // 64-bit values keep `lba + count` from wrapping at the top of the 32-bit block range.
    const uint64_t lba = cdb.Be32(2);
    const uint64_t count = op == 0xAA ? cdb.Be32(6) : cdb.Be16(7);
    std::unique_lock lock(gate_.mutex);
    // Blocks up to the gate pass. With the gate at 100, 16 blocks from 84 end at 99 and go
    // through; 16 from 85 include block 100 and wait, as does a WRITE that starts beyond it.
    if (!gate_.lba || lba + count <= *gate_.lba)
        return;
    // Set under the gate's lock before the notification, so WaitUntilPaused sees it whether it is
    // already waiting or is called later.
    gate_.waiting = true;
    gate_.changed.notify_all();
    if (gate_.until.empty()) {
        gate_.changed.wait(lock, [this] { return !gate_.lba; });
    } else {
        // Another process makes the file: nothing here can wake the wait for it.
        std::error_code error;
        // Waiting in 20 ms turns frees the gate's lock between looks, so ResumeWrites can still
        // end the pause by clearing `lba`.
        while (gate_.lba && !std::filesystem::exists(gate_.until, error))
            gate_.changed.wait_for(lock, std::chrono::milliseconds(20));
        // The gate is used up once the file exists; later WRITEs pass until PauseWritesAt sets
        // another.
        gate_.lba.reset();
    }
    gate_.waiting = false;
}

void EmulatedRecorder::SetReadSpeed(uint32_t blocksPerSecond) {
    std::lock_guard lock(mutex_);
    state_.readBlocksPerSecond = blocksPerSecond;
    state_.readTimeCarryMs = 0;
}

void EmulatedRecorder::PauseWritesAt(uint32_t lba) {
    PauseWritesAt(lba, {});
}

// Moving the gate does not release a WRITE already waiting: its wait ends when `lba` is cleared,
// not when it changes.
void EmulatedRecorder::PauseWritesAt(uint32_t lba, std::string path) {
    std::lock_guard lock(gate_.mutex);
    gate_.lba = lba;
    gate_.until = std::move(path);
}

bool EmulatedRecorder::WaitUntilPaused(std::chrono::milliseconds timeout) {
    std::unique_lock lock(gate_.mutex);
    return gate_.changed.wait_for(lock, timeout, [this] { return gate_.waiting; });
}

void EmulatedRecorder::ResumeWrites() {
    std::lock_guard lock(gate_.mutex);
    // Clearing the block is what lets the WRITE go, as the notification alone would send it back
    // to waiting. A gate not yet reached is removed too.
    gate_.lba.reset();
    gate_.changed.notify_all();
}

// There is room for one write error: a second call replaces the first, whether or not it has
// struck.
void EmulatedRecorder::InjectWriteError(uint32_t lba, const Sense& sense, bool stays) {
    std::lock_guard lock(mutex_);
    state_.writeFaults.errorBlock = lba;
    state_.writeFaults.errorSense = sense;
    state_.writeFaults.errorStays = stays;
}

void EmulatedRecorder::SetWriteSpeedFault(double factor, uint32_t jitterPercent) {
    std::lock_guard lock(mutex_);
    state_.writeFaults.speedFactor = factor;
    // The cap keeps the variation short of the whole speed: 150 is stored as 90.
    state_.writeFaults.jitterPercent = std::min(jitterPercent, 90u);
}

// The order of the checks decides which fault a command meets and which counters it uses up: a
// command refused early leaves the later ones untouched. `mediumChanged` and `waitMs` are set once
// the handler has run; on an earlier return they keep the caller's values.
CommandResult EmulatedRecorder::Run(const CommandRequest& request, bool& mediumChanged,
                                    uint64_t& waitMs) {
    std::lock_guard lock(mutex_);
    const uint8_t cdbLength = request.cdb ? std::min(request.cdbLength, kMaxCdbLength) : 0;
    // Logged before any check, so refused commands and those sent to an unplugged drive appear as
    // well. A null command block has length 0 here and logs as empty.
    log_.push_back(LoggedCommand{{request.cdb, request.cdb + cdbLength},
                                 request.direction,
                                 request.byteCount,
                                 request.timeoutMs,
                                 ParametersOf(request)});
    if (!plugged_)
        return Failure(ResultKind::TransportError);
    if (CountDown(faults_.transportFailures))
        return Failure(ResultKind::TransportError);
    if (CountDown(faults_.timeouts))
        return Failure(ResultKind::Timeout);
    // The length as sent is tested, because `cdbLength` is already capped: a 20-byte block would
    // pass as 16.
    if (cdbLength == 0 || request.cdbLength > kMaxCdbLength)
        return Failure(ResultKind::TransportError);
    if (request.byteCount > 0 && !request.buffer)
        return Failure(ResultKind::TransportError);
    // The host refuses a transfer larger than the drive takes before sending anything.
    if (request.byteCount > model_.maxTransferBytes)
        return Failure(ResultKind::TransportError);

    const Cdb cdb(request.cdb, cdbLength);
    const CommandSpec* spec = FindCommand(cdb.Opcode());
    if (!spec)
        return CheckCondition(sense::kInvalidOpcode);
    if (request.byteCount > 0 && !PhaseMatches(spec->phase, request.direction))
        return Failure(ResultKind::TransportError);
    if (cdbLength < CdbLengthOfGroup(cdb.Opcode()))
        return CheckCondition(sense::kInvalidFieldInCdb);

    // Taken ahead of the unit attention, which therefore stays pending for a later command.
    if (auto injected = TakeInjectedCheck(cdb.Opcode()))
        return CheckCondition(*injected);
    // A pending unit attention goes before any NOT READY: after a load a drive reports
    // MEDIUM MAY HAVE CHANGED first, then BECOMING READY while it spins up.
    if (spec->reportsUnitAttention && state_.unitAttention) {
        // Cleared as it is reported, so one command receives it and a repeat of that command gets
        // past this point.
        state_.unitAttention = false;
        return CheckCondition(sense::kMediumChanged);
    }
    const uint64_t now = engine::CurrentClock().NowMs();
    // `notReady` is counted down first; while it lasts, the timed and file-bound waits are not
    // consulted.
    if (spec->reportsUnitAttention && (CountDown(faults_.notReady) || SpinningUp(cdb, now)))
        return CheckCondition(sense::kBecomingReady);
    if (!spec->runsDuringLongOperation) {
        if (auto busy = state_.LongOperationSense(now))
            return CheckCondition(*busy);
    }
    if (spec->needsMedium) {
        if (auto missing = state_.MediumSense())
            return CheckCondition(*missing);
    }
    if (spec->writes) {
        std::optional<Sense> refusal;
        if (!WritableMedium(state_, &refusal))
            return CheckCondition(*refusal);
    }

    const uint32_t limit = request.direction == Direction::FromDevice ? request.byteCount : 0;
    CommandContext ctx{state_, cdb, now, limit, false, nullptr, 0, false, 0};
    if (request.direction == Direction::ToDevice) {
        ctx.dataOut = request.buffer;
        ctx.dataOutLength = request.byteCount;
    }
    // A blank that leaves the disc written works on a copy of it that is then dropped.
    std::shared_ptr<Medium> kept;
    // CountDown stands last so that a BLANK with no medium, like one refused above, does not use
    // up the fault.
    if (cdb.Opcode() == kBlankOpcode && state_.medium && CountDown(faults_.blanksLeavingDisc)) {
        kept = state_.medium;
        auto scratch = std::make_shared<Medium>(*kept);
        // The copy runs without a store or digest, so blanking it can't act on either.
        scratch->store = nullptr;
        scratch->writeDigest = nullptr;
        state_.medium = std::move(scratch);
    }
    Reply reply = spec->handler(ctx);
    if (kept) {
        // Just the medium is put back. Other changes the handler made to `state_`, and its reply,
        // stand, so the host sees a normal BLANK; clearing `recorded` keeps it from causing a
        // save.
        state_.medium = std::move(kept);
        ctx.recorded = false;
    }
    mediumChanged = ctx.mediumChanged;
    waitMs = ctx.waitMs;
    if (ctx.recorded && !state_.testShadow)
        SaveStateLocked(nullptr);

    // A reply may be longer than the host asked for: 36 bytes against a request for 8 moves 8. The
    // copy precedes the sense check, so data read ahead of an error still arrives.
    const uint32_t moved =
        request.direction == Direction::FromDevice
            ? static_cast<uint32_t>(std::min<size_t>(reply.data.size(), request.byteCount))
            : 0;
    const uint32_t taken = request.direction == Direction::ToDevice ? request.byteCount : moved;
    if (moved > 0)
        std::memcpy(request.buffer, reply.data.data(), moved);
    if (reply.sense)
        return CheckCondition(*reply.sense, moved);
    CommandResult good;
    good.kind = ResultKind::Good;
    good.transferred = taken;
    return good;
}

// The earliest injected check that fits the opcode wins, and one without an opcode fits any
// command. An entry with UINT32_MAX stays in place and hides later ones for the same commands.
std::optional<Sense> EmulatedRecorder::TakeInjectedCheck(uint8_t opcode) {
    for (auto it = faults_.checks.begin(); it != faults_.checks.end(); ++it) {
        if (it->opcode && *it->opcode != opcode)
            continue;
        // Copied out first, since erasing the entry destroys its sense.
        Sense s = it->sense;
        CountDown(it->remaining);
        if (it->remaining == 0)
            faults_.checks.erase(it);
        return s;
    }
    return std::nullopt;
}

// A channel that already holds the drive succeeds again, even with `heldByOther` set. A busy
// answer is counted just when the drive would otherwise be free.
HoldResult EmulatedRecorder::TakeHold(const void* owner) {
    std::lock_guard lock(mutex_);
    if (!plugged_)
        return HoldResult::Failed;
    if (holder_ == owner)
        return HoldResult::Taken;
    if (faults_.heldByOther || holder_ != nullptr)
        return HoldResult::HeldByOther;
    if (CountDown(faults_.busyTakes))
        return HoldResult::Busy;
    holder_ = owner;
    return HoldResult::Taken;
}

void EmulatedRecorder::ReleaseHold(const void* owner) {
    std::lock_guard lock(mutex_);
    if (holder_ == owner)
        holder_ = nullptr;
}

bool EmulatedRecorder::Holds(const void* owner) const {
    std::lock_guard lock(mutex_);
    return holder_ == owner;
}

bool EmulatedRecorder::HeldExclusively() const {
    std::lock_guard lock(mutex_);
    return holder_ != nullptr;
}

void EmulatedRecorder::Insert(std::shared_ptr<Medium> medium) {
    {
        std::lock_guard lock(mutex_);
        state_.DropTestShadow();
        state_.medium = std::move(medium);
        state_.trayOpen = false;
        // Inserting null closes an empty tray: no unit attention and no media event, though the
        // listener is still called.
        state_.unitAttention = state_.medium != nullptr;
        state_.mediaEvent = state_.medium ? MediaEvent::NewMedia : MediaEvent::None;
    }
    // Called after the block ends because NotifyMedium locks `mutex_` itself; inside the block it
    // would deadlock.
    NotifyMedium();
}

std::shared_ptr<Medium> EmulatedRecorder::Remove() {
    std::shared_ptr<Medium> taken;
    {
        std::lock_guard lock(mutex_);
        taken = std::move(state_.medium);
        state_.medium.reset();
        state_.trayOpen = true;
        state_.DropTestShadow();
        // What was pending for the removed disc goes with it: neither its unit attention nor its
        // long operation carries over to the next one.
        state_.unitAttention = false;
        state_.longOperation.reset();
        if (taken)
            state_.mediaEvent = MediaEvent::MediaRemoval;
    }
    if (taken)
        NotifyMedium();
    return taken;
}

void EmulatedRecorder::OpenTray() {
    bool hadMedium;
    {
        std::lock_guard lock(mutex_);
        // Read before `trayOpen` changes, so opening an open tray raises no second removal event.
        // The medium stays in `state_`, and CloseTray can load it again.
        hadMedium = !state_.trayOpen && state_.medium;
        state_.trayOpen = true;
        state_.DropTestShadow();
        if (hadMedium)
            state_.mediaEvent = MediaEvent::MediaRemoval;
    }
    if (hadMedium)
        NotifyMedium();
}

void EmulatedRecorder::CloseTray() {
    bool loaded;
    {
        std::lock_guard lock(mutex_);
        // Only a tray that was open counts as a load; closing a closed one must not raise a new
        // unit attention.
        loaded = state_.trayOpen && state_.medium;
        state_.trayOpen = false;
        if (loaded) {
            state_.unitAttention = true;
            state_.mediaEvent = MediaEvent::NewMedia;
        }
    }
    if (loaded)
        NotifyMedium();
}

bool EmulatedRecorder::TrayOpen() const {
    std::lock_guard lock(mutex_);
    return state_.trayOpen;
}

std::shared_ptr<Medium> EmulatedRecorder::CurrentMedium() const {
    std::lock_guard lock(mutex_);
    return state_.medium;
}

void EmulatedRecorder::SetMediumListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    mediumListener_ = std::move(listener);
}

void EmulatedRecorder::SetCommandListener(std::function<void()> listener) {
    std::lock_guard lock(mutex_);
    commandListener_ = std::move(listener);
}

void EmulatedRecorder::NotifyMedium() {
    std::function<void()> listener;
    {
        std::lock_guard lock(mutex_);
        listener = mediumListener_;
    }
    if (listener)
        listener();
}

void EmulatedRecorder::InjectCheckCondition(const Sense& sense, uint32_t commands,
                                            std::optional<uint8_t> opcode) {
    std::lock_guard lock(mutex_);
    // An entry with 0 commands would still strike once, as TakeInjectedCheck looks at the count
    // after taking the sense.
    if (commands > 0)
        faults_.checks.push_back(InjectedCheck{sense, commands, opcode});
}

size_t EmulatedRecorder::DropInjectedChecks() {
    std::lock_guard lock(mutex_);
    const size_t pending = faults_.checks.size();
    faults_.checks.clear();
    return pending;
}

void EmulatedRecorder::InjectBlankLeavingDiscWritten(uint32_t commands) {
    std::lock_guard lock(mutex_);
    faults_.blanksLeavingDisc = commands;
}

void EmulatedRecorder::InjectNotReady(uint32_t commands) {
    std::lock_guard lock(mutex_);
    // Sets the count instead of adding to it, so 0 cancels the fault; the other counted faults
    // work alike.
    faults_.notReady = commands;
}

void EmulatedRecorder::InjectNotReadyFor(uint64_t durationMs) {
    std::lock_guard lock(mutex_);
    // Kept as an absolute time on the engine clock, so a new call replaces the earlier limit and a
    // duration of 0 ends it.
    faults_.readyAtMs = engine::CurrentClock().NowMs() + durationMs;
}

void EmulatedRecorder::InjectNotReadyUntil(std::string path) {
    std::lock_guard lock(mutex_);
    faults_.readyWhenExists = std::move(path);
}

void EmulatedRecorder::InjectTransportFailure(uint32_t commands) {
    std::lock_guard lock(mutex_);
    faults_.transportFailures = commands;
}

void EmulatedRecorder::InjectTimeout(uint32_t commands) {
    std::lock_guard lock(mutex_);
    faults_.timeouts = commands;
}

void EmulatedRecorder::InjectHoldBusy(uint32_t takes) {
    std::lock_guard lock(mutex_);
    faults_.busyTakes = takes;
}

void EmulatedRecorder::SetHeldByAnotherProgram(bool held) {
    std::lock_guard lock(mutex_);
    faults_.heldByOther = held;
}

void EmulatedRecorder::AddUnreadableBlocks(uint32_t first, uint32_t count) {
    std::lock_guard lock(mutex_);
    state_.unreadable.push_back(BlockRange{first, count});
}

void EmulatedRecorder::StartLongOperation(LongOperation kind, uint64_t durationMs) {
    std::lock_guard lock(mutex_);
    state_.longOperation = LongOperationState{kind, engine::CurrentClock().NowMs(), durationMs};
}

void EmulatedRecorder::Unplug() {
    std::lock_guard lock(mutex_);
    plugged_ = false;
    // The hold is lost with the drive, so the former holder's HoldsExclusive turns false at once.
    holder_ = nullptr;
}

bool EmulatedRecorder::Plugged() const {
    std::lock_guard lock(mutex_);
    return plugged_;
}

std::vector<LoggedCommand> EmulatedRecorder::CommandLog() const {
    std::lock_guard lock(mutex_);
    return log_;
}

void EmulatedRecorder::ClearCommandLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

void EmulatedRecorder::SetStateFile(std::string path) {
    std::lock_guard lock(mutex_);
    statePath_ = std::move(path);
}

bool EmulatedRecorder::SaveState(std::string* error) {
    std::lock_guard lock(mutex_);
    return SaveStateLocked(error);
}

// The caller must hold `mutex_`. Having no file or no medium counts as success and leaves `error`
// untouched.
bool EmulatedRecorder::SaveStateLocked(std::string* error) {
    if (statePath_.empty() || !state_.medium)
        return true;
    return SaveMediumState(*state_.medium, statePath_, error);
}

}  // namespace platform::emulator
