/*
 * Passes whole documents from callers to one writer thread through a single slot, pending_, which
 * mutex_ guards together with the state flags. wake_ tells the thread that there is a document or
 * an end to come, and idle_ tells flush() that a write has finished.
 */
#include "Platform/Kit/Core/Files/LatestFileWriter.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Files/SaveFile.h"

namespace platform::kit {

LatestFileWriter::LatestFileWriter(QString path, const char* what)
    : path_(std::move(path)), what_(what) {}

LatestFileWriter::~LatestFileWriter() {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

void LatestFileWriter::write(QByteArray document) {
    {
        std::lock_guard<std::mutex> guard(mutex_);
        pending_ = std::move(document);
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

bool LatestFileWriter::flush() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Both conditions are needed: during a write pending_ is already empty, but the document is
    // not yet on disk.
    idle_.wait(lock, [this] { return !pending_ && !writing_; });
    return !std::exchange(failed_, false);
}

void LatestFileWriter::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (!pending_)
            return;  // stopping, and everything is written
        const QByteArray document = std::move(*pending_);
        pending_.reset();
        writing_ = true;
        // The disk work runs unlocked, so write() can fill pending_ meanwhile; if B and then C
        // arrive while A is being written, only C is left for the next turn.
        lock.unlock();
        const bool written = WriteNow(document);
        lock.lock();
        writing_ = false;
        failed_ = failed_ || !written;
        idle_.notify_all();
    }
}

bool LatestFileWriter::WriteNow(const QByteArray& document) const {
    if (QDir().mkpath(QFileInfo(path_).absolutePath()) && writeFileAtomically(path_, document))
        return true;
    engine::DiagLine("%s: %s could not be written", what_, qPrintable(path_));
    return false;
}

}  // namespace platform::kit
