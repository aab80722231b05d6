#include "Platform/Kit/Multimedia/PreviewPreparation.h"

#include <QCoreApplication>

#include <memory>
#include <utility>
#include <vector>

#include "Platform/Kit/Core/Threads/LoaderLockAhead.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {
namespace {

enum class State { NotStarted, Running, Done };

struct Preparation {
    State state = State::NotStarted;
    std::vector<std::function<void()>> waiting;
};

// Shared with the worker, which may outlive the program's statics when the program ends
// while it prepares: its hand-back then finds the state it was given.
const std::shared_ptr<Preparation>& Current() {
    static const auto preparation = std::make_shared<Preparation>();
    return preparation;
}

void Finish(Preparation& preparation) {
    preparation.state = State::Done;
    // Taken out first: a waiter may ask again, and is then answered at once.
    const std::vector<std::function<void()>> waiting = std::exchange(preparation.waiting, {});
    for (const std::function<void()>& then : waiting)
        then();
}

}  // namespace

void preparePreviews() {
    std::shared_ptr<Preparation> preparation = Current();
    if (preparation->state != State::NotStarted)
        return;
    preparation->state = State::Running;
    // The worker holds the loader while it loads the media system's libraries.
    makeAnimationTimerAhead();
    detachThread([preparation = std::move(preparation)] {
        if (const SoundCalls* calls = SoundModule())
            calls->prepareMedia();
        performOnMainThread(
            [preparation] {
                // Without the application object the program has ended and this runs on
                // the worker: no player may start here.
                if (QCoreApplication::instance() != nullptr)
                    Finish(*preparation);
            },
            false);
    });
}

bool previewsPrepared() {
    return Current()->state == State::Done;
}

void whenPreviewsPrepared(std::function<void()> then) {
    if (previewsPrepared()) {
        then();
        return;
    }
    Current()->waiting.push_back(std::move(then));
    preparePreviews();
}

}  // namespace platform::kit
