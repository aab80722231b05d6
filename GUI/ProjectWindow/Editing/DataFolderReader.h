#pragma once
// Reads the folders chosen for a data layout on a worker thread before the outline takes
// them, so that a folder of thousands of files never holds the window: the worker walks
// every level (the slow part, on a slow or busy disk), the window shows the count as it
// goes, and the layout is built on the main thread from what the system now has at hand.

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace platform::kit {
class Timer;
}

namespace gui {

class DataFolderReader {
  public:
    // Polls `cancelled` and reports `progress` (items read so far) every tenth of a second;
    // `done` runs once, on the main thread, with whether the walk completed.
    DataFolderReader(const QStringList& folders, std::function<bool()> cancelled,
                     std::function<void(uint64_t items)> progress,
                     std::function<void(bool completed)> done);
    // Stops the walk and waits for it; `done` is not called.
    ~DataFolderReader();
    DataFolderReader(const DataFolderReader&) = delete;
    DataFolderReader& operator=(const DataFolderReader&) = delete;

    bool isRunning() const { return running_; }

  private:
    void Poll();

    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<uint64_t> items_{0};
    bool running_ = true;
    std::function<bool()> cancelled_;
    std::function<void(uint64_t)> progress_;
    std::function<void(bool)> done_;
    QPointer<platform::kit::Timer> timer_;
    std::jthread worker_;
};

}  // namespace gui
