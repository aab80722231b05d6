#include "GUI/ProjectWindow/BurnRun/EngineStart.h"

#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {

void startEngineJob(BaseLayoutWinCtlr& window, std::function<void(int16_t code)> started) {
    const ::BPRef ref = window.BPRef;
    BaseLayoutWinCtlr* target = &window;
    window.engineStarting = true;
    // The window stays while it burns: it refuses to close, and work handed to the main
    // thread once quitting began is dropped.
    platform::kit::detachThread([target, ref, started = std::move(started)] {
        const int16_t code = BP_Burn(ref);
        platform::kit::performOnMainThread(
            [target, ref, code, started] {
                target->engineStarting = false;
                if (target->BPRef == ref)
                    started(code);
            },
            false);
    });
}

void startEngineBurn(BaseLayoutWinCtlr& window, std::function<void()> afterFailure) {
    // The timer reads what the start fills in (the cache's size): it waits for the start.
    window.stopBurnTimer();
    BaseLayoutWinCtlr* target = &window;
    startEngineJob(window, [target, afterFailure = std::move(afterFailure)](int16_t code) {
        if (code == 0) {
            if (target->cancelTimer == nullptr)
                target->startBurnTimer();
            return;
        }
        target->stopCancelBurnTimer();
        target->burnStartFailed(code, MMC_SenseData{});
        if (afterFailure)
            afterFailure();
    });
}

}  // namespace gui
