// READ SUB-CHANNEL: the current position, the media catalogue number and a track's ISRC, as
// the Q sub-channel carries them.

#include <algorithm>
#include <string>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/SectorReader.h"

namespace platform::emulator {

namespace {

// Builds the block for the requested format, from the head position or from the disc's catalogue
// and track data, and puts it behind a 4-byte header. ReadSubChannel needs a ready medium; it
// picks the builder first and looks at the host's Q data bit afterwards, so a bad format or track
// is refused even when only the header is wanted. The position is wherever the last command left
// headLba, and nothing here moves it.
constexpr uint8_t kNoAudioStatus = 0x15;
constexpr uint8_t kCurrentPosition = 0x01;
constexpr uint8_t kCatalogueNumber = 0x02;
constexpr uint8_t kTrackIsrc = 0x03;
constexpr uint8_t kAdrPosition = 0x10;

// An address as a 32-bit block number or as MSF (a pre-gap's negative distance counts up in MSF).
void AppendAddress(std::vector<uint8_t>& v, int64_t blocks, bool msf) {
    if (!msf) {
        AppendBE32(v, static_cast<uint32_t>(blocks));
        return;
    }
    // The sign is dropped before splitting: -150 becomes 150 frames, sent as 0:02:00.
    const auto n = static_cast<uint32_t>(blocks < 0 ? -blocks : blocks);
    v.insert(v.end(), {0, static_cast<uint8_t>(n / 4500), static_cast<uint8_t>(n / 75 % 60),
                       static_cast<uint8_t>(n % 75)});
}

std::vector<uint8_t> Position(const RecorderState& st, const Medium& m, bool msf) {
    const uint32_t lba = st.headLba;
    const TrackInfo* t = SectorReader(m).OwnerTrack(lba);
    // Where no track owns the block, it is reported as data (control 4) in track 1, index 1, and
    // the relative address below is the block number itself.
    std::vector<uint8_t> v{kCurrentPosition,
                           static_cast<uint8_t>(kAdrPosition | (t ? t->control : 4)),
                           t ? t->number : uint8_t{1}, t ? t->IndexAt(lba) : uint8_t{1}};
    AppendAddress(v, msf ? int64_t{lba} + cd::kMsfOffset : int64_t{lba}, msf);
    // Signed 64-bit arithmetic keeps a pre-gap distance negative: head 990 before a start of 1000
    // gives -10, sent as 0xFFFFFFF6 or as MSF 0:00:10. Unlike the absolute address, it takes no
    // MSF offset.
    AppendAddress(v, t ? int64_t{lba} - t->start : int64_t{lba}, msf);
    return v;
}

// Pads with zeros or cuts to width, so both text blocks stay at 5 + 15 = 20 bytes.
void AppendText(std::vector<uint8_t>& v, const std::string& text, size_t width) {
    for (size_t i = 0; i < width; ++i)
        v.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

std::vector<uint8_t> CatalogueNumber(const Medium& m) {
    std::vector<uint8_t> v{kCatalogueNumber, 0, 0, 0,
                           static_cast<uint8_t>(m.mcn.empty() ? 0 : 0x80)};
    AppendText(v, m.mcn, 15);
    return v;
}

std::vector<uint8_t> TrackIsrc(const TrackInfo& t) {
    std::vector<uint8_t> v{kTrackIsrc, static_cast<uint8_t>(kAdrPosition | t.control), t.number, 0,
                           static_cast<uint8_t>(t.isrc.empty() ? 0 : 0x80)};
    AppendText(v, t.isrc, 15);
    return v;
}

}  // namespace

Reply ReadSubChannel(CommandContext& ctx) {
    const Medium& m = *ctx.state.ReadyMedium();
    const bool msf = ctx.cdb.At(1) & 0x02;
    const bool subQ = ctx.cdb.At(2) & 0x40;
    const uint8_t format = ctx.cdb.At(3);
    std::vector<uint8_t> data;
    switch (format) {
        case kCurrentPosition:
            data = Position(ctx.state, m, msf);
            break;
        case kCatalogueNumber:
            data = CatalogueNumber(m);
            break;
        case kTrackIsrc: {
            const TrackInfo* t = m.FindTrack(ctx.cdb.At(6));
            if (!t || !m.IsCd())
                return Reply::Check(sense::kInvalidFieldInCdb);
            data = TrackIsrc(*t);
            break;
        }
        default:
            return Reply::Check(sense::kInvalidFieldInCdb);
    }
    std::vector<uint8_t> v{0, kNoAudioStatus, 0, 0};
    // Without the Q bit the length stays 0 and the built block is dropped; with it, the length is
    // 12 for a position and 20 for the others.
    if (subQ) {
        v.insert(v.end(), data.begin(), data.end());
        PutBE16(v, 2, static_cast<uint16_t>(data.size()));
    }
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

}  // namespace platform::emulator
