#pragma once
// Where the files an offer's reading opens were read while the recorder lives: each path, on
// the main thread or on a worker.

#include <QStringList>

#include <mutex>

#include "Platform/Kit/Core/Threads/MainThread.h"

namespace testsupport {

template <class Offer>
class ReadRecorder {
  public:
    ReadRecorder() {
        Offer::setWatch([this](const QString& path) {
            const std::lock_guard<std::mutex> lock(mutex_);
            (platform::kit::isMainThread() ? main_ : workers_) << path;
        });
    }
    ~ReadRecorder() { Offer::setWatch({}); }
    ReadRecorder(const ReadRecorder&) = delete;
    ReadRecorder& operator=(const ReadRecorder&) = delete;

    QStringList onMainThread() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return main_;
    }
    QStringList onWorkers() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return workers_;
    }

  private:
    mutable std::mutex mutex_;
    QStringList main_;
    QStringList workers_;
};

}  // namespace testsupport
