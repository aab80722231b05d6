// Feeds arbitrary bytes to the SEND CUE SHEET parser and writes whatever plan it accepts.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Writing/SessionAtOnce.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::emulator;
    auto m = MakeBlankMedium(BlankKind::CdR);
    SessionPlan plan;
    if (ParseCueSheet(data, size, *m, WriteParameters(false), &plan))
        return 0;
    // Each block the plan wants, zero-filled, at most a few thousand.
    for (int guard = 0; guard < 4096 && plan.nextWrite < plan.leadOut; ++guard) {
        const CueSpan* span = nullptr;
        for (const CueSpan& s : plan.spans)
            if (plan.nextWrite >= s.start && plan.nextWrite < s.end)
                span = &s;
        if (!span || span->hostBytes == 0)
            __builtin_trap();
        std::vector<uint8_t> block(span->hostBytes);
        const WriteRequest w{static_cast<uint32_t>(plan.nextWrite), 1, block.data(),
                             span->hostBytes};
        if (WriteSessionAtOnce(*m, plan, 0, 0, w))
            __builtin_trap();
    }
    return 0;
}
