#pragma once
// The engine's start on a project window's handle, once the progress sheet is up.

#include <cstdint>
#include <functional>

namespace gui {

class BaseLayoutWinCtlr;

// Starts the engine on the window's BPRef from a worker: a start plans the disc and asks the
// drives, which takes seconds for many files or a recorder still taking its disc. `started`
// gets the start's code on the main thread, unless the window let go of that handle meanwhile.
void startEngineJob(BaseLayoutWinCtlr& window, std::function<void(int16_t code)> started);

// startEngineJob with a project window's progress: the sheet shows "Preparing" and answers
// meanwhile, and the progress timer runs once the burn started (a Cancel pressed
// meanwhile has its own timer, which sees the burn's threads end). A burn that did not start
// is reported by the window's burnStartFailed on the main thread, then `afterFailure` runs.
void startEngineBurn(BaseLayoutWinCtlr& window, std::function<void()> afterFailure = {});

}  // namespace gui
