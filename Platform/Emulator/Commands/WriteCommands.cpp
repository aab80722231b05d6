// WRITE(10), WRITE(12), SEND CUE SHEET, CLOSE TRACK/SESSION and SYNCHRONIZE CACHE.

#include <algorithm>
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

// Session at once: only after a cue sheet, in its order; the session closes with its last
// block.
Reply WriteSession(CommandContext& ctx, Medium& m, const WriteRequest& w) {
    auto& plan = ctx.state.cueSheet;
    if (!plan)
        return Reply::Check(sense::kCommandSequenceError);
    const WriteParameters& p = ctx.state.writeParameters;
    if (auto s = WriteSessionAtOnce(m, *plan, p.MultiSession(), p.SessionFormat(), w))
        return Reply::Check(*s);
    if (plan->nextWrite >= plan->leadOut) {
        plan.reset();
        ctx.recorded = true;
    }
    return Reply::Good();
}

Reply Write(CommandContext& ctx, uint32_t lba, uint32_t count) {
    std::optional<Sense> refusal;
    Medium* m = WritableMedium(ctx.state, &refusal);
    if (!m)
        return Reply::Check(*refusal);
    const WriteParameters& p = ctx.state.writeParameters;
    const WriteRequest w{lba, count, ctx.dataOut, ctx.dataOutLength};
    if (m->IsCd() && p.Type() == WriteType::SessionAtOnce)
        return WriteSession(ctx, *m, w);
    if (m->IsCd() && p.Type() != WriteType::TrackAtOnce)
        return Reply::Check(sense::kCommandSequenceError);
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

Reply SendCueSheet(CommandContext& ctx) {
    std::optional<Sense> refusal;
    Medium* m = WritableMedium(ctx.state, &refusal);
    if (!m)
        return Reply::Check(*refusal);
    if (ctx.state.writeParameters.Type() != WriteType::SessionAtOnce)
        return Reply::Check(sense::kCommandSequenceError);
    const uint32_t size = std::min(ctx.cdb.Be24(6), ctx.dataOutLength);
    SessionPlan plan;
    if (auto s = ParseCueSheet(ctx.dataOut, size, *m, &plan))
        return Reply::Check(*s);
    ctx.state.cueSheet = std::move(plan);
    return Reply::Good();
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
