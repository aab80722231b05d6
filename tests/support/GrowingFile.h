#pragma once
// A file a writer thread keeps appending to while a test reads it: the reader must decide on
// what the file says, not on how far it has grown. The test waits for the first append, not
// for a time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Appends `chunk` to `path` until told to stop (or a bound is met); says when it first wrote.
class GrowingFile {
  public:
    GrowingFile(std::filesystem::path path, std::string chunk)
        : path_(std::move(path)), chunk_(std::move(chunk)), writer_([this] { Write(); }) {
        std::unique_lock lock(mutex_);
        grew_.wait(lock, [this] { return appended_ > 0; });
    }
    ~GrowingFile() {
        stop_ = true;
        writer_.join();
    }
    // The appends made so far.
    size_t appended() const { return appended_.load(); }

  private:
    void Write() {
        std::ofstream out(path_, std::ios::binary | std::ios::app);
        constexpr size_t kMostBytes = size_t{48} << 20;
        for (size_t written = 0; !stop_ && written < kMostBytes; written += chunk_.size()) {
            out.write(chunk_.data(), static_cast<std::streamsize>(chunk_.size()));
            out.flush();
            {
                std::lock_guard lock(mutex_);
                ++appended_;
            }
            grew_.notify_all();
        }
    }

    std::filesystem::path path_;
    std::string chunk_;
    std::mutex mutex_;
    std::condition_variable grew_;
    std::atomic<size_t> appended_{0};
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

}  // namespace testsupport
