// Commands that send blocks: WRITE(10), WRITE(12), WRITE CONTINUE, SEND CUE SHEET and
// SYNCHRONIZE CACHE; the drive's buffer and the write faults act here.

#include <algorithm>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Writing/NextWritable.h"
#include "Platform/Emulator/Writing/RandomWriter.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"

namespace platform::emulator {

namespace {

const Sense kLossOfStreaming{sense::kMediumError, 0x0C, 0x09, {}, {}};

// DVD-R and DVD-RW take incremental or disc-at-once writing only.
bool MinusWriteType(const Medium& m, const WriteParameters& p) {
    const bool minus =
        m.profile == profile::kDvdMinusR || m.profile == profile::kDvdMinusRwSequential;
    return !minus || p.Type() == WriteType::Incremental || p.Type() == WriteType::SessionAtOnce;
}

// Underrun protection matters where a stream of blocks must not stop: CD and DVD-R/RW.
bool Streams(const Medium& m) {
    return m.IsCd() || m.profile == profile::kDvdMinusR ||
           m.profile == profile::kDvdMinusRwSequential || m.profile == profile::kDvdMinusRDl;
}

// The injected write error, when this WRITE covers its block (once, unless it stays);
// `before` gets the blocks ahead of it, which the drive still records.
std::optional<Sense> InjectedWriteError(WriteFaults& f, uint32_t lba, uint32_t count,
                                        uint32_t* before) {
    if (!f.errorBlock || *f.errorBlock < lba || *f.errorBlock - lba >= count)
        return std::nullopt;
    Sense s = f.errorSense;
    s.information = *f.errorBlock;
    *before = *f.errorBlock - lba;
    if (!f.errorStays)
        f.errorBlock.reset();
    return s;
}

// The injected write error, when its block lies in the gap the drive records itself before a
// track written track at once: the track's first WRITE fails, nothing of it recorded.
std::optional<Sense> InjectedGapError(WriteFaults& f, const Medium& m, const WriteParameters& p,
                                      uint32_t lba) {
    if (!f.errorBlock || IsRandomAccess(m.profile) || !m.IsCd() ||
        p.Type() != WriteType::TrackAtOnce)
        return std::nullopt;
    const auto open = NextTrack(m, p);
    if (!open || open->started || lba != open->nextWritable || open->pregap == 0 ||
        *f.errorBlock >= open->start || *f.errorBlock < open->start - open->pregap)
        return std::nullopt;
    uint32_t before = 0;
    return InjectedWriteError(f, *f.errorBlock, 1, &before);
}

// Without underrun protection a buffer that ran dry stopped the recording: the WRITE is
// refused before anything of it is recorded, and so is every later one.
std::optional<Sense> StreamLost(CommandContext& ctx, const Medium& m, double blocksPerMs) {
    RecorderState& st = ctx.state;
    const bool protectedStream = st.writeParameters.UnderrunProtection() || st.linkSwitch;
    if (!Streams(m) || protectedStream || !st.buffer.Starved(ctx.nowMs, blocksPerMs))
        return std::nullopt;
    st.buffer.LoseStream(ctx.nowMs);
    return kLossOfStreaming;
}

// The recorded blocks enter the buffer; a full one makes the host wait.
void Buffer(CommandContext& ctx, uint32_t count, double blocksPerMs) {
    RecorderState& st = ctx.state;
    const uint64_t capacity = uint64_t{st.model.bufferSizeKB} * 1024;
    const uint64_t blockBytes = count != 0 ? ctx.dataOutLength / count : 0;
    ctx.waitMs = st.buffer.Take(count, blockBytes, capacity, blocksPerMs, ctx.nowMs);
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

Reply Store(CommandContext& ctx, Medium* m, uint32_t lba, uint32_t count) {
    const WriteParameters& p = ctx.state.writeParameters;
    const WriteRequest w{lba, count, ctx.dataOut, ctx.dataOutLength};
    if (IsRandomAccess(m->profile)) {
        if (auto s = WriteRandom(*m, w))
            return Reply::Check(*s);
        return Reply::Good();
    }
    if (m->IsCd() && p.Type() == WriteType::SessionAtOnce)
        return WriteSession(ctx, *m, w);
    if ((m->IsCd() && p.Type() != WriteType::TrackAtOnce) || !MinusWriteType(*m, p))
        return Reply::Check(sense::kCommandSequenceError);
    if (auto s = WriteSequential(*m, p, w))
        return Reply::Check(*s);
    return Reply::Good();
}

Reply Write(CommandContext& ctx, uint32_t lba, uint32_t count) {
    Medium* m = &WrittenMedium(ctx);
    if (auto s = InjectedGapError(ctx.state.writeFaults, *m, ctx.state.writeParameters, lba))
        return Reply::Check(*s);
    uint32_t before = 0;
    if (auto s = InjectedWriteError(ctx.state.writeFaults, lba, count, &before)) {
        // The medium holds exactly the blocks ahead of the failing one; restricted overwrite
        // records whole packets only, so the failing one's packet is lost.
        if (m->profile == profile::kDvdMinusRwOverwrite)
            before -= before % kDvdEccBlock;
        if (before > 0 && ctx.dataOutLength % count == 0) {
            ctx.dataOutLength = ctx.dataOutLength / count * before;
            if (Reply stored = Store(ctx, m, lba, before); stored.sense)
                return stored;
        }
        return Reply::Check(*s);
    }
    const double blocksPerMs = ctx.state.WriteBlocksPerMs();
    if (auto s = StreamLost(ctx, *m, blocksPerMs))
        return Reply::Check(*s);
    Reply reply = Store(ctx, m, lba, count);
    if (reply.sense)
        return reply;
    Buffer(ctx, count, blocksPerMs);
    return reply;
}

}  // namespace

Medium* WritableMedium(RecorderState& st, std::optional<Sense>* refusal) {
    Medium* m = st.WritingMedium();
    if (!m || !st.model.Writes(m->profile)) {
        *refusal = sense::kCannotWriteIncompatible;
        return nullptr;
    }
    return m;
}

Reply Write10(CommandContext& ctx) {
    return Write(ctx, ctx.cdb.Be32(2), ctx.cdb.Be16(7));
}

Reply Write12(CommandContext& ctx) {
    return Write(ctx, ctx.cdb.Be32(2), ctx.cdb.Be32(6));
}

Reply WriteContinue(CommandContext& ctx) {
    if (!ctx.state.model.writeContinue)
        return Reply::Check(sense::kInvalidOpcode);
    std::optional<Sense> refusal;
    if (!WritableMedium(ctx.state, &refusal))
        return Reply::Check(*refusal);
    return Write10(ctx);
}

Reply SendCueSheet(CommandContext& ctx) {
    Medium* m = &WrittenMedium(ctx);
    if (ctx.state.writeParameters.Type() != WriteType::SessionAtOnce)
        return Reply::Check(sense::kCommandSequenceError);
    const uint32_t size = std::min(ctx.cdb.Be24(6), ctx.dataOutLength);
    SessionPlan plan;
    if (auto s = ParseCueSheet(ctx.dataOut, size, *m, ctx.state.writeParameters, &plan))
        return Reply::Check(*s);
    ctx.state.cueSheet = std::move(plan);
    return Reply::Good();
}

Reply SynchronizeCache(CommandContext& ctx) {
    // What the buffer holds goes to the disc at the write speed.
    RecorderState& st = ctx.state;
    if (auto s = FinishDiscAtOnce(WrittenMedium(ctx), st.writeParameters))
        return Reply::Check(*s);
    FinishTrackAtOnce(WrittenMedium(ctx), st.writeParameters);
    const auto drainMs = static_cast<uint32_t>(st.buffer.DrainMs(ctx.nowMs, st.WriteBlocksPerMs()));
    st.buffer.Stop(ctx.nowMs);
    st.StartTimedOperation(LongOperation::LongWrite, ctx.cdb.At(1) & 0x02, ctx.nowMs,
                           std::max(drainMs, st.model.synchronizeMs));
    ctx.recorded = true;  // what random-access media hold is kept from here on
    return Reply::Good();
}

Reply SendOpcInformation(CommandContext&) {
    return Reply::Good();  // the power calibration always succeeds
}

}  // namespace platform::emulator
