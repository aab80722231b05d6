#pragma once
// imagetool span: spreads a folder over as many discs as it needs, one image per disc.

#include <span>

int RunSpanCommand(std::span<char*> args);
