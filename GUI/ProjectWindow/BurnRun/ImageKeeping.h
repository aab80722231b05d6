#pragma once
// Keeping a copy's temporary image where the user chose: the move runs on a worker (across
// file systems it copies gigabytes) and the window polls it. What is kept is whole or absent.

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

#include "Platform/Kit/Core/Files/FileMove.h"

namespace gui {

class ImageKeeping {
  public:
    // Starts the move of `image` to `chosen`.
    ImageKeeping(const QString& image, const QString& chosen);
    // Cancels a move under way: the worker ends on its own and leaves nothing at `chosen`.
    ~ImageKeeping();
    ImageKeeping(const ImageKeeping&) = delete;
    ImageKeeping& operator=(const ImageKeeping&) = delete;

    void cancel();
    int percent() const;
    // Empty while the worker runs.
    std::optional<platform::kit::FileMoveResult> result() const;
    // Why the move failed, as the system said; read once result() is there.
    QString reason() const { return shared_->reason; }
    const QString& image() const { return image_; }
    const QString& chosen() const { return chosen_; }

  private:
    struct Shared {
        std::atomic<bool> cancelled{false};
        std::atomic<int> percent{0};
        std::atomic<bool> ended{false};
        std::atomic<platform::kit::FileMoveResult> result{platform::kit::FileMoveResult::kFailed};
        QString reason;  // written before `ended`
    };
    QString image_;
    QString chosen_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace gui
