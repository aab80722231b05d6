#pragma once
// The engine's start on a project window's handle, once the progress sheet is up.

#include <functional>

namespace gui {

class BaseLayoutWinCtlr;

// Starts the engine on the window's BPRef from a worker: the start plans the disc first,
// which for a layout of many thousand files takes seconds, and the sheet shows "Preparing"
// and answers meanwhile. The progress timer runs once the burn started (a Cancel pressed
// meanwhile has its own timer, which sees the burn's threads end). A burn that did not start
// is reported by the window's burnStartFailed on the main thread, then `afterFailure` runs.
void startEngineBurn(BaseLayoutWinCtlr& window, std::function<void()> afterFailure = {});

}  // namespace gui
