// GET PERFORMANCE: performance data (type 00h) and write speed descriptors (type 03h). The
// header counts every descriptor available; only as many as the host asks for are sent.

#include <algorithm>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

// Answers from one snapshot of the ready medium: SpeedsFor gathers the read speed, the write speed
// list and the last block, and one of two builders turns these into 16-byte descriptors.
// GetPerformance picks the builder by type, puts the descriptors behind an 8-byte header and fills
// in the length last, once the size is known. With no medium ready, a valid request gets the bare
// header, not an error.
constexpr uint8_t kPerformance = 0x00;
constexpr uint8_t kWriteSpeed = 0x03;

struct MediumSpeeds {
    uint32_t readKBps = 0;
    const std::vector<WriteSpeed>* write = nullptr;
    uint32_t endLba = 0;
};

MediumSpeeds SpeedsFor(const RecorderState& st) {
    // Static, so the pointer stays valid after the return and callers can follow it with no medium
    // loaded.
    static const std::vector<WriteSpeed> kNone;
    MediumSpeeds s;
    s.write = &kNone;
    const Medium* m = st.ReadyMedium();
    if (!m)
        return s;
    s.readKBps = m->IsDvd() ? st.model.maxDvdReadKBps : st.model.maxCdReadKBps;
    s.write = &st.WriteSpeeds();
    const uint32_t end = std::max(m->ReadableEnd(), m->capacity);
    // An end of 1000 blocks gives last block 999; 0 stays 0 instead of wrapping.
    s.endLba = end ? end - 1 : 0;
    return s;
}

std::vector<uint8_t> PerformanceDescriptors(const RecorderState& st, const MediumSpeeds& speeds,
                                            bool write) {
    std::vector<uint8_t> v;
    const uint32_t kBps =
        write ? (speeds.write->empty() ? 0 : speeds.write->front().kBps) : speeds.readKBps;
    if (!st.ReadyMedium() || kBps == 0)
        return v;
    // Start and end carry the same speed: one flat stretch from block 0 to the last block.
    AppendBE32(v, 0);
    AppendBE32(v, kBps);
    AppendBE32(v, speeds.endLba);
    AppendBE32(v, kBps);
    return v;
}

std::vector<uint8_t> WriteSpeedDescriptors(const MediumSpeeds& speeds) {
    std::vector<uint8_t> v;
    for (const WriteSpeed& w : *speeds.write) {
        v.push_back(static_cast<uint8_t>(w.rotationControl << 3 | 0x02));  // exact
        v.insert(v.end(), 3, 0);
        AppendBE32(v, speeds.endLba);
        AppendBE32(v, speeds.readKBps);
        AppendBE32(v, w.kBps);
    }
    return v;
}

}  // namespace

Reply GetPerformance(CommandContext& ctx) {
    const uint8_t dataType = ctx.cdb.At(1) & 0x1F;
    const uint16_t maxDescriptors = ctx.cdb.Be16(8);
    const uint8_t type = ctx.cdb.At(10);
    const MediumSpeeds speeds = SpeedsFor(ctx.state);
    std::vector<uint8_t> v(8, 0);
    std::vector<uint8_t> descriptors;
    if (type == kPerformance) {
        if (dataType & 0x03)
            return Reply::Check(sense::kInvalidFieldInCdb);  // exceptions
        const bool write = dataType & 0x04;
        v[4] = write ? 0x02 : 0x00;
        descriptors = PerformanceDescriptors(ctx.state, speeds, write);
    } else if (type == kWriteSpeed) {
        descriptors = WriteSpeedDescriptors(speeds);
    } else {
        return Reply::Check(sense::kInvalidFieldInCdb);
    }
    v.insert(v.end(), descriptors.begin(), descriptors.end());
    // The length leaves out its own four bytes: one descriptor gives 8 + 16 - 4 = 20.
    PutBE32(v, 0, static_cast<uint32_t>(v.size() - 4));
    return Reply::Answer(std::move(v), uint32_t{maxDescriptors} * 16 + 8);
}

}  // namespace platform::emulator
