// READ(10), READ(12) and READ CD.

#include <algorithm>
#include <array>
#include <cstring>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/SectorReader.h"

namespace platform::emulator {

namespace {

constexpr size_t kUserBytes = 2048;
const Sense kIoFailure{sense::kMediumError, 0x11, 0x05, {}, {}};  // L-EC uncorrectable

Sense UnreadableAt(uint32_t lba) {
    Sense s = sense::kUnrecoveredReadError;
    s.information = lba;
    return s;
}

// The range must lie inside the readable area of the medium.
bool InRange(const Medium& m, uint32_t lba, uint32_t count) {
    const uint32_t end = m.ReadableEnd();
    return lba <= end && count <= end - lba;
}

// The first injected unreadable block in [lba, lba + count), or `lba + count`.
uint32_t FirstUnreadable(const RecorderState& st, uint32_t lba, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        if (st.IsUnreadable(lba + i))
            return lba + i;
    return lba + count;
}

// The host waits while the drive reads `blocks` at its read speed; fractions of a
// millisecond carry over to the next read so long runs keep the exact rate.
void ChargeReadTime(CommandContext& ctx, uint32_t blocks) {
    RecorderState& st = ctx.state;
    if (st.readBlocksPerSecond == 0 || blocks == 0)
        return;
    const double ms = blocks * 1000.0 / st.readBlocksPerSecond + st.readTimeCarryMs;
    const auto whole = static_cast<uint64_t>(ms);
    st.readTimeCarryMs = ms - static_cast<double>(whole);
    ctx.waitMs += whole;
}

// Charges the blocks counted when the read ends, whichever way it ends.
struct ReadTime {
    CommandContext& ctx;
    uint32_t blocks = 0;
    ~ReadTime() { ChargeReadTime(ctx, blocks); }
};

Reply ReadUserData(CommandContext& ctx, uint32_t lba, uint32_t count) {
    const Medium& m = *ctx.state.ReadyMedium();
    if (!InRange(m, lba, count))
        return Reply::Check(sense::kLbaOutOfRange);
    // Only the blocks the host has room for are read.
    const auto wanted = static_cast<uint32_t>(
        std::min<uint64_t>(count, (uint64_t{ctx.transferLimit} + kUserBytes - 1) / kUserBytes));
    const uint32_t goodEnd = FirstUnreadable(ctx.state, lba, wanted);
    ctx.state.headLba = lba;
    ReadTime time{ctx, goodEnd - lba};
    Reply reply;
    reply.data.resize(size_t{goodEnd - lba} * kUserBytes);
    switch (SectorReader(m).ReadUser(lba, goodEnd - lba, reply.data.data())) {
        case ReadStatus::Ok:
            break;
        case ReadStatus::IllegalMode:
            return Reply::Check(sense::kIllegalModeForTrack);
        case ReadStatus::IoError:
            return Reply::Check(kIoFailure);
    }
    if (goodEnd != lba + wanted)
        reply.sense = UnreadableAt(goodEnd);
    return reply;
}

// READ CD main-channel fields in sector order.
struct Fields {
    bool sync = false, header = false, subheader = false, user = false, edc = false;
    uint8_t c2 = 0;          // 0 none, 1 C2 pointers, 2 block error byte and C2 pointers
    uint8_t subchannel = 0;  // 0 none, 1 raw P-W, 2 formatted Q, 4 R-W
};

// Header codes: 1 header, 2 sub-header, 3 both. Selections the drive cannot make (a gap
// between fields, other than the sub-header a Mode 1 sector does not have) are refused.
bool ParseFields(uint8_t b9, uint8_t b10, Fields* f) {
    f->sync = b9 & 0x80;
    f->header = (b9 >> 5 & 3) & 1;
    f->subheader = (b9 >> 5 & 3) & 2;
    f->user = b9 & 0x10;
    f->edc = b9 & 0x08;
    f->c2 = b9 >> 1 & 3;
    f->subchannel = b10 & 7;
    if (b9 & 0x01 || f->c2 == 3)
        return false;
    if (f->subchannel == 3 || f->subchannel > 4)
        return false;
    const std::array<bool, 4> order{f->sync, f->header, f->user, f->edc};
    int runs = 0;
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] && (i == 0 || !order[i - 1]))
            ++runs;
    if (f->sync && f->subheader && !f->header)
        return false;
    return runs <= 1;
}

