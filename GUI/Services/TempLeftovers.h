#pragma once
// What runs that ended without their quit (killed, crashed) left in their temporary folders: a
// start sets each such folder aside under a name of its own, so that this run makes its folder
// anew, and removes what was set aside, also by an earlier start cut short, on a worker: a
// million files take tens of seconds to delete and the windows must not wait for them. A
// folder that a running program holds the lock of is neither set aside nor removed; only
// folders of this user's are, and no link is followed.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

// Inside every temporary folder a program uses: it holds a shared lock on it while it runs.
inline constexpr char kTempFolderLockName[] = ".quillmar-lock";

// Deletes the folder at `path` unless a running program holds its lock.
void removeTempFolderUnlessLocked(const std::string& path);

class TempLeftovers {
  public:
    // Called on the worker once the folders are set aside, before anything is removed; the
    // token tells when the start's end asks the worker to stop.
    using Pause = std::function<void(const std::stop_token& stop)>;

    // Starts the worker for the temporary folders at `folders` (full paths, ours by name).
    explicit TempLeftovers(std::vector<std::string> folders);
    // Stops the removal at its next item and waits for the worker: what is left stays set
    // aside for the next start.
    ~TempLeftovers();
    TempLeftovers(const TempLeftovers&) = delete;
    TempLeftovers& operator=(const TempLeftovers&) = delete;

    // Waits until the folders are set aside (a few calls each): until then a folder this run
    // makes would be taken for a leftover.
    void waitSetAside();
    // Test hook: waits until everything set aside is removed.
    void waitRemoved();
    // Test hook: every later start's worker calls `pause` between setting aside and removing.
    static void setPauseForTesting(Pause pause);

  private:
    enum class Stage { kStarting, kSetAside, kRemoved };
    void Run(const std::stop_token& stop);
    void Reach(Stage stage);
    void WaitFor(Stage stage);

    const std::vector<std::string> folders_;
    std::mutex mutex_;
    std::condition_variable reached_;
    Stage stage_ = Stage::kStarting;
    std::jthread worker_;  // last: started once the rest is made
};
