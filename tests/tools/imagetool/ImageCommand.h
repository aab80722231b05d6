#pragma once
// imagetool image: streams a folder as a data-disc image through the engine's generators.

#include <span>

int RunImageCommand(std::span<char*> args);
