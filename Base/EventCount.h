#pragma once
// Waits that end when something changes, without a poll. A waiter takes Epoch() before it
// looks at what it waits for and then waits past that epoch; whoever changes such a thing
// announces it afterwards, so no change can slip between the look and the wait.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace engine {

class EventCount {
  public:
    uint64_t Epoch() const { return epoch_.load(std::memory_order_seq_cst); }
    // Wakes every waiter; costs no system call while nobody waits, and one wake-up however
    // many wait: one waiter, the leader, sleeps for the announcement and wakes the others.
    void Announce();
    // Returns once an announcement came after `seen`, or when `timeout` ran out.
    void WaitFor(uint64_t seen, std::chrono::milliseconds timeout);

  private:
    std::atomic<uint64_t> epoch_{0};
    std::atomic<uint32_t> waiters_{0};
    std::mutex mutex_;
    bool leaderWaits_ = false;  // guarded by mutex_, as followers_ is
    uint32_t followers_ = 0;
    std::condition_variable leader_;
    std::condition_variable followersWake_;
};

// The event counts the burn threads wait on: a destination waits for a block filled (or the
// end of reading), the producer for a block taken. The burn's stop and done flags announce on
// both, so every waiting thread sees them.
EventCount& BlocksFilled();
EventCount& BlocksTaken();

// Announces on both.
void AnnounceToAll();

// An atomic flag that announces each change of its value to every waiting burn thread, so
// one waiting for it wakes at once. Stores that keep the value announce nothing: waiters that
// store what they find would otherwise wake each other in turn.
class AnnouncedFlag : public std::atomic<bool> {
  public:
    using std::atomic<bool>::atomic;
    void store(bool value, std::memory_order order = std::memory_order_seq_cst) noexcept {
        if (exchange(value, order) != value)
            AnnounceToAll();
    }
    bool operator=(bool value) noexcept {
        store(value);
        return value;
    }

  private:
    // Writes that would not be announced.
    using std::atomic<bool>::compare_exchange_strong;
    using std::atomic<bool>::compare_exchange_weak;
    using std::atomic<bool>::exchange;
};

}  // namespace engine
