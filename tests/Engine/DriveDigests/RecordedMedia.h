#pragma once
// Recorded discs for the emulated recorder, described the way a recorder reports them.

#include <memory>
#include <string>

#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"

namespace testsupport {

// Blocks from a closed CD session's end to the next session's first track.
inline constexpr uint32_t kCdSessionGap = 6750 + 4500 + 150;

// A CD-R (or CD of `kind`) with one closed session of `tracks` Mode 1 tracks of `trackBlocks`
// blocks each, open for another session (complete instead when `closed`).
inline std::shared_ptr<platform::emulator::Medium> RecordedCd(
    uint8_t tracks, uint32_t trackBlocks, bool closed = false,
    platform::emulator::BlankKind kind = platform::emulator::BlankKind::CdR) {
    using namespace platform::emulator;
    auto m = MakeBlankMedium(kind);
    m->status = closed ? DiscStatus::Complete : DiscStatus::Appendable;
    m->lastSession = SessionState::Complete;
    for (uint8_t i = 0; i < tracks; ++i) {
        TrackInfo t;
        t.number = static_cast<uint8_t>(i + 1);
        t.start = i * (trackBlocks + 150);  // 150 blocks of pause between tracks
        t.length = trackBlocks;
        m->tracks.push_back(t);
    }
    SessionInfo s;
    s.lastTrack = tracks;
    s.leadOut = m->tracks.back().start + trackBlocks;
    m->sessions.push_back(s);
    return m;
}

// A closed CD of two sessions, one Mode 1 track each: 1,000 blocks of a CD-ROM XA session, then
// 500 blocks after the gap between sessions.
inline std::shared_ptr<platform::emulator::Medium> TwoSessionCd() {
    using namespace platform::emulator;
    auto m = RecordedCd(1, 1000, true);
    m->sessions[0].discType = 0x20;
    TrackInfo second;
    second.number = 2;
    second.session = 2;
    second.start = 1000 + kCdSessionGap;
    second.length = 500;
    m->tracks.push_back(second);
    SessionInfo s2;
    s2.number = 2;
    s2.firstTrack = s2.lastTrack = 2;
    s2.leadOut = second.start + 500;
    m->sessions.push_back(s2);
    return m;
}

// The primary volume descriptor (sector 16) of an ISO 9660 volume of `blocks` 2048-byte blocks,
// as much as the used-size scan of a DVD reads.
inline std::string IsoVolumeDescriptor(uint32_t blocks) {
    std::string pvd(2048, '\0');
    pvd[0] = 1;
    pvd.replace(1, 5, "CD001");
    for (int i = 0; i < 4; ++i)
        pvd[84 + i] = static_cast<char>(blocks >> (24 - 8 * i));  // big-endian half
    pvd[130] = 0x08;  // 2048-byte logical blocks, big-endian half
    return pvd;
}

// A DVD of `kind` holding one closed session of one 32-block track, open for another session
// (complete instead when `closed`).
inline std::shared_ptr<platform::emulator::Medium> RecordedDvd(platform::emulator::BlankKind kind,
                                                               bool closed) {
    using namespace platform::emulator;
    auto m = MakeBlankMedium(kind);
    m->status = closed ? DiscStatus::Complete : DiscStatus::Appendable;
    m->lastSession = closed ? SessionState::Complete : SessionState::Empty;
    m->tracks.push_back(WholeDataTrack(32));
    SessionInfo s;
    s.leadOut = 32;
    m->sessions.push_back(s);
    return m;
}

// Emulated recorders, each found by a product name of its own.
class RecorderFixture : public mmctest::EmulatedMmcFixture {
  protected:
    deviceRef CdDrive(std::shared_ptr<platform::emulator::Medium> medium,
                      uint8_t trackInfoLength = 46) {
        platform::emulator::RecorderModel model = platform::emulator::CdRecorderModel();
        model.trackInfoDataLength = trackInfoLength;
        return Named(std::move(model), std::move(medium));
    }
    deviceRef DvdDrive(std::shared_ptr<platform::emulator::Medium> medium) {
        return Named(platform::emulator::DvdRecorderModel(), std::move(medium));
    }
    // A recorder of `model` (its own product name given) holding `medium`.
    deviceRef ModelDrive(platform::emulator::RecorderModel model,
                         std::shared_ptr<platform::emulator::Medium> medium) {
        return Named(std::move(model), std::move(medium));
    }
    // A reader the system opens no command channel to: only its block driver knows the disc.
    deviceRef PlainReader(std::shared_ptr<platform::emulator::Medium> medium) {
        return Named(platform::emulator::PlainReaderModel(), std::move(medium));
    }

  private:
    deviceRef Named(platform::emulator::RecorderModel model,
                    std::shared_ptr<platform::emulator::Medium> medium) {
        model.product = "RECORDER " + std::to_string(++drives_);
        return AddDrive(std::move(model), std::move(medium));
    }
    int drives_ = 0;
};

}  // namespace testsupport
