#include "GUI/ProjectWindow/EngineStart.h"

#include "Engine/BurnThreads/BurnStart.h"
#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {

void startEngineBurn(BaseLayoutWinCtlr& window, std::function<void()> afterFailure) {
    // The timer reads what the start fills in (the cache's size): it waits for the start.
    window.stopBurnTimer();
    const ::BPRef ref = window.BPRef;
    BaseLayoutWinCtlr* target = &window;
    // The window stays while it burns: it refuses to close, and work handed to the main
    // thread once quitting began is dropped.
    platform::kit::detachThread([target, ref, afterFailure = std::move(afterFailure)] {
        const int16_t code = BP_Burn(ref);
        platform::kit::performOnMainThread(
            [target, ref, code, afterFailure] {
                if (target->BPRef != ref)
                    return;
                if (code == 0) {
                    if (target->cancelTimer == nullptr)
                        target->startBurnTimer();
                    return;
                }
                target->stopCancelBurnTimer();
                target->burnStartFailed(code, MMC_SenseData{});
                if (afterFailure)
                    afterFailure();
            },
            false);
    });
}

}  // namespace gui
