/*
 * Holds a tool run open: a script notes its process id in a file beside itself and then sleeps,
 * and callers poll that file to learn that it has started. ScopedPath can put the script's folder
 * on PATH. Both waiting loops look again after a millisecond and have no time limit of their own.
 */
#include "tests/support/HangingTool.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testsupport {
namespace {

std::filesystem::path PidFile(const std::filesystem::path& dir, const std::string& name) {
    return dir / (name + ".pid");
}

}  // namespace

void WriteHangingTool(const std::filesystem::path& dir, const std::string& name) {
    const auto script = dir / name;
    const auto pid = PidFile(dir, name).string();
    // The script sets its own PATH, as the caller's may hold neither mv nor sleep. The id is
    // written aside and renamed, so a reader never sees half a number, and exec lets the sleep
    // keep the noted id.
    std::ofstream(script) << "#!/bin/sh\n"
                          << "PATH=/usr/bin:/bin\n"
                          << "echo $$ > '" << pid << ".new' && mv '" << pid << ".new' '" << pid
                          << "'\n"
                          << "exec sleep 100000\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

pid_t HangingToolPid(const std::filesystem::path& dir, const std::string& name) {
    pid_t pid = 0;
    std::ifstream(PidFile(dir, name)) >> pid;
    return pid;
}

pid_t AwaitHangingTool(const std::filesystem::path& dir, const std::string& name) {
    pid_t pid = 0;
    while ((pid = HangingToolPid(dir, name)) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pid;
}

bool ProcessExists(pid_t pid) {
    // Signal 0 is not delivered, it just probes; a refusal such as EPERM still means that the
    // process exists.
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

ScopedPath::ScopedPath(const std::string& path) {
    const char* previous = std::getenv("PATH");
    // An unset PATH is told apart from an empty one, so that the destructor can unset it again.
    hadPrevious_ = previous != nullptr;
    previous_ = hadPrevious_ ? previous : "";
    setenv("PATH", path.c_str(), 1);
}

ScopedPath::~ScopedPath() {
    if (hadPrevious_)
        setenv("PATH", previous_.c_str(), 1);
    else
        unsetenv("PATH");
}

void HeldClock::SleepMs(uint32_t /*ms*/) {
    ++sleeps_;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void HeldClock::AwaitSleeper() const {
    while (sleeps_.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace testsupport
