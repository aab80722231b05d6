#pragma once
// imagetool mpeg: prints what the scanner finds in an MPEG program stream.

#include <span>

int RunMpegCommand(std::span<char*> args);
