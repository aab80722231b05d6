#include "Base/EventCount.h"

namespace engine {

void EventCount::Announce() {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) == 0)
        return;
    // A waiter counted itself before it looked at the epoch; once it holds no lock it waits.
    { std::lock_guard<std::mutex> passed(mutex_); }
    wake_.notify_all();
}

void EventCount::WaitFor(uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    wake_.wait_for(lock, timeout, [&] { return epoch_.load(std::memory_order_seq_cst) != seen; });
    waiters_.fetch_sub(1, std::memory_order_seq_cst);
}

EventCount& BlocksFilled() {
    static EventCount events;
    return events;
}

EventCount& BlocksTaken() {
    static EventCount events;
    return events;
}

void AnnounceToAll() {
    BlocksFilled().Announce();
    BlocksTaken().Announce();
}

}  // namespace engine
