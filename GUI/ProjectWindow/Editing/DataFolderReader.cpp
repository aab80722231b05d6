/*
 * A worker thread walks the folders and shares only three atomics with the rest: a stop flag, a
 * finished flag and the count. A repeating timer polls them and makes the callbacks, so none runs
 * on the worker.
 */
#include "GUI/ProjectWindow/Editing/DataFolderReader.h"

#include <QDirIterator>

#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

DataFolderReader::DataFolderReader(const QStringList& folders, std::function<bool()> cancelled,
                                   std::function<void(uint64_t items)> progress,
                                   std::function<void(bool completed)> done)
    : cancelled_(std::move(cancelled)), progress_(std::move(progress)), done_(std::move(done)) {
    timer_ = platform::kit::Timer::scheduled(0.1, true, [this](platform::kit::Timer&) { Poll(); });
    worker_ = std::jthread([this, folders] {
        for (const QString& folder : folders) {
            // Links are not followed: the layout takes them as they are.
            QDirIterator it(folder,
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (!stop_ && it.hasNext()) {
                it.nextFileInfo().size();  // the item's facts, as the layout will ask them
                ++items_;
            }
        }
        // Set after a stopped walk too, so Poll ends either way.
        finished_ = true;
    });
}

DataFolderReader::~DataFolderReader() {
    stop_ = true;
    // The worker uses this object's atomics, so it must end before they are destroyed.
    if (worker_.joinable())
        worker_.join();
    if (timer_ != nullptr)
        timer_->invalidate();
}

void DataFolderReader::Poll() {
    if (!running_)
        return;
    if (cancelled_ && cancelled_())
        stop_ = true;
    if (progress_)
        progress_(items_);
    if (!finished_)
        return;
    // Cleared before `done_`, which therefore sees isRunning() as false.
    running_ = false;
    if (timer_ != nullptr)
        timer_->invalidate();
    // A cancel first seen in this same poll still reports false, even though the walk had ended.
    if (done_)
        done_(!stop_);
}

}  // namespace gui
