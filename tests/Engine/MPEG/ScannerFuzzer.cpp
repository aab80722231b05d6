// An MPEG file is outside input: the quick check, the full walk and the pack reader run over
// the fuzzer's bytes, held in a memory file that the scanner opens by path.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "Engine/MPEG/IFrameIndex.h"
#include "Engine/MPEG/MU_MPEG.h"

namespace {

// Closes the memory file when the run ends.
struct MemoryFile {
    int fd = memfd_create("mpeg", 0);
    ~MemoryFile() {
        if (fd >= 0)
            close(fd);
    }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd); }
};

void Walk(MURef ref) {
    MU_MPEG_Info info{};
    MU_QuickParse(ref, &info);
    MU_FullParse(ref, &info, nullptr, nullptr);
    const uint32_t count = MU_IFrameIndexCount(info.iFrameIndex);
    for (uint32_t i = 0; i < count; ++i)
        MU_IFrameIndexEntry(info.iFrameIndex, i);
    std::free(info.iFrameIndex);
}

void ReadPacks(MURef ref) {
    uint8_t buffer[kMU_MaxPackBytes];
    for (uint32_t pos = 0;;) {
        uint32_t length = sizeof buffer;
        int audio = 0;
        const int64_t at = MU_GetNextPack(ref, pos, buffer, &length, &audio);
        if (at < 0 || length == 0 || length > sizeof buffer)
            return;
        pos = static_cast<uint32_t>(at + length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFile file;
    if (file.fd < 0 || (size > 0 && write(file.fd, data, size) != static_cast<ssize_t>(size)))
        return 0;
    MURef ref = MU_Init(file.Path().c_str());
    if (ref == nullptr)
        return 0;
    Walk(ref);
    ReadPacks(ref);
    MU_Term(ref);
    return 0;
}
