#include "Base/EventCount.h"

namespace engine {

void EventCount::Announce() {
    epoch_.fetch_add(1, std::memory_order_seq_cst);
    if (waiters_.load(std::memory_order_seq_cst) == 0)
        return;
    // A waiter counted itself before it looked at the epoch; once it holds no lock it waits.
    { std::lock_guard<std::mutex> passed(mutex_); }
    leader_.notify_one();  // the only thread ever waiting there
}

// The first waiter leads: it alone sleeps on `leader_`. When it leaves, announced or timed
// out, it wakes the followers, who go on or choose a new leader among themselves.
void EventCount::WaitFor(uint64_t seen, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const auto announced = [&] { return epoch_.load(std::memory_order_seq_cst) != seen; };
    std::unique_lock<std::mutex> lock(mutex_);
    waiters_.fetch_add(1, std::memory_order_seq_cst);
    while (!announced()) {
        if (!leaderWaits_) {
            leaderWaits_ = true;
            leader_.wait_until(lock, deadline, announced);
            leaderWaits_ = false;
            const bool wakeFollowers = followers_ != 0;
            lock.unlock();
            if (wakeFollowers)
                followersWake_.notify_all();
            break;
        }
        ++followers_;
        const std::cv_status status = followersWake_.wait_until(lock, deadline);
        --followers_;
        if (status == std::cv_status::timeout)
            break;
    }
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
