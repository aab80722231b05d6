/*
 * Answers, from the state kept between commands, which medium a command sees, why access is
 * refused and how fast the drive writes. ReadyMedium is the gate for the speed and profile
 * answers: it hides an absent or unsupported medium and puts the test-write copy in the real one's
 * place. A finished long operation is cleared only when LongOperationSense is asked.
 */
#include "Platform/Emulator/RecorderState.h"

#include <algorithm>

namespace platform::emulator {

const Medium* RecorderState::ReadyMedium() const {
    if (trayOpen || !medium || !model.Supports(medium->profile))
        return nullptr;
    return testShadow ? testShadow.get() : medium.get();
}

namespace {

// DVD+R and DVD+RW have no test write: the bit is ignored and blocks are written.
bool KnowsTestWrite(uint16_t p) {
    return profile::IsCd(p) || p == profile::kDvdMinusR || p == profile::kDvdMinusRwSequential ||
           p == profile::kDvdMinusRwOverwrite;
}

}  // namespace

Medium* RecorderState::WritingMedium() {
    if (!ReadyMedium())
        return nullptr;
    if (!writeParameters.TestWrite() || !KnowsTestWrite(medium->profile)) {
        testShadow.reset();
        return medium.get();
    }
    // The copy is made once and kept, so that consecutive test writes build on each other.
    if (!testShadow) {
        testShadow = std::make_shared<Medium>(*medium);
        testShadow->store.reset();  // test blocks never reach the medium's store
        testShadow->storeEnd = 0;
        // The copied medium shares the digest by pointer; without a digest of its own, a test
        // write would change the real medium's.
        if (medium->writeDigest)
            testShadow->writeDigest = std::make_shared<uint64_t>(*medium->writeDigest);
    }
    return testShadow.get();
}

uint16_t RecorderState::CurrentProfile() const {
    const Medium* m = ReadyMedium();
    return m ? m->profile : profile::kNone;
}

std::optional<Sense> RecorderState::MediumSense() const {
    if (trayOpen)
        return sense::kNoMediumTrayOpen;
    if (!medium)
        return sense::kNoMediumTrayClosed;
    if (!model.Supports(medium->profile))
        return sense::kIncompatibleMedium;
    return std::nullopt;
}

std::optional<Sense> RecorderState::LongOperationSense(uint64_t nowMs) {
    if (!longOperation)
        return std::nullopt;
    const auto& op = *longOperation;
    // A clock reading before the start counts as zero elapsed; a plain subtraction would wrap to a
    // huge value and end the operation at once.
    const uint64_t elapsed = nowMs - std::min(nowMs, op.startMs);
    if (elapsed >= op.durationMs) {
        longOperation.reset();
        return std::nullopt;
    }
    Sense s{sense::kNotReady, 0x04, static_cast<uint8_t>(op.kind), {}, {}};
    // Progress is in 65536ths: 5000 ms of a 20000 ms format give 16384, a quarter. Elapsed is
    // below the duration here, so the result fits 16 bits and the divisor is not zero.
    s.progress = static_cast<uint16_t>(elapsed * 65536 / op.durationMs);
    return s;
}

bool RecorderState::IsUnreadable(uint32_t lba) const {
    return std::any_of(unreadable.begin(), unreadable.end(),
                       [lba](const BlockRange& r) { return r.Contains(lba); });
}

void RecorderState::StartTimedOperation(LongOperation kind, bool immediate, uint64_t nowMs,
                                        uint32_t durationMs) {
    if (immediate && durationMs > 0)
        longOperation = LongOperationState{kind, nowMs, durationMs};
}

const std::vector<WriteSpeed>& RecorderState::WriteSpeeds() const {
    static const std::vector<WriteSpeed> kNone;
    const Medium* m = ReadyMedium();
    if (!m)
        return model.cdWriteSpeeds.empty() ? model.dvdWriteSpeeds : model.cdWriteSpeeds;
    if (!model.Writes(m->profile))
        return kNone;
    const auto& drive = m->IsDvd() ? model.dvdWriteSpeeds : model.cdWriteSpeeds;
    const uint16_t limit = FastestWriteOf(m->profile);
    mediumWriteSpeeds.clear();
    for (const WriteSpeed& speed : drive)
        if (limit == 0 || speed.kBps <= limit)
            mediumWriteSpeeds.push_back(speed);
    // When the limit lies below all the drive's speeds, the slowest stands in, so a writable
    // medium still has a speed.
    if (mediumWriteSpeeds.empty() && !drive.empty())
        mediumWriteSpeeds.push_back(drive.back());
    return mediumWriteSpeeds;
}

uint16_t RecorderState::CurrentWriteSpeed() const {
    const auto& speeds = WriteSpeeds();
    if (speeds.empty())
        return 0;
    return writeSpeedKBps ? writeSpeedKBps : speeds.front().kBps;
}

double RecorderState::WriteBlocksPerMs() {
    double factor = writeFaults.speedFactor;
    if (const uint32_t j = writeFaults.jitterPercent) {
        writeFaults.jitterState = writeFaults.jitterState * 1103515245u + 12345u;
        // A jitter of 10 gives a modulus of 21, so the step runs from -10 to 10 and the factor
        // from 0.9 to 1.1.
        const auto step = static_cast<int32_t>((writeFaults.jitterState >> 16) % (2 * j + 1)) -
                          static_cast<int32_t>(j);
        factor *= 1.0 + step / 100.0;
    }
    // kB/s are 1000 bytes a second: bytes a millisecond, over the bytes of a sector at the
    // speed's own measure (1x: 75 sectors of 2352 bytes a second on a CD).
    const Medium* m = ReadyMedium();
    const double sectorBytes = m && m->IsDvd() ? 2048.0 : 2352.0;
    // A 48x CD is 8448 bytes a millisecond; over 2352 that is about 3.59 sectors.
    return CurrentWriteSpeed() * factor / sectorBytes;
}

}  // namespace platform::emulator
