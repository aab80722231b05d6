#pragma once
// Where the engine takes "now" for the dates it writes into images and discs. Each image reads it
// once, so its dates agree with each other; tests install a source of their own so that two
// images made a second apart still compare equal.

#include <atomic>
#include <ctime>

namespace engine {

class DateSource {
  public:
    virtual ~DateSource() = default;
    // Seconds since the Unix epoch.
    virtual std::time_t Now() = 0;
};

// The source in force: the system's wall clock unless a test installed another.
DateSource& CurrentDateSource();

// CurrentDateSource().Now() as local broken-down time.
std::tm LocalDateNow();

// Installs `source` until the guard leaves scope (tests). Not for use while engine threads run.
class ScopedDateSource {
  public:
    explicit ScopedDateSource(DateSource& source);
    ~ScopedDateSource();
    ScopedDateSource(const ScopedDateSource&) = delete;
    ScopedDateSource& operator=(const ScopedDateSource&) = delete;

  private:
    DateSource* previous_;
};

// A date that moves `step` seconds after every read: 0 holds it still, 1 is a clock that ticks
// between any two reads.
class SetDateSource final : public DateSource {
  public:
    explicit SetDateSource(std::time_t date, std::time_t step = 0) : date_(date), step_(step) {}
    std::time_t Now() override { return date_.fetch_add(step_, std::memory_order_relaxed); }

  private:
    std::atomic<std::time_t> date_;
    const std::time_t step_;
};

}  // namespace engine
