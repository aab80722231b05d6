/*
 * Keeps the burn records behind numeric handles. BP_Create stores a record in a process-wide
 * registry and hands out its id together with the address of its shared data; the other calls look
 * the id up again, so an unknown or deleted handle is noticed. One mutex guards the map, but not
 * the use of a record after it has been found.
 */
#include "Engine/Burn/BurnHandle.h"

#include <mutex>
#include <new>
#include <unordered_map>

#include "Base/EngineErrors.h"

namespace {

// Ids are never reused, so a deleted handle stays unknown for good.
class HandleRegistry {
  public:
    BPRef Add(std::unique_ptr<myBP_Pack> record) {
        std::lock_guard<std::mutex> guard(lock_);
        // Skips 0, which stands for no handle, and any id still in use.
        do {
            ++lastId_;
        } while (lastId_ == 0 || records_.contains(lastId_));
        records_.emplace(lastId_, std::move(record));
        return lastId_;
    }
    // The pointer is used after the lock is released, so the caller must make sure that the handle
    // is not deleted meanwhile.
    myBP_Pack* Find(BPRef ref) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = records_.find(ref);
        return found == records_.end() ? nullptr : found->second.get();
    }
    // Sets the stop flag under the lock, so a BP_Delete on another thread cannot free the
    // record in between.
    bool Abort(BPRef ref) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = records_.find(ref);
        if (found == records_.end())
            return false;
        found->second->bPrepareStop.store(true, std::memory_order_release);
        found->second->shared.bAbort.store(true, std::memory_order_release);
        return true;
    }
    // Hands ownership out, so the record is destroyed after the lock is released, not under it.
    std::unique_ptr<myBP_Pack> Remove(BPRef ref) {
        std::lock_guard<std::mutex> guard(lock_);
        auto found = records_.find(ref);
        if (found == records_.end())
            return nullptr;
        std::unique_ptr<myBP_Pack> record = std::move(found->second);
        records_.erase(found);
        return record;
    }

  private:
    std::mutex lock_;
    std::unordered_map<BPRef, std::unique_ptr<myBP_Pack>> records_;
    BPRef lastId_ = 0;
};

HandleRegistry& Registry() {
    static HandleRegistry registry;
    return registry;
}

}  // namespace

BPRef BP_Create(BurnType type, BP_RuntimeSharedData** shared, uint16_t maxWriters) {
    if (shared == nullptr)
        return 0;
    try {
        auto record = std::make_unique<myBP_Pack>();
        record->burnType = type;
        record->shared.writers = std::make_unique<BP_WriterRTInfo[]>(maxWriters);
        record->shared.maxWriters = maxWriters;
        // Taken before the move. The record stays where it is on the heap, so the address holds
        // until BP_Delete.
        BP_RuntimeSharedData* address = &record->shared;
        const BPRef ref = Registry().Add(std::move(record));
        *shared = address;
        return ref;
    } catch (const std::bad_alloc&) {
        *shared = nullptr;
        return 0;
    }
}

// An unknown handle, or a second delete, does nothing.
void BP_Delete(BPRef ref) {
    Registry().Remove(ref);
}

int16_t BP_Abort(BPRef ref) {
    return ref != 0 && Registry().Abort(ref) ? engine_error::kNone : engine_error::kBadBurnHandle;
}

myBP_Pack* getValidBP_Pack(BPRef ref) {
    return ref == 0 ? nullptr : Registry().Find(ref);
}

// An unknown handle and a burn without writers both answer true. The loop also stops at
// maxWriters, the size of the array allocated in BP_Create.
bool isAllWriteThreadsCanceled(BPRef ref) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return true;
    const BP_RuntimeSharedData& shared = pack->shared;
    for (uint16_t i = 0; i < shared.numWriters && i < shared.maxWriters; ++i) {
        if (!shared.writers[i]
                 .bForceQuit.load())  // seq_cst: two writers ending at once see each other
            return false;
    }
    return true;
}
