/*
 * Holds the date source in force in an atomic pointer, at first the system's clock, and lets
 * ScopedDateSource replace it for a scope.
 */
#include "Base/DateSource.h"

namespace engine {
namespace {

class WallClockDates final : public DateSource {
  public:
    std::time_t Now() override { return std::time(nullptr); }
};

WallClockDates g_wallClock;
std::atomic<DateSource*> g_source{&g_wallClock};

}  // namespace

DateSource& CurrentDateSource() {
    return *g_source.load(std::memory_order_acquire);
}

std::tm LocalDateNow() {
    // Read once, so all fields of the result belong to the same instant.
    const std::time_t now = CurrentDateSource().Now();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

ScopedDateSource::ScopedDateSource(DateSource& source) : previous_(g_source.exchange(&source)) {}
ScopedDateSource::~ScopedDateSource() {
    g_source.store(previous_);
}

}  // namespace engine
