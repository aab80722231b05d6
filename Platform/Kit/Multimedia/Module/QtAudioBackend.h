#pragma once

#include <memory>

#include "Platform/Kit/Multimedia/AudioBackend.h"

namespace platform::kit {

// The backend over Qt Multimedia and the sound server.
std::shared_ptr<AudioBackend> makeQtAudioBackend();

}  // namespace platform::kit
