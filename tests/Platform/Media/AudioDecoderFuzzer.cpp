// Audio files come from anywhere: whatever the bytes, opening and decoding them ends.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Media/MP3Reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static engine::ScopedDiagSink quiet{nullptr};
    char path[] = "/tmp/qm-audio-fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return 0;
    const bool written = size == 0 || write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) {
        MP3Reader* reader = initAudio(path);
        std::vector<char> buffer(16 * 2352);
        // A bounded number of steps: a hostile header may announce hours of audio.
        for (int step = 0, bytes = 1; step < 2000 && bytes > 0; ++step)
            if (GetNextCDDABlock(reader, 16, buffer.data(), &bytes, step & 1) != 0)
                break;
        CloseMP3(reader);
        termAudio(reader);
    }
    unlink(path);
    return 0;
}
