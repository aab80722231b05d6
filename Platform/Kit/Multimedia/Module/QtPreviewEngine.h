/*
 * Declares the maker of the Qt Multimedia engine behind preview players.
 */
#pragma once

#include <memory>

#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {

std::unique_ptr<PreviewEngine> makeQtPreviewEngine();

}  // namespace platform::kit
