/*
 * Hands a burn handle to an owner object whose destructor deletes it, then lets that owner be
 * destroyed off the main thread.
 */
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"

#include <memory>

#include "Engine/Burn/BurnHandle.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

namespace gui {
namespace {

class OwnedBurnHandle {
  public:
    explicit OwnedBurnHandle(BPRef ref) : ref_(ref) {}
    ~OwnedBurnHandle() { BP_Delete(ref_); }
    // A copy would delete the same handle a second time.
    OwnedBurnHandle(const OwnedBurnHandle&) = delete;
    OwnedBurnHandle& operator=(const OwnedBurnHandle&) = delete;

  private:
    BPRef ref_;
};

}  // namespace

void freeBurnHandleOffMainThread(BPRef ref) {
    if (ref != 0)
        platform::kit::freeOffMainThread(std::make_unique<OwnedBurnHandle>(ref));
}

}  // namespace gui
