#pragma once
// Stand-ins for helper programs that never end, put on PATH, and a clock whose time stands
// until the test moves it: together they hold a bounded tool run open as long as a test needs.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "Base/Clock.h"

namespace testsupport {

// Writes an executable script `name` into `dir` that notes its process id and then sleeps
// until it is killed.
void WriteHangingTool(const std::filesystem::path& dir, const std::string& name);
// The process id the tool noted; 0 while it has not started yet.
pid_t HangingToolPid(const std::filesystem::path& dir, const std::string& name);
// Waits until the tool has started; its process id.
pid_t AwaitHangingTool(const std::filesystem::path& dir, const std::string& name);
// True while the process exists (a zombie that nobody reaped counts as existing).
bool ProcessExists(pid_t pid);

// Replaces PATH until the guard leaves scope. Not while other threads look at the environment.
class ScopedPath {
  public:
    explicit ScopedPath(const std::string& path);
    ~ScopedPath();
    ScopedPath(const ScopedPath&) = delete;
    ScopedPath& operator=(const ScopedPath&) = delete;

  private:
    std::string previous_;
    bool hadPrevious_;
};

// Time moves only by Advance; a sleep passes one real millisecond, so pollers let others run.
class HeldClock final : public engine::Clock {
  public:
    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override;
    void Advance(uint64_t ms) { now_ += ms; }
    // Until a waiter has slept once: only then has it read its start time, so an
    // advance cannot land before it and leave it waiting for ever.
    void AwaitSleeper() const;

  private:
    std::atomic<uint64_t> now_{0};
    std::atomic<uint64_t> sleeps_{0};
};

}  // namespace testsupport
