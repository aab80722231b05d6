#pragma once
// imagetool burn: a whole burn of a folder through the engine's threads, to emulated
// recorders or image files, polled the way a window polls it.

#include <span>

int RunBurnCommand(std::span<char*> args);
