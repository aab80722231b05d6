/*
 * Builds Medium objects for unwritten discs and adjusts them before use. MakeBlankMedium picks a
 * kind and lets BlankCd or BlankDvd fill in the common fields, then adds what only that kind has,
 * such as formats or a second layer. MarkFormatted turns a medium into one complete session with
 * one track over its whole capacity. LimitBlankCapacity shrinks a disc that is still blank, so it
 * has to run before MarkFormatted, which changes the status and copies the capacity into the
 * session and track.
 */
#include <algorithm>
#include <array>
#include <utility>

#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"

namespace platform::emulator {

namespace {

// 80-minute CD: last possible lead-out start 79:59:74, an LBA 150 blocks lower.
constexpr uint32_t kCdCapacity = 79 * 4500 + 59 * 75 + 74 - 150;
// DVD capacities count blocks of 2048 bytes: 2298496 blocks are 4707319808 bytes.
constexpr uint32_t kDvdMinusCapacity = 2298496;
constexpr uint32_t kDvdPlusCapacity = 2295104;
constexpr uint32_t kDvdPlusRDlCapacity = 4173824;
constexpr uint32_t kDvdRamCapacity = 2236704;
constexpr uint8_t kUltraSpeedRw = 2;  // ATIP sub-type of a CD-RW written up to 24x or 32x

// Names are compared exactly, in lower case. The array size is fixed, so a new entry needs the
// count raised too.
const std::array<std::pair<std::string_view, BlankKind>, 8> kNames{{
    {"cd-r", BlankKind::CdR},
    {"cd-rw", BlankKind::CdRw},
    {"dvd-r", BlankKind::DvdMinusR},
    {"dvd-rw", BlankKind::DvdMinusRw},
    {"dvd+r", BlankKind::DvdPlusR},
    {"dvd+rw", BlankKind::DvdPlusRw},
    {"dvd+r-dl", BlankKind::DvdPlusRDl},
    {"dvd-ram", BlankKind::DvdRam},
}};

std::shared_ptr<Medium> BlankCd(bool rewritable) {
    auto m = std::make_shared<Medium>();
    m->description = rewritable ? "blank CD-RW" : "blank CD-R";
    m->profile = rewritable ? profile::kCdRw : profile::kCdR;
    m->erasable = rewritable;
    m->status = DiscStatus::Blank;
    m->lastSession = SessionState::Empty;
    m->capacity = kCdCapacity;
    // The ATIP has to exist before its fields are set. Having one is also what makes
    // LimitBlankCapacity update the lead-out time.
    m->atip = CdAtip{};
    m->atip->rewritable = rewritable;
    m->atip->subType = rewritable ? kUltraSpeedRw : 0;
    // Single CD speed is about 176 kB/s, so these are 8448 and 4224 kB/s.
    m->opcSpeedsKBps = {48 * 176, 24 * 176};
    m->capacityType = CapacityType::Unformatted;
    if (rewritable)
        m->formats = {{kCdCapacity, 0x00, 2048}};
    return m;
}

// A plausible media type per kind, as the disc's pre-recorded area names it.
std::string MediaTypeId(uint16_t profileNumber) {
    switch (profileNumber) {
        case profile::kDvdMinusR:
            return "R16";
        case profile::kDvdMinusRwSequential:
            return "W06";
        case profile::kDvdPlusR:
            return "R08";
        case profile::kDvdPlusRw:
            return "W04";
        case profile::kDvdPlusRDl:
            return "D08";
        // Of the profiles MakeBlankMedium passes in, only DVD-RAM ends up here.
        default:
            return "M03";
    }
}

// Describes a blank single-layer disc; callers then change what differs. Layer type 4 is what the
// rewritable kinds pass, and `erasable` follows from it.
std::shared_ptr<Medium> BlankDvd(std::string description, uint16_t profileNumber, uint32_t capacity,
                                 uint8_t bookType, uint8_t layerType) {
    auto m = std::make_shared<Medium>();
    m->description = std::move(description);
    m->profile = profileNumber;
    m->erasable = layerType == 4;
    m->status = DiscStatus::Blank;
    m->lastSession = SessionState::Empty;
    m->capacity = capacity;
    m->bookType = bookType;
    m->layerType = layerType;
    // Right for one layer only; the dual-layer kind halves it afterwards.
    m->layer0Blocks = capacity;
    m->capacityType = CapacityType::Unformatted;
    m->manufacturerId = "QUILLMAR";
    m->mediaTypeId = MediaTypeId(profileNumber);
    return m;
}

}  // namespace

// Reads m.capacity, so the capacity must be final when this is called.
void MarkFormatted(Medium& m) {
    m.status = DiscStatus::Complete;
    m.lastSession = SessionState::Complete;
    m.capacityType = CapacityType::Formatted;
    m.sessions = {SessionInfo{1, 1, 1, m.capacity, 0x00}};
    m.tracks = {WholeDataTrack(m.capacity)};
}

// Only lowers the capacity: zero, a larger value or a disc that is not blank gives false, with
// nothing changed yet.
bool LimitBlankCapacity(Medium& m, uint32_t blocks) {
    if (m.status != DiscStatus::Blank || blocks == 0 || blocks > m.capacity)
        return false;
    if (m.atip) {
        // The ATIP holds disc time, 150 blocks later than the LBA: a limit of 300000 blocks gives
        // 66:42:00.
        const cd::Msf end = cd::LbaToMsf(blocks);
        m.atip->lastLeadOut[0] = end.m;
        m.atip->lastLeadOut[1] = end.s;
        m.atip->lastLeadOut[2] = end.f;
    }
    // Two layers share the limit evenly: 1000000 blocks leave 500000 on layer 0. A single layer
    // takes all of it.
    m.layer0Blocks = m.layers > 1 ? std::min(m.layer0Blocks, blocks / 2) : blocks;
    // Formats must not promise more than the disc now holds; smaller ones keep their size.
    for (FormatDescriptor& f : m.formats)
        f.blocks = std::min(f.blocks, blocks);
    m.capacity = blocks;
    return true;
}

std::optional<BlankKind> BlankKindFromName(std::string_view name) {
    for (const auto& [n, kind] : kNames)
        if (n == name)
            return kind;
    return std::nullopt;
}

// `formatted` matters only for DVD-RW and DVD+RW. DVD-RAM comes formatted either way, and the
// other kinds ignore the flag.
std::shared_ptr<Medium> MakeBlankMedium(BlankKind kind, bool formatted) {
    switch (kind) {
        case BlankKind::CdR:
            return BlankCd(false);
        case BlankKind::CdRw:
            return BlankCd(true);
        case BlankKind::DvdMinusR:
            return BlankDvd("blank DVD-R", profile::kDvdMinusR, kDvdMinusCapacity, 2, 2);
        case BlankKind::DvdMinusRw: {
            auto m =
                BlankDvd("blank DVD-RW", profile::kDvdMinusRwSequential, kDvdMinusCapacity, 3, 4);
            m->formats = {{kDvdMinusCapacity, 0x00, kDvdEccBlock},
                          {kDvdMinusCapacity, 0x10, kDvdEccBlock},
                          {kDvdMinusCapacity, 0x15, kDvdEccBlock}};
            if (formatted) {
                // Formatting moves a DVD-RW from the sequential to the overwrite profile. The
                // media type was chosen earlier from the sequential one and stays.
                m->profile = profile::kDvdMinusRwOverwrite;
                m->formats.push_back({kDvdMinusCapacity, 0x13, kDvdEccBlock});
                MarkFormatted(*m);
            }
            return m;
        }
        case BlankKind::DvdPlusR:
            return BlankDvd("blank DVD+R", profile::kDvdPlusR, kDvdPlusCapacity, 10, 2);
        case BlankKind::DvdPlusRw: {
            auto m = BlankDvd("blank DVD+RW", profile::kDvdPlusRw, kDvdPlusCapacity, 9, 4);
            m->formats = {{kDvdPlusCapacity, 0x26, 0}};
            if (formatted)
                MarkFormatted(*m);
            return m;
        }
        case BlankKind::DvdPlusRDl: {
            auto m = BlankDvd("blank DVD+R DL", profile::kDvdPlusRDl, kDvdPlusRDlCapacity, 14, 2);
            m->layers = 2;
            // Replaces the single-layer value from BlankDvd: 4173824 / 2 = 2086912 blocks per
            // layer.
            m->layer0Blocks = kDvdPlusRDlCapacity / 2;
            return m;
        }
        case BlankKind::DvdRam: {
            auto m = BlankDvd("DVD-RAM", profile::kDvdRam, kDvdRamCapacity, 1, 4);
            // Set by hand and not through MarkFormatted, which would make the status Complete.
            // With this status LimitBlankCapacity refuses the disc.
            m->status = DiscStatus::RandomAccess;
            m->lastSession = SessionState::Complete;
            m->capacityType = CapacityType::Formatted;
            m->formats = {{kDvdRamCapacity, 0x00, 0}};
            m->sessions = {SessionInfo{1, 1, 1, kDvdRamCapacity, 0x00}};
            m->tracks = {WholeDataTrack(kDvdRamCapacity)};
            return m;
        }
    }
    // Reached only by a value that is none of the enumerators.
    return nullptr;
}

}  // namespace platform::emulator