struct Span {
    size_t offset, length;
};

// Where each field lies in a sector of this kind (length 0: the kind has no such field).
Span SubheaderSpan(BlockKind k) {
    return (k == BlockKind::Mode2Form1 || k == BlockKind::Mode2Form2) ? Span{16, 8} : Span{16, 0};
}
Span UserSpan(BlockKind k) {
    switch (k) {
        case BlockKind::Audio:
            return {0, 2352};
        case BlockKind::Mode1:
            return {16, 2048};
        case BlockKind::Mode2Formless:
            return {16, 2336};
        case BlockKind::Mode2Form1:
            return {24, 2048};
        case BlockKind::Mode2Form2:
            return {24, 2324};
    }
    return {16, 2048};
}
Span EdcSpan(BlockKind k) {
    switch (k) {
        case BlockKind::Mode1:
            return {2064, 288};
        case BlockKind::Mode2Form1:
            return {2072, 280};
        case BlockKind::Mode2Form2:
            return {2348, 4};
        default:
            return {0, 0};
    }
}

void AppendSpan(std::vector<uint8_t>& out, const uint8_t* sector, Span s) {
    out.insert(out.end(), sector + s.offset, sector + s.offset + s.length);
}

void AppendMainChannel(std::vector<uint8_t>& out, const uint8_t* sector, BlockKind kind,
                       const Fields& f) {
    if (kind == BlockKind::Audio) {
        if (f.sync || f.header || f.subheader || f.user || f.edc)
            AppendSpan(out, sector, {0, 2352});
        return;
    }
    if (f.sync)
        AppendSpan(out, sector, {0, 12});
    if (f.header)
        AppendSpan(out, sector, {12, 4});
    if (f.subheader)
        AppendSpan(out, sector, SubheaderSpan(kind));
    if (f.user)
        AppendSpan(out, sector, UserSpan(kind));
    if (f.edc)
        AppendSpan(out, sector, EdcSpan(kind));
}

cd::QPosition PositionOf(const SectorReader& reader, uint32_t lba) {
    cd::QPosition p;
    p.absoluteLba = lba;
    if (const TrackInfo* t = reader.OwnerTrack(lba)) {
        p.control = t->control;
        p.track = t->number;
        p.index = t->IndexAt(lba);
        p.relative = lba < t->start ? t->start - lba : lba - t->start;
    }
    return p;
}

// In each hundred blocks a drive gives one Q frame of the catalogue number and, in the
// program area of an audio track that has one, one of the ISRC; the others are positions.
constexpr uint32_t kQFrameCycle = 100;
constexpr uint32_t kCatalogueFrameAt = 25;
constexpr uint32_t kIsrcFrameAt = 75;

std::array<uint8_t, 12> QFrameAt(const SectorReader& reader, uint32_t lba,
                                 const cd::QPosition& position) {
    const Medium& m = reader.Disc();
    if (!m.mcn.empty() && lba % kQFrameCycle == kCatalogueFrameAt)
        return cd::QCatalogue(position.control, m.mcn, lba);
    const TrackInfo* t = reader.OwnerTrack(lba);
    if (t && !t->isrc.empty() && !t->IsData() && position.index != 0 &&
        lba % kQFrameCycle == kIsrcFrameAt)
        return cd::QIsrc(position.control, t->isrc, lba);
    return cd::QSubchannel(position);
}

void AppendSubchannel(std::vector<uint8_t>& out, const SectorReader& reader, uint32_t lba,
                      uint8_t which) {
    if (which == 0)
        return;
    if (which == 4) {  // R-W: no CD-Text or graphics
        out.insert(out.end(), 96, 0);
        return;
    }
    const cd::QPosition position = PositionOf(reader, lba);
    const auto q = QFrameAt(reader, lba, position);
    if (which == 2) {
        out.insert(out.end(), q.begin(), q.end());
        out.insert(out.end(), 4, 0);
        return;
    }
    // Raw P-W: one bit of each channel per byte; P marks the pause of a pre-gap.
    const uint8_t p = position.index == 0 ? 0x80 : 0x00;
    for (size_t i = 0; i < 96; ++i) {
        const bool qBit = (q[i / 8] >> (7 - i % 8)) & 1;
        out.push_back(static_cast<uint8_t>(p | (qBit ? 0x40 : 0)));
    }
}

}  // namespace

