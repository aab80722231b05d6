#pragma once
// The elapsed-time displays of the long-running windows (erase, track extraction).

#include <QString>

#include <chrono>

namespace gui {

// Whole minutes, ":" and two-digit seconds: 0 gives 0:00, 65 gives 1:05, 3,600 gives 60:00.
QString secondsToTimeString(double seconds);

// The start of a run. Its seconds pass at the window timers' scale, so that tests which speed
// the timers up see the displayed time run as fast.
class ElapsedTime {
  public:
    ElapsedTime() { restart(); }
    void restart() { start_ = std::chrono::steady_clock::now(); }
    // Whole seconds since the start.
    double wholeSeconds() const;

  private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace gui
