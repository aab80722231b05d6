#pragma once
// Starts a helper program from an argument vector (never through a shell) and waits for it.

#include <string>
#include <vector>

namespace platform::drive {

// The program's exit status, or -1 when it could not be started or did not exit normally.
// argv[0] is looked up on PATH; its output goes to /dev/null.
int RunProgram(const std::vector<std::string>& argv);

// True when `name` is an executable file on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace platform::drive
