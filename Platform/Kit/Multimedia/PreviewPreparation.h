#pragma once
// The media system of the previews, started once per run on a worker: starting it loads the
// sound module, builds the media system's registry and tries each sound system in turn, which
// the main thread must not wait for. Main thread only.

#include <functional>

namespace platform::kit {

// Starts the preparation unless it has started. The first preview player asks: a run that
// never previews never starts the media system, and its launch shares the machine with none.
void preparePreviews();
// True once the preparation is done, whether or not the sound module could be loaded.
bool previewsPrepared();
// Runs `then` here once the preparation is done: at once when it is, else later, starting it
// when it has not started.
void whenPreviewsPrepared(std::function<void()> then);

}  // namespace platform::kit
