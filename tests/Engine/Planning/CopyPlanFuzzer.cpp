// Copy sources come from anywhere: a plain reader's TOC (with the node it reads) or an own
// image file, planned track at once or at once. Any plan or any refusal is fine; a crash,
// a leak or an overflow is not.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "Base/Diagnostics.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Planning/CopyPlan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::ScopedDiagSink quiet(nullptr);
    if (data == nullptr || size < 1)
        return 0;
    const int fd = memfd_create("source", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (write(fd, data + 1, size - 1) == static_cast<ssize_t>(size - 1)) {
        BP_RuntimeSharedData* shared = nullptr;
        const BPRef ref =
            BP_Create(kRouteImageFileToRecorders << 8 | kLayoutDeviceCopy, &shared, 1);
        myBP_Pack* pack = getValidBP_Pack(ref);
        BP_SetDstDevice(ref, kImageFileDeviceRef);
        pack->bSAO = (data[0] & 2) != 0;
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        if (data[0] & 1)
            prepareSessionTAODequeByImage(path.c_str(), pack);
        else
            prepareSessionTAODequeByTOC(pack, data + 1, static_cast<uint32_t>(size - 1),
                                        path.c_str(), 0);
        BP_Delete(ref);
    }
    close(fd);
    return 0;
}
