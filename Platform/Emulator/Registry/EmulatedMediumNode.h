#pragma once
// The block driver of an emulated drive: it asks the recorder with the commands a kernel's
// cdrom driver sends, on a channel of its own, whether or not the drive gives us one.

#include <memory>

#include "Platform/Drive/MediumNode.h"
#include "Platform/Emulator/EmulatedRecorder.h"

namespace platform::emulator {

std::unique_ptr<drive::MediumNode> OpenEmulatedMediumNode(EmulatedRecorder& recorder);

}  // namespace platform::emulator
