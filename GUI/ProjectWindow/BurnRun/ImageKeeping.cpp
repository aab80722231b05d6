/*
 * Runs a file move on a detached worker while its owner polls progress and result. The two sides
 * meet only in the shared block.
 */
#include "GUI/ProjectWindow/BurnRun/ImageKeeping.h"

#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {

ImageKeeping::ImageKeeping(const QString& image, const QString& chosen)
    : image_(image), chosen_(chosen) {
    // The worker holds its own shared pointer and copies of both paths, so it can outlive this
    // object.
    platform::kit::detachThread([shared = shared_, image, chosen] {
        const auto result = platform::kit::moveFile(
            image, chosen, shared->cancelled,
            [&shared](std::int64_t done, std::int64_t total) {
                // 1 of 4 bytes gives 25; a total of 0 gives 100.
                shared->percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
            },
            &shared->reason);
        shared->result = result;
        // Set last: whoever sees it true also sees the final result and reason.
        shared->ended = true;
    });
}

ImageKeeping::~ImageKeeping() {
    cancel();
}

void ImageKeeping::cancel() {
    shared_->cancelled = true;
}

int ImageKeeping::percent() const {
    return shared_->percent.load();
}

std::optional<platform::kit::FileMoveResult> ImageKeeping::result() const {
    if (!shared_->ended.load())
        return std::nullopt;
    return shared_->result.load();
}

}  // namespace gui
