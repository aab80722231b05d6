#pragma once
// imagetool medium: media of the emulated recorder kept in state files (new, import, export).

#include <span>

int RunMediumCommand(std::span<char*> args);
