#pragma once
// Starts a helper program from an argument vector (never through a shell) and waits for it,
// for a bounded time.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::drive {

// A mount tool that hangs (a dead disk service, a stuck drive) must not hold up its caller.
inline constexpr uint32_t kProgramTimeoutMs = 30'000;

// The program's exit status, or -1 when it could not be started, did not exit normally or ran
// longer than `timeoutMs` on the engine's clock (it is then killed and reaped, and `timedOut`,
// when given, is set). argv[0] is looked up on PATH; its output goes to /dev/null.
int RunProgram(const std::vector<std::string>& argv, uint32_t timeoutMs = kProgramTimeoutMs,
               bool* timedOut = nullptr);

// True when `name` is an executable file on PATH.
bool ProgramOnPath(const std::string& name);

}  // namespace platform::drive
