#pragma once
// imagetool avtrack: writes the sectors of one Video CD movie track to a file.

#include <span>

int RunAvTrackCommand(std::span<char*> args);
