// WRITE(10), WRITE(12), CLOSE TRACK/SESSION and SYNCHRONIZE CACHE.

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"

namespace platform::emulator {

namespace {

constexpr uint8_t kCloseTrack = 1;
constexpr uint8_t kCloseSession = 2;

// The medium a write command changes, or why there is none the drive can write.
Medium* WritableMedium(RecorderState& st, std::optional<Sense>* refusal) {
    Medium* m = st.WritingMedium();
    if (!m || !st.model.Writes(m->profile)) {
        *refusal = sense::kCannotWriteIncompatible;
        return nullptr;
    }
    return m;
}

Reply Write(CommandContext& ctx, uint32_t lba, uint32_t count) {
    std::optional<Sense> refusal;
    Medium* m = WritableMedium(ctx.state, &refusal);
    if (!m)
        return Reply::Check(*refusal);
    const WriteParameters& p = ctx.state.writeParameters;
    if (m->IsCd() && p.Type() != WriteType::TrackAtOnce)
        return Reply::Check(sense::kCommandSequenceError);
    const WriteRequest w{lba, count, ctx.dataOut, ctx.dataOutLength};
    if (auto s = WriteSequential(*m, p, w))
        return Reply::Check(*s);
    return Reply::Good();
}

}  // namespace

Reply Write10(CommandContext& ctx) {
    return Write(ctx, ctx.cdb.Be32(2), ctx.cdb.Be16(7));
}

Reply Write12(CommandContext& ctx) {
    return Write(ctx, ctx.cdb.Be32(2), ctx.cdb.Be32(6));
}

Reply CloseTrackSession(CommandContext& ctx) {
    std::optional<Sense> refusal;
    Medium* m = WritableMedium(ctx.state, &refusal);
    if (!m)
        return Reply::Check(*refusal);
    const uint8_t function = ctx.cdb.At(2) & 0x07;
    std::optional<Sense> failed;
    switch (function) {
        case kCloseTrack:
            failed = CloseTrack(*m, ctx.cdb.Be16(4));
            break;
        case kCloseSession:
            failed = CloseSession(*m, ctx.state.writeParameters.MultiSession());
            break;
        default:
            failed = sense::kInvalidFieldInCdb;
    }
    if (failed)
        return Reply::Check(*failed);
    ctx.recorded = true;
    return Reply::Good();
}

Reply SynchronizeCache(CommandContext&) {
    return Reply::Good();  // blocks reach the medium as they arrive
}

}  // namespace platform::emulator
