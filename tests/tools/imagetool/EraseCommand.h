#pragma once
// imagetool erase: a rewritable disc erased the way the erase window does it.

#include <span>

int RunEraseCommand(std::span<char*> args);
