/*
 * Runs callbacks from a QTimer whose timeouts go through Tick(), which drops or postpones them by
 * validity and mode. Intervals and sleeps pass through Scaled(), which reads the shared factor
 * when called, so a running timer keeps its interval. The tracking probe is shared too, and is
 * asked when a DefaultOnly timer ticks.
 */
#include "Platform/Kit/Core/Threads/Timer.h"

#include <QCoreApplication>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace platform::kit {
namespace {

std::atomic<double> g_timeScale{1.0};

struct Probe {
    std::mutex mutex;
    std::function<bool()> tracking;
};

Probe& TrackingProbe() {
    static Probe probe;
    return probe;
}

bool UserIsTracking() {
    // Held while the probe runs, so the probe must not call setEventTrackingProbe().
    std::lock_guard<std::mutex> guard(TrackingProbe().mutex);
    return TrackingProbe().tracking && TrackingProbe().tracking();
}

std::chrono::microseconds Scaled(double seconds) {
    const double us = std::max(0.0, seconds * timeScale() * 1e6);
    return std::chrono::microseconds(static_cast<long long>(std::llround(us)));
}

}  // namespace

Timer* Timer::scheduled(double seconds, bool repeats, Callback callback, QObject* owner,
                        Mode mode) {
    return new Timer(seconds, repeats, std::move(callback), owner, mode);
}

Timer::Timer(double seconds, bool repeats, Callback callback, QObject* owner, Mode mode)
    : QObject(owner != nullptr ? owner : QCoreApplication::instance()),
      callback_(std::move(callback)),
      repeats_(repeats),
      mode_(mode) {
    // Fractions of a millisecond are cut off: 0.25 s at a factor of 0.01 is 2,500 us and gives 2
    // ms.
    const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(Scaled(seconds));
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setSingleShot(!repeats);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    timer_.start(interval);
}

void Timer::Tick() {
    if (!valid_)
        return;
    if (mode_ == Mode::DefaultOnly && UserIsTracking()) {
        // The restart waits the full interval again; a repeating timer just loses this tick.
        if (!repeats_)
            timer_.start();  // a one-shot tick waits until the tracking ends
        return;
    }
    const QPointer<Timer> self(this);  // the callback may close what owns the timer
    callback_(*this);
    // A null self means this object is gone, so repeats_ must not be read.
    if (self && !repeats_)
        invalidate();
}

void Timer::invalidate() {
    timer_.stop();
    valid_ = false;
    // A one-shot whose callback invalidated it comes here a second time from Tick().
    if (!deleting_) {
        deleting_ = true;
        deleteLater();
    }
}

void setTimeScale(double factor) {
    g_timeScale.store(factor);
}

double timeScale() {
    return g_timeScale.load();
}

void sleepFor(double seconds) {
    std::this_thread::sleep_for(Scaled(seconds));
}

void setEventTrackingProbe(std::function<bool()> probe) {
    std::lock_guard<std::mutex> guard(TrackingProbe().mutex);
    TrackingProbe().tracking = std::move(probe);
}

}  // namespace platform::kit
