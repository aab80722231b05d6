/*
 * Measures a run on the steady clock and formats seconds as minutes and seconds.
 */
#include "GUI/Services/ElapsedTime.h"

#include <cmath>

#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui {

QString secondsToTimeString(double seconds) {
    // Sign and fraction are dropped, so -65.9 gives 1:05.
    const auto whole = static_cast<long long>(std::fabs(seconds));
    const long long minutes = whole / 60;
    const long long rest = whole % 60;
    return QStringLiteral("%1%2%3")
        .arg(minutes)
        .arg(rest > 9 ? QStringLiteral(":") : QStringLiteral(":0"))
        .arg(rest);
}

double ElapsedTime::wholeSeconds() const {
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - start_;
    const double scale = platform::kit::timeScale();
    // A scale of zero or less counts as 1; at 0.5, 10 real seconds give 20.
    return std::floor(std::fabs(real.count() / (scale > 0 ? scale : 1.0)));
}

}  // namespace gui
