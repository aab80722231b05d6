#include "Platform/Drive/ProgramRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "Base/Clock.h"

extern char** environ;

namespace platform::drive {
namespace {

class SpawnActions {
  public:
    SpawnActions() {
        posix_spawn_file_actions_init(&actions_);
        posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions_, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
  public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

void WaitFor(pid_t pid, int* status) {
    while (waitpid(pid, status, 0) < 0 && errno == EINTR) {
    }
}

enum class Wait : uint8_t { Ended, Failed, TimedOut };

Wait WaitBounded(pid_t pid, uint32_t timeoutMs, int* status) {
    constexpr uint32_t kPollMs = 10;
    engine::Clock& clock = engine::CurrentClock();
    const uint64_t start = clock.NowMs();
    for (;;) {
        // Read before the look, so a program that ended while this thread was held up past
        // the bound is reaped, not killed.
        const bool lastLook = clock.NowMs() - start >= timeoutMs;
        const pid_t done = waitpid(pid, status, WNOHANG);
        if (done == pid)
            return Wait::Ended;
        if (done < 0 && errno != EINTR)
            return Wait::Failed;
        if (lastLook)
            return Wait::TimedOut;
        clock.SleepMs(kPollMs);
    }
}

}  // namespace

int RunProgram(const std::vector<std::string>& argv, uint32_t timeoutMs, bool* timedOut) {
    if (timedOut != nullptr)
        *timedOut = false;
    if (argv.empty() || argv[0].empty())
        return -1;
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    SpawnActions actions;
    SpawnAttributes attributes;
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ) != 0)
        return -1;
    int status = 0;
    switch (WaitBounded(pid, timeoutMs, &status)) {
        case Wait::Ended:
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        case Wait::Failed:
            return -1;
        case Wait::TimedOut:
            break;
    }
    // Its own process group: helpers the tool started go with it.
    ::kill(-pid, SIGKILL);
    WaitFor(pid, &status);
    if (timedOut != nullptr)
        *timedOut = true;
    return -1;
}

bool ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

}  // namespace platform::drive
