#pragma once
// Long work of the main thread done a slice per turn of its event loop: each turn takes at
// least a fixed number of units, then stops once it has held the loop for its budget. Small
// jobs end in their first turn whatever the clock says.

#include <QElapsedTimer>

#include <algorithm>
#include <cstddef>

namespace platform::kit {

class TurnSlice {
  public:
    // Well under the 100 ms a window may wait, on a machine busy with other work too.
    static constexpr int kBudgetMs = 20;
    static constexpr int kMinimumUnits = 1024;

    explicit TurnSlice(int minimumUnits = kMinimumUnits) : minimum_(minimumUnits) {
        clock_.start();
    }
    // Whether one more unit fits into this turn; counts it.
    bool more() {
        ++done_;
        if (done_ <= minimum_ || done_ % kUnitsPerLook != 0)
            return true;
        spent_ = spent_ || clock_.elapsed() >= kBudgetMs;
        return !spent_;
    }

  private:
    static constexpr int kUnitsPerLook = 64;
    QElapsedTimer clock_;
    int minimum_;
    int done_ = 0;
    bool spent_ = false;
};

// The same for work done in batches sized before they run: each batch is sized from how long
// the one before took, so that it takes about the budget of a turn.
class TurnBatch {
  public:
    static constexpr std::size_t kFewest = 256;

    explicit TurnBatch(std::size_t first) : size_(std::max(first, kFewest)) {}
    std::size_t size() const { return size_; }
    // The batch just done took `ms`.
    void took(double ms) {
        const double fitting =
            static_cast<double>(size_) * TurnSlice::kBudgetMs / std::max(ms, 0.5);
        size_ = std::clamp(static_cast<std::size_t>(fitting), kFewest, size_ * 4);
    }

  private:
    std::size_t size_;
};

}  // namespace platform::kit
