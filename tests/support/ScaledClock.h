#pragma once
// The scaled clocks of the tests: the engine's ScaledClock, and the one the emulated drives'
// QM_EMULATED_TIME_SCALE installs (the interposer, imagetool).

#include "Base/Clock.h"
#include "Platform/Emulator/Observing/EmulatedTime.h"

namespace testsupport {

using engine::ScaledClock;
using platform::emulator::ScaledClockFromEnvironment;

}  // namespace testsupport
