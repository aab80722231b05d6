#pragma once
// Timers of the main thread's loop, and sleeps of workers, both scaled by one factor so that
// tests can run second-long waits in milliseconds.

#include <QObject>
#include <QTimer>

#include <functional>

namespace platform::kit {

class Timer final : public QObject {
  public:
    using Callback = std::function<void(Timer&)>;
    enum class Mode {
        Common,       // ticks whatever the user does
        DefaultOnly,  // skips its ticks while a menu or pop-up is being tracked
    };

    // A timer of `seconds` (times the time scale) on the main thread's loop; main thread
    // only. It belongs to `owner` (the application object when null) and ends with it. A
    // one-shot timer is invalidated after its tick. Hold it in a QPointer: an invalidated
    // timer goes away.
    static Timer* scheduled(double seconds, bool repeats, Callback callback,
                            QObject* owner = nullptr, Mode mode = Mode::Common);

    // Stops the timer for good; it is deleted later. Safe from inside its own callback.
    void invalidate();
    bool isValid() const { return valid_; }

  private:
    Timer(double seconds, bool repeats, Callback callback, QObject* owner, Mode mode);
    void Tick();

    QTimer timer_;
    Callback callback_;
    const bool repeats_;
    const Mode mode_;
    bool valid_ = true;
    bool deleting_ = false;
};

// Multiplies every later timer interval and sleepFor() (1 by default).
void setTimeScale(double factor);
double timeScale();
// Blocks the calling thread for `seconds` times the time scale.
void sleepFor(double seconds);

// Whether the user is tracking a menu or pop-up; installed by the widget layer.
void setEventTrackingProbe(std::function<bool()> probe);

}  // namespace platform::kit