Reply Read10(CommandContext& ctx) {
    return ReadUserData(ctx, ctx.cdb.Be32(2), ctx.cdb.Be16(7));
}

Reply Read12(CommandContext& ctx) {
    return ReadUserData(ctx, ctx.cdb.Be32(2), ctx.cdb.Be32(6));
}

namespace {

// READ CD and READ CD MSF after their addresses are known.
Reply ReadCdBlocks(CommandContext& ctx, uint32_t lba, uint32_t count) {
    const Medium& m = *ctx.state.ReadyMedium();
    if (!m.IsCd())
        return Reply::Check(sense::kIllegalModeForTrack);
    const uint8_t expected = ctx.cdb.At(1) >> 2 & 7;
    Fields fields;
    if (expected > 5 || !ParseFields(ctx.cdb.At(9), ctx.cdb.At(10), &fields))
        return Reply::Check(sense::kInvalidFieldInCdb);
    if (!InRange(m, lba, count))
        return Reply::Check(sense::kLbaOutOfRange);

    const SectorReader reader(m);
    Reply reply;
    ctx.state.headLba = lba;
    uint8_t sector[cd::kSectorBytes];
    ReadTime time{ctx};
    for (uint32_t i = 0; i < count && reply.data.size() < ctx.transferLimit; ++i) {
        const uint32_t at = lba + i;
        time.blocks = i;
        if (ctx.state.IsUnreadable(at)) {
            reply.sense = UnreadableAt(at);
            return reply;
        }
        BlockKind kind{};
        if (reader.ReadRaw(at, sector, &kind) != ReadStatus::Ok) {
            reply.sense = kIoFailure;
            return reply;
        }
        if (expected != 0 && expected != static_cast<uint8_t>(kind)) {
            reply.sense = sense::kIllegalModeForTrack;
            return reply;
        }
        AppendMainChannel(reply.data, sector, kind, fields);
        if (fields.c2)
            reply.data.insert(reply.data.end(), fields.c2 == 1 ? 294 : 296, 0);
        AppendSubchannel(reply.data, reader, at, fields.subchannel);
        time.blocks = i + 1;
    }
    return reply;
}

}  // namespace

Reply ReadCd(CommandContext& ctx) {
    return ReadCdBlocks(ctx, ctx.cdb.Be32(2), ctx.cdb.Be24(6));
}

Reply ReadCdMsf(CommandContext& ctx) {
    auto lbaAt = [&ctx](size_t i) {
        return (uint32_t{ctx.cdb.At(i)} * 60 + ctx.cdb.At(i + 1)) * 75 + ctx.cdb.At(i + 2);
    };
    const uint32_t start = lbaAt(3);
    const uint32_t end = lbaAt(6);
    if (start < cd::kMsfOffset)
        return Reply::Check(sense::kLbaOutOfRange);
    if (end < start)
        return Reply::Check(sense::kInvalidFieldInCdb);
    return ReadCdBlocks(ctx, start - cd::kMsfOffset, end - start);
}

Reply Seek10(CommandContext& ctx) {
    const uint32_t lba = ctx.cdb.Be32(2);
    if (lba >= ctx.state.ReadyMedium()->ReadableEnd())
        return Reply::Check(sense::kLbaOutOfRange);
    ctx.state.headLba = lba;
    return Reply::Good();
}

Reply RezeroUnit(CommandContext& ctx) {
    ctx.state.headLba = 0;
    return Reply::Good();
}

Reply Verify10(CommandContext& ctx) {
    // Blocks are verified as they are read: only the range is checked.
    const uint32_t lba = ctx.cdb.Be32(2);
    if (!InRange(*ctx.state.ReadyMedium(), lba, ctx.cdb.Be16(7)))
        return Reply::Check(sense::kLbaOutOfRange);
    const uint32_t bad = FirstUnreadable(ctx.state, lba, ctx.cdb.Be16(7));
    if (bad != lba + ctx.cdb.Be16(7))
        return Reply::Check(UnreadableAt(bad));
    return Reply::Good();
}

}  // namespace platform::emulator
