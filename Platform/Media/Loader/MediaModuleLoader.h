#pragma once
// Loads the media module on first use, so that programs map FFmpeg, cairo and pango only
// once a job decodes audio or draws a menu still. Loading it takes long (a tenth of a second
// and more): windows ask for it on their workers, never on the main thread.

#include "Platform/Media/MediaCalls.h"

namespace platform::media {

// The module's calls; null (the cause in the diagnostics) when it cannot be loaded. The first
// call loads it on the calling thread; others wait for that load.
const MediaCalls* MediaModule();

// Tests: called on the calling thread by every MediaModule(), before it loads the module or
// waits for its load; answers the watch it replaced.
using MediaModuleWatch = void (*)();
MediaModuleWatch setMediaModuleWatch(MediaModuleWatch watch);

}  // namespace platform::media
