// Copy sources come from anywhere: a plain reader's TOC (with the node it reads), an own image
// file or a cue sheet (with the bin beside it), planned track at once or at once. Any plan or
// any refusal is fine; a crash, a leak or an overflow is not.
//
// The first byte chooses: bit 0 an own image, else bit 2 a cue sheet, else a TOC; bit 1 at
// once; bits 3-7 the bin's size in steps of 1000 raw sectors (plus one sector).

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "Base/Diagnostics.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Planning/CopyPlan.h"

namespace {

constexpr uint64_t kRawSector = 2352;

// A folder for the bin/cue pair: the sheet's name decides the bin's.
class PairFolder {
  public:
    PairFolder() {
        char name[] = "/tmp/copy_plan_fuzzer.XXXXXX";
        if (::mkdtemp(name) != nullptr)
            dir_ = name;
    }
    ~PairFolder() {
        std::error_code ec;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ec);
    }
    PairFolder(const PairFolder&) = delete;
    PairFolder& operator=(const PairFolder&) = delete;

    // The sheet's path once both files are written; empty when they cannot be.
    std::string Write(const uint8_t* sheet, size_t size, uint64_t binSectors) const {
        if (dir_.empty())
            return {};
        const std::filesystem::path cue = dir_ / "disc.cue";
        std::ofstream(cue, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(sheet), static_cast<std::streamsize>(size));
        std::error_code ec;
        std::ofstream(dir_ / "disc.bin", std::ios::trunc).close();
        std::filesystem::resize_file(dir_ / "disc.bin", binSectors * kRawSector, ec);
        return ec ? std::string() : cue.string();
    }

  private:
    std::filesystem::path dir_;
};

void PlanBinCue(myBP_Pack* pack, BPRef ref, const uint8_t* sheet, size_t size, uint8_t steps) {
    static const PairFolder folder;
    const std::string cue = folder.Write(sheet, size, uint64_t{steps} * 1000 + 1);
    if (cue.empty())
        return;
    BP_SetSrcImageFilePath(ref, cue.c_str(), kSourceBinCue, 0);
    prepareSessionTAODequeByBinCue(pack);
}

}  // namespace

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
        else if (data[0] & 4)
            PlanBinCue(pack, ref, data + 1, size - 1, static_cast<uint8_t>(data[0] >> 3));
        else
            prepareSessionTAODequeByTOC(pack, data + 1, static_cast<uint32_t>(size - 1),
                                        path.c_str(), 0);
        BP_Delete(ref);
    }
    close(fd);
    return 0;
}
