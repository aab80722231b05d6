// Commands that shape the medium rather than send blocks: CLOSE TRACK/SESSION, RESERVE
// TRACK, FORMAT UNIT, BLANK and SEND DVD STRUCTURE.

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Writing/Blanking.h"
#include "Platform/Emulator/Writing/RandomWriter.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"

namespace platform::emulator {

namespace {

// Values of the close function, the low three bits of byte 2 of the command. Which of them a
// medium accepts is decided in Close.
constexpr uint8_t kStopBackgroundFormat = 0;
constexpr uint8_t kCloseTrack = 1;
constexpr uint8_t kCloseSession = 2;
constexpr uint8_t kFinaliseMinimalRadius = 5;
constexpr uint8_t kFinalise = 6;

bool IsPlusR(uint16_t p) {
    return p == profile::kDvdPlusR || p == profile::kDvdPlusRDl;
}

// DVD+RW: CLOSE function 0 stops a background format, function 2 ends it.
std::optional<Sense> CloseBackgroundFormat(RecorderState& st, uint8_t function) {
    if (function == kStopBackgroundFormat) {
        // Only a running format can be stopped; one that is done, or was never started, keeps its
        // state.
        if (st.backgroundFormat == BackgroundFormat::Running)
            st.backgroundFormat = BackgroundFormat::Stopped;
        return std::nullopt;
    }
    if (function == kCloseSession) {
        // A running or stopped format becomes done. With no format begun the command still
        // succeeds and the state stays None.
        if (st.backgroundFormat != BackgroundFormat::None)
            st.backgroundFormat = BackgroundFormat::Done;
        return std::nullopt;
    }
    return sense::kInvalidFieldInCdb;
}

// What CLOSE TRACK/SESSION `function` does to this kind of medium.
std::optional<Sense> Close(RecorderState& st, Medium& m, uint8_t function, uint16_t track) {
    // Tested ahead of the random access check, so that closing a DVD+RW reaches its background
    // format instead of returning with nothing done.
    if (m.profile == profile::kDvdPlusRw)
        return CloseBackgroundFormat(st, function);
    if (IsRandomAccess(m.profile))
        return std::nullopt;  // nothing to close
    if (function == kCloseTrack)
        return CloseTrack(m, track);
    // DVD+R sessions always leave room for another; the page says so for the others.
    if (function == kCloseSession)
        return CloseSession(m, IsPlusR(m.profile) ? 3 : st.writeParameters.MultiSession());
    // Function 6 finalises both kinds of DVD+R, function 5 only the two-layer one. For other media
    // both end in the invalid field error below.
    const bool finalises = function == kFinalise || (function == kFinaliseMinimalRadius &&
                                                     m.profile == profile::kDvdPlusRDl);
    if (IsPlusR(m.profile) && finalises)
        return FinaliseDisc(m);
    return sense::kInvalidFieldInCdb;
}

}  // namespace

// A refused close returns before the buffer or the timer is touched. A successful one takes the
// model's close time, even for media where Close had nothing to do. Bit 0 of byte 1 is handed on
// as the immediate flag.
Reply CloseTrackSession(CommandContext& ctx) {
    const auto failed = Close(ctx.state, WrittenMedium(ctx), ctx.cdb.At(2) & 0x07, ctx.cdb.Be16(4));
    if (failed)
        return Reply::Check(*failed);
    RecorderState& st = ctx.state;
    st.buffer.Stop(ctx.nowMs);
    st.StartTimedOperation(LongOperation::Operation, ctx.cdb.At(1) & 0x01, ctx.nowMs,
                           st.model.closeMs);
    ctx.recorded = true;
    return Reply::Good();
}

Reply ReserveTrack(CommandContext& ctx) {
    Medium* m = &WrittenMedium(ctx);
    if (ctx.cdb.At(1) & 0x01)
        return Reply::Check(sense::kInvalidFieldInCdb);  // reservation by address
    if (IsRandomAccess(m->profile))
        return Reply::Check(sense::kCommandSequenceError);
    // This picks the overload that works on the medium, by its three arguments. Unlike the other
    // commands that change the medium's tracks, this one starts no timed operation and leaves
    // `ctx.recorded` alone.
    if (auto s = ReserveTrack(*m, ctx.state.writeParameters, ctx.cdb.Be32(5)))
        return Reply::Check(*s);
    return Reply::Good();
}

Reply FormatUnit(CommandContext& ctx) {
    constexpr size_t kListBytes = 12;
    Medium* m = &WrittenMedium(ctx);
    // FmtData with format code 001b; the list is a header and one descriptor.
    if ((ctx.cdb.At(1) & 0x17) != 0x11)
        return Reply::Check(sense::kInvalidFieldInCdb);
    // Must come before the list is read, since the fields below reach up to byte 8.
    if (ctx.dataOutLength < kListBytes)
        return Reply::Check(sense::kParameterListLengthError);
    const uint8_t* list = ctx.dataOut;
    const bool immediate = list[1] & 0x02;
    const uint32_t blocks = byteorder::LoadBE32(list + 4);
    // The format type is the upper six bits of the byte: 98h >> 2 = 26h.
    const uint8_t type = list[8] >> 2;
    // The medium takes its new format here at once; the timer below only models how long the drive
    // is busy. On an error neither the timer nor the background format is started.
    if (auto s = FormatMedium(*m, type, blocks))
        return Reply::Check(*s);
    RecorderState& st = ctx.state;
    if (m->profile == profile::kDvdPlusRw && immediate)
        st.backgroundFormat = BackgroundFormat::Running;  // usable at once, formats behind
    else
        st.StartTimedOperation(LongOperation::Format, immediate, ctx.nowMs, st.model.formatMs);
    ctx.recorded = true;
    return Reply::Good();
}

// Full and minimal blanking go through the same BlankMedium call and differ only in the time they
// take.
Reply Blank(CommandContext& ctx) {
    constexpr uint8_t kFull = 0;
    constexpr uint8_t kMinimal = 1;
    Medium* m = &WrittenMedium(ctx);
    const uint8_t type = ctx.cdb.At(1) & 0x07;
    if (type != kFull && type != kMinimal)
        return Reply::Check(sense::kInvalidFieldInCdb);
    if (auto s = BlankMedium(*m))
        return Reply::Check(*s);
    RecorderState& st = ctx.state;
    // A minimal blank takes a tenth of the full time: 60000 ms becomes 6000 ms.
    const uint32_t durationMs = type == kFull ? st.model.blankMs : st.model.blankMs / 10;
    st.StartTimedOperation(LongOperation::Operation, ctx.cdb.At(1) & 0x10, ctx.nowMs, durationMs);
    ctx.recorded = true;
    return Reply::Good();
}

// Sets where layer 0 ends on a blank two-layer disc. ReadDvdStructure reports the value in format
// 20h and uses it for the physical format. Any failed check leaves the old boundary in place.
Reply SendDvdStructure(CommandContext& ctx) {
    constexpr uint8_t kLayerBoundary = 0x20;
    Medium* m = &WrittenMedium(ctx);
    if (ctx.cdb.At(7) != kLayerBoundary || m->layers < 2)
        return Reply::Check(sense::kInvalidFieldInCdb);
    // The boundary is in bytes 8 to 11 of the parameter list, so 12 bytes must be there before it
    // is loaded.
    if (ctx.dataOutLength < 12)
        return Reply::Check(sense::kParameterListLengthError);
    if (!m->tracks.empty())
        return Reply::Check(sense::kCommandSequenceError);  // set before writing starts
    const uint32_t layer0 = byteorder::LoadBE32(ctx.dataOut + 8);
    // The boundary must be a nonzero whole number of ECC blocks and at most half the capacity, so
    // layer 0 is never larger than what remains for layer 1.
    if (layer0 == 0 || layer0 % kDvdEccBlock != 0 || layer0 > m->capacity / 2)
        return Reply::Check(sense::kInvalidFieldInParameterList);
    m->layer0Blocks = layer0;
    return Reply::Good();
}

}  // namespace platform::emulator
