#pragma once
// Loads the media module on first use, so that programs map FFmpeg, cairo and pango only
// once a job decodes audio or draws a menu still.

#include "Platform/Media/MediaCalls.h"

namespace platform::media {

// The module's calls; null (the cause in the diagnostics) when it cannot be loaded.
const MediaCalls* MediaModule();

}  // namespace platform::media
