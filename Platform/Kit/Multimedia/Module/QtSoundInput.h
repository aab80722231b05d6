/*
 * Declares how the sound module lists the machine's sound inputs and opens one.
 */
#pragma once

#include <memory>
#include <vector>

#include "Platform/Kit/Multimedia/SoundCalls.h"

namespace platform::kit {

std::vector<AudioInput> qtSoundInputs();
std::unique_ptr<SoundInput> openQtSoundInput(const QByteArray& id, QString* error);

}  // namespace platform::kit
