#pragma once
// An MMC recorder in memory: answers command blocks as a real drive does, holds a medium,
// logs every command and fails on demand. Any number of ScsiTransport channels can be opened
// on it; one of them at a time may hold it exclusively.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Drive/ScsiTransport.h"
#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/RecorderState.h"
#include "Platform/Emulator/Sense.h"

namespace platform::emulator {

class Cdb;

// One command as the drive received it.
struct LoggedCommand {
    std::vector<uint8_t> cdb;  // the bytes sent (cdbLength of them)
    drive::Direction direction = drive::Direction::None;
    uint32_t transferLength = 0;  // the byte count of the data area
    uint32_t timeoutMs = 0;       // as the caller asked (0: the transport's long default)
    // The bytes sent with a short parameter list (FORMAT UNIT, MODE SELECT, ...); empty for
    // longer transfers such as written blocks.
    std::vector<uint8_t> parameters;

    uint8_t Opcode() const { return cdb.empty() ? 0 : cdb[0]; }
};

class EmulatedRecorder : public std::enable_shared_from_this<EmulatedRecorder> {
  public:
    static std::shared_ptr<EmulatedRecorder> Create(RecorderModel model);
    EmulatedRecorder(const EmulatedRecorder&) = delete;
    EmulatedRecorder& operator=(const EmulatedRecorder&) = delete;

    const RecorderModel& Model() const { return model_; }

    // A new command channel (what opening the device node gives).
    std::unique_ptr<drive::ScsiTransport> Open();

    // Medium and tray, as a user handles them. Insert closes the tray over the medium and
    // makes the next command report MEDIUM MAY HAVE CHANGED; Remove opens the tray and takes
    // the medium out, even while removal is prevented (a forced removal).
    void Insert(std::shared_ptr<Medium> medium);
    std::shared_ptr<Medium> Remove();
    void OpenTray();
    void CloseTray();
    bool TrayOpen() const;
    std::shared_ptr<Medium> CurrentMedium() const;
    // Called (on the thread that caused it) whenever the medium appears or goes away,
    // including by START STOP UNIT.
    void SetMediumListener(std::function<void()> listener);
    // Called before each command the drive receives, on the caller's thread, with the drive's
    // lock released (so it may change the medium).
    void SetCommandListener(std::function<void()> listener);

    // Fault injection. Counts are numbers of commands (or takes) affected.
    void InjectCheckCondition(const Sense& sense, uint32_t commands = 1,
                              std::optional<uint8_t> opcode = std::nullopt);
    // The injected check conditions no command has taken yet, dropped; how many there were.
    size_t DropInjectedChecks();
    // The next `commands` BLANKs are taken and run their time, but the disc stays as written
    // (a blank that stopped part-way).
    void InjectBlankLeavingDiscWritten(uint32_t commands = 1);
    void InjectNotReady(uint32_t commands);  // 02/04/01 BECOMING READY
    // BECOMING READY for `durationMs` of the engine clock from now, while the tray is closed
    // (the drive reading what it holds: an eject or load is taken meanwhile).
    void InjectNotReadyFor(uint64_t durationMs);
    // The same until the file at `path` exists.
    void InjectNotReadyUntil(std::string path);
    void InjectTransportFailure(uint32_t commands = 1);
    void InjectTimeout(uint32_t commands = 1);
    void InjectHoldBusy(uint32_t takes);  // UINT32_MAX: busy for ever
    void SetHeldByAnotherProgram(bool held);
    void AddUnreadableBlocks(uint32_t first, uint32_t count = 1);
    // Runs a long operation for `durationMs` on the engine clock: media access answers
    // NOT READY (02/04/04, 02/04/07 or 02/04/08) with progress until it ends.
    void StartLongOperation(LongOperation kind, uint64_t durationMs);
    // The next WRITE covering `lba` (every one with `stays`) fails with `sense` (its
    // information field names `lba`); the blocks ahead of `lba` are recorded.
    void InjectWriteError(uint32_t lba, const Sense& sense, bool stays = false);
    // The drive writes at `factor` times its speed, each WRITE varying by up to
    // `jitterPercent` (from a fixed seed, so runs repeat).
    void SetWriteSpeedFault(double factor, uint32_t jitterPercent = 0);
    // Reads take their time at `blocksPerSecond` on the engine clock (0: no time at all).
    void SetReadSpeed(uint32_t blocksPerSecond);
    // A WRITE reaching `lba` waits (outside the drive's lock) until ResumeWrites, so a test
    // can act at that exact point of one of several recorders.
    void PauseWritesAt(uint32_t lba);
    // The same, resumed once the file at `path` exists (looked for every few milliseconds).
    void PauseWritesAt(uint32_t lba, std::string path);
    // True once a WRITE waits at the pause point (false after `timeout`).
    bool WaitUntilPaused(std::chrono::milliseconds timeout);
    void ResumeWrites();
    // The drive goes away: every channel fails from now on.
    void Unplug();
    bool Plugged() const;

    // The medium is saved to this state file after each close, blank or format that completes
    // (see State/MediumState.h); empty: never.
    void SetStateFile(std::string path);
    // Saves the medium now; true when there is no state file or no medium.
    bool SaveState(std::string* error = nullptr);

    std::vector<LoggedCommand> CommandLog() const;
    void ClearCommandLog();
    bool HeldExclusively() const;

  private:
    friend class EmulatedTransport;
    explicit EmulatedRecorder(RecorderModel model);

    drive::CommandResult Execute(const drive::CommandRequest& request);
    drive::HoldResult TakeHold(const void* owner);
    void ReleaseHold(const void* owner);
    bool Holds(const void* owner) const;

    struct InjectedCheck {
        Sense sense;
        uint32_t remaining = 0;
        std::optional<uint8_t> opcode;
    };
    struct Faults {
        std::vector<InjectedCheck> checks;
        uint32_t notReady = 0;
        uint64_t readyAtMs = 0;
        std::string readyWhenExists;  // empty once it exists, or when none was given
        uint32_t transportFailures = 0;
        uint32_t timeouts = 0;
        uint32_t busyTakes = 0;
        bool heldByOther = false;
        uint32_t blanksLeavingDisc = 0;
    };

    drive::CommandResult Run(const drive::CommandRequest& request, bool& mediumChanged,
                             uint64_t& waitMs);
    void PassPauseGate(const drive::CommandRequest& request);
    std::optional<Sense> TakeInjectedCheck(uint8_t opcode);
    bool SpinningUp(const Cdb& cdb, uint64_t nowMs);
    void NotifyMedium();
    bool SaveStateLocked(std::string* error);

    const RecorderModel model_;
    mutable std::mutex mutex_;
    RecorderState state_;
    Faults faults_;
    std::vector<LoggedCommand> log_;
    const void* holder_ = nullptr;
    bool plugged_ = true;
    std::function<void()> mediumListener_;
    std::function<void()> commandListener_;
    std::string statePath_;

    // The pause gate has its own lock: a WRITE waits at it without holding the drive's.
    struct PauseGate {
        std::mutex mutex;
        std::condition_variable changed;
        std::optional<uint32_t> lba;
        std::string until;  // resumed when this file exists; empty: by ResumeWrites
        bool waiting = false;
    };
    PauseGate gate_;
};

}  // namespace platform::emulator
