#pragma once
// Unmounting, ejecting and mounting the medium of a drive, with the system's answer told
// apart from its silence. They block the calling thread for as long as the system's tools
// take (each within its limit), so the windows run them through DiskWait (DiskWait.h).

#include <cstdint>
#include <functional>
#include <memory>

namespace gui {

enum class DiskRequest : uint8_t { Unmount, UnmountAndEject, Mount };

// Yes and No as VYRUtils answers them; NoAnswer is a No after a tool of the system ran out of
// its time.
enum class DiskAnswer : uint8_t { Yes, No, NoAnswer };

// What unmountDiskWithRefEject and mountDiskWithRef of VYRUtils do, on any thread.
DiskAnswer RunDiskRequest(uint32_t ref, DiskRequest request);

// True when the request has nothing for the system's tools to do and no tray to move (an
// unmount of a disc that is not mounted, a mount of one that is, any request without a disc),
// so it answers at once; asked without running anything.
bool DiskRequestIsQuick(uint32_t ref, DiskRequest request);

// Closes the tray of `ref` (`load`), or unmounts and ejects its disc, on a worker; then runs
// `done` on the main thread, after what the move queued there, while `alive` holds.
void MoveTrayOnWorker(uint32_t ref, bool load, std::shared_ptr<bool> alive,
                      std::function<void()> done);

}  // namespace gui
