#pragma once
// imagetool sessions: lists the sessions of an emulated disc and imports one into a tree.

#include <span>

int RunSessionsCommand(std::span<char*> args);
