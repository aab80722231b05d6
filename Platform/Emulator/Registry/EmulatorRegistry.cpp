/*
 * Keeps the plugged drives in a list under one mutex and turns their changes into events for a
 * single watcher. Calls that name a drive look it up by id, take a shared pointer to its recorder
 * and release the lock before using it. Events travel from a recorder's medium listener through
 * the shared hub, which also calls the watcher unlocked. Load builds on the same calls to set up
 * described drives, and hangs late discs and disc changes on the recorders' listeners.
 */
#include "Platform/Emulator/Registry/EmulatorRegistry.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <iterator>
#include <mutex>

#include "Platform/Emulator/Registry/DescriptionFile.h"
#include "Platform/Emulator/Registry/EmulatedMediumNode.h"

namespace platform::emulator {

using drive::DriveEventKind;
using drive::DriveIdentity;

// The watcher goes first, so that no event begun during teardown reaches it. Recorders may live on
// in other hands, so their listeners are detached here too.
EmulatorRegistry::~EmulatorRegistry() {
    hub_->Set({});
    std::lock_guard lock(mutex_);
    for (auto& e : drives_) {
        e.recorder->SetMediumListener(nullptr);
        e.recorder->SaveState();
    }
}

DriveIdentity EmulatorRegistry::Plug(RecorderModel model) {
    Entry entry;
    {
        std::lock_guard lock(mutex_);
        const std::string n = std::to_string(nextNumber_++);
        // The identity copies its texts from the model, so it must be filled before the model is
        // moved into the recorder.
        entry.identity = DriveIdentity{"emu" + n,     "/dev/sr-emu" + n, model.vendor,
                                       model.product, model.revision,    model.interconnect};
        entry.recorder = EmulatedRecorder::Create(std::move(model));
        drives_.push_back(entry);
    }
    entry.recorder->SetMediumListener([hub = hub_, identity = entry.identity] {
        hub->Emit(DriveEventKind::MediumChanged, identity);
    });
    // Emitted after the lock is released: a watcher that calls Enumerate or Open from the event
    // would otherwise deadlock on `mutex_`.
    hub_->Emit(DriveEventKind::Appeared, entry.identity);
    return entry.identity;
}

// The entry leaves the list under the lock, and the rest happens outside it. Detaching the
// listener before the recorder is unplugged means the watcher gets Disappeared without a medium
// change from that step.
bool EmulatorRegistry::Unplug(const std::string& id) {
    Entry removed;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(drives_.begin(), drives_.end(),
                               [&id](const Entry& e) { return e.identity.id == id; });
        if (it == drives_.end())
            return false;
        removed = std::move(*it);
        drives_.erase(it);
    }
    removed.recorder->SetMediumListener(nullptr);
    removed.recorder->Unplug();
    hub_->Emit(DriveEventKind::Disappeared, removed.identity);
    return true;
}

bool EmulatorRegistry::Insert(const std::string& id, std::shared_ptr<Medium> medium) {
    auto recorder = Recorder(id);
    if (!recorder)
        return false;
    recorder->Insert(std::move(medium));
    return true;
}

bool EmulatorRegistry::Eject(const std::string& id) {
    auto recorder = Recorder(id);
    if (!recorder)
        return false;
    recorder->Remove();
    return true;
}

// The shared pointer keeps the recorder alive for the caller even if another thread unplugs the
// drive meanwhile.
std::shared_ptr<EmulatedRecorder> EmulatorRegistry::Recorder(const std::string& id) const {
    Entry e;
    return Find(id, &e) ? e.recorder : nullptr;
}

bool EmulatorRegistry::Find(const std::string& id, Entry* out) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : drives_) {
        if (e.identity.id == id) {
            *out = e;
            return true;
        }
    }
    return false;
}

std::vector<DriveIdentity> EmulatorRegistry::Enumerate() {
    std::lock_guard lock(mutex_);
    std::vector<DriveIdentity> out;
    for (const auto& e : drives_)
        out.push_back(e.identity);
    return out;
}

// Null both for an unknown id and for a drive described without a command channel; OpenMedium
// ignores that setting, so such a drive can still be read through its block driver.
std::unique_ptr<drive::ScsiTransport> EmulatorRegistry::Open(const DriveIdentity& drive) {
    auto recorder = Recorder(drive.id);
    return recorder && recorder->Model().commandChannel ? recorder->Open() : nullptr;
}

std::unique_ptr<drive::MediumNode> EmulatorRegistry::OpenMedium(const DriveIdentity& drive) {
    auto recorder = Recorder(drive.id);
    return recorder ? OpenEmulatedMediumNode(*recorder) : nullptr;
}

// A disc lying in an open tray does not count as held.
bool EmulatorRegistry::HoldsMedium(const DriveIdentity& drive) {
    auto recorder = Recorder(drive.id);
    return recorder && !recorder->TrayOpen() && recorder->CurrentMedium() != nullptr;
}

void EmulatorRegistry::Watch(Listener listener) {
    hub_->Set(std::move(listener));
}

