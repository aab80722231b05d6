// SET CD SPEED and SET STREAMING: the write speed in force becomes the supported one nearest
// to what the host asks for.

#include <cstdlib>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

constexpr uint16_t kFastest = 0xFFFF;

void ChooseWriteSpeed(RecorderState& st, uint32_t kBps) {
    const auto& speeds = st.WriteSpeeds();
    if (speeds.empty() || kBps >= kFastest) {
        st.writeSpeedKBps = 0;
        return;
    }
    uint16_t best = speeds.front().kBps;
    for (const WriteSpeed& s : speeds)
        if (std::labs(long{s.kBps} - long(kBps)) < std::labs(long{best} - long(kBps)))
            best = s.kBps;
    st.writeSpeedKBps = best;
}

}  // namespace

Reply SetCdSpeed(CommandContext& ctx) {
    ChooseWriteSpeed(ctx.state, ctx.cdb.Be16(4));
    return Reply::Good();
}

Reply SetStreaming(CommandContext& ctx) {
    constexpr uint32_t kDescriptorBytes = 28;
    if (ctx.cdb.At(8) != 0)
        return Reply::Good();  // other streaming types change nothing modelled
    const uint32_t length = std::min<uint32_t>(ctx.cdb.Be16(9), ctx.dataOutLength);
    if (length < kDescriptorBytes)
        return Reply::Check(sense::kParameterListLengthError);
    const uint8_t* d = ctx.dataOut;
    const uint32_t writeSize = byteorder::LoadBE32(d + 20);  // kB
    const uint32_t writeTime = byteorder::LoadBE32(d + 24);  // ms
    if (writeTime == 0)
        return Reply::Check(sense::kInvalidFieldInParameterList);
    ChooseWriteSpeed(ctx.state, static_cast<uint32_t>(uint64_t{writeSize} * 1000 / writeTime));
    return Reply::Good();
}

}  // namespace platform::emulator
