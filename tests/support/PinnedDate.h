#pragma once
// Dates for tests that compare images: a generator reads "now" from the engine's date source.

#include <ctime>

#include "Base/DateSource.h"

namespace testsupport {

// 2024-05-17 12:34:56 UTC: any fixed moment will do.
inline constexpr std::time_t kPinnedDate = 1715949296;

// Holds the date still while it lives, so every image made meanwhile carries the same dates.
class PinnedDate {
  public:
    explicit PinnedDate(std::time_t date = kPinnedDate) : source_(date), scope_(source_) {}

  private:
    engine::SetDateSource source_;
    engine::ScopedDateSource scope_;
};

}  // namespace testsupport