void EmulatorRegistry::EventHub::Set(Listener listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// The watcher is copied and called with the lock released, so it may call Watch itself. The price
// is that a watcher just replaced can still receive an event already under way on another thread.
void EmulatorRegistry::EventHub::Emit(DriveEventKind kind, const DriveIdentity& identity) {
    Listener listener;
    {
        std::lock_guard lock(mutex_);
        listener = listener_;
    }
    if (listener)
        listener(drive::DriveEvent{kind, identity});
}

bool EmulatorRegistry::Load(const std::string& path, std::string* error) {
    std::vector<DescribedDrive> drives;
    if (!LoadDescriptionFile(path, &drives, error))
        return false;
    for (auto& d : drives) {
        const DriveIdentity id = Plug(std::move(d.model));
        const bool late = d.medium != nullptr && !d.mediumHeldUntil.empty();
        if (d.medium && !late)
            Insert(id.id, d.medium);
        // Done after the insert, so the tray opens with the disc in it, and before
        // ChangeDiscsOnEject installs its listener, so this first opening does not use up one of
        // the next media.
        if (d.trayOpen)
            Recorder(id.id)->OpenTray();
        const auto recorder = Recorder(id.id);
        if (!d.statePath.empty())
            recorder->SetStateFile(d.statePath);
        ApplyDescribedFaults(*recorder, d.faults);
        std::vector<std::function<void()>> atCommand;
        if (late)
            atCommand.push_back(InsertOnceExists(recorder, d.medium, d.mediumHeldUntil));
        if (!d.nextMedia.empty())
            atCommand.push_back(
                ChangeDiscsOnEject(id, std::move(d.nextMedia), d.nextMediaHeldUntil));
        // ChangeDiscsOnEject answers null when it needs no step, and calling an empty
        // std::function throws.
        atCommand.erase(std::remove(atCommand.begin(), atCommand.end(), nullptr), atCommand.end());
        if (!atCommand.empty())
            recorder->SetCommandListener([atCommand] {
                for (const auto& step : atCommand)
                    step();
            });
    }
    return true;
}

std::function<void()> EmulatorRegistry::InsertOnceExists(
    const std::shared_ptr<EmulatedRecorder>& recorder, std::shared_ptr<Medium> medium,
    const std::string& path) {
    // Shared by all copies of the returned step, so that the disc goes in once however often the
    // step is copied or run.
    struct Held {
        std::mutex mutex;
        std::shared_ptr<Medium> medium;
    };
    auto held = std::make_shared<Held>();
    held->medium = std::move(medium);
    const std::weak_ptr<EmulatedRecorder> weak = recorder;
    return [weak, held, path] {
        // With an error code, a path that cannot be examined counts as not there yet instead of
        // throwing out of a drive command.
        std::error_code none;
        if (!std::filesystem::exists(path, none))
            return;
        std::shared_ptr<Medium> medium;
        {
            const std::lock_guard lock(held->mutex);
            // The move leaves the held pointer null, so later runs insert nothing. The lock ends
            // before Insert, which may call listeners.
            medium = std::move(held->medium);
        }
        if (const std::shared_ptr<EmulatedRecorder> drive = weak.lock(); drive && medium)
            drive->Insert(std::move(medium));
    };
}

namespace {

// The discs waiting to go in, one at a time, as the tray opens over a disc.
struct DiscChanger {
    std::mutex mutex;
    std::deque<std::shared_ptr<Medium>> queue;
    std::string heldUntil;
    bool owed = false;  // the tray opened over a disc; the next one is still to come

    // The next disc, when one is owed and may come now.
    std::shared_ptr<Medium> Take() {
        const std::lock_guard lock(mutex);
        std::error_code none;
        // While the file is missing, `owed` stays set and the next command tries again. It is a
        // flag, not a count: two openings before the file appears still bring one disc.
        if (!owed || queue.empty() ||
            (!heldUntil.empty() && !std::filesystem::exists(heldUntil, none)))
            return nullptr;
        owed = false;
        std::shared_ptr<Medium> next = std::move(queue.front());
        queue.pop_front();
        return next;
    }
};

}  // namespace

// With media A and B and no file, the first opening over a disc puts A in, the second B; after
// that the queue is empty and the disc stays in the open tray.
std::function<void()> EmulatorRegistry::ChangeDiscsOnEject(
    const DriveIdentity& identity, std::vector<std::shared_ptr<Medium>> media,
    const std::string& heldUntil) {
    const std::shared_ptr<EmulatedRecorder> recorder = Recorder(identity.id);
    auto changer = std::make_shared<DiscChanger>();
    changer->queue.assign(std::make_move_iterator(media.begin()),
                          std::make_move_iterator(media.end()));
    changer->heldUntil = heldUntil;
    // The recorder calls its listeners with its own lock released, so the change happens
    // right there, on the thread of the eject or of the command; the weak pointer keeps the
    // two from owning each other.
    const std::weak_ptr<EmulatedRecorder> weak = recorder;
    const auto change = [weak, changer] {
        const std::shared_ptr<EmulatedRecorder> drive = weak.lock();
        if (drive == nullptr)
            return;
        if (std::shared_ptr<Medium> next = changer->Take())
            drive->Insert(std::move(next));
    };
    // Takes the place of the listener set by Plug, so it must pass on the event itself. It does so
    // before the swap, letting the watcher hear of the opening first.
    recorder->SetMediumListener([hub = hub_, identity, weak, changer, change] {
        hub->Emit(DriveEventKind::MediumChanged, identity);
        const std::shared_ptr<EmulatedRecorder> drive = weak.lock();
        if (drive == nullptr || !drive->TrayOpen() || drive->CurrentMedium() == nullptr)
            return;
        {
            const std::lock_guard lock(changer->mutex);
            changer->owed = true;
        }
        // Tried at once even when a file is awaited, since it may already exist. The changer's
        // lock is free by now; Take locks it again.
        change();
    });
    if (heldUntil.empty())
        return nullptr;
    return change;
}

// An unset or empty variable returns null without touching `error`, which lets a caller who
// cleared it beforehand tell this case from a bad file.
std::unique_ptr<EmulatorRegistry> EmulatorRegistry::FromEnvironment(std::string* error) {
    const char* path = std::getenv(kEnvironmentVariable);
    if (!path || !*path)
        return nullptr;
    auto registry = std::make_unique<EmulatorRegistry>();
    if (!registry->Load(path, error))
        return nullptr;
    return registry;
}

}  // namespace platform::emulator
