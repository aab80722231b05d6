// READ DVD STRUCTURE formats 00h (physical format), 01h (copyright), 0Eh (DVD-R pre-pit
// information), 11h (DVD+R/+RW ADIP information) and FFh (list).

#include <algorithm>
#include <string>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

constexpr uint32_t kFirstDataPsn = 0x30000;

bool IsPlus(const Medium& m);
void PutMediaId(std::vector<uint8_t>& b, const Medium& m);

std::vector<uint8_t> WithHeader(std::vector<uint8_t> body) {
    const auto length = static_cast<uint16_t>(body.size() + 2);
    body.insert(body.begin(), 4, 0);
    PutBE16(body, 0, length);
    return body;
}

// Physical format of one layer: book type, size and rate, layers and type, densities, and the
// data area in physical sector numbers (opposite track path on two layers).
std::vector<uint8_t> PhysicalFormat(const Medium& m) {
    const uint32_t total = m.IsDvd() && m.capacity ? m.capacity : m.ReadableEnd();
    const uint32_t layer0 = m.layers > 1 ? m.layer0Blocks : total;
    std::vector<uint8_t> b(2048, 0);
    b[0] = static_cast<uint8_t>(m.bookType << 4 | (m.layers > 1 ? 1 : 5));
    b[1] = 0x02;  // 120 mm, 10.08 Mbit/s
    b[2] = static_cast<uint8_t>((m.layers - 1) << 5 | (m.layers > 1 ? 0x10 : 0) | m.layerType);
    b[3] = m.layers > 1 ? 0x10 : 0x00;  // 0.293 um/bit on two layers, else 0.267; 0.74 um/track
    const uint32_t endLayer0 = kFirstDataPsn + layer0 - 1;
    PutBE32(b, 4, kFirstDataPsn);
    if (m.layers > 1) {
        PutBE32(b, 8, ((~endLayer0) & 0xFFFFFF) + (total - layer0) - 1);
        PutBE32(b, 12, endLayer0);
    } else {
        PutBE32(b, 8, endLayer0);
    }
    if (IsPlus(m))
        PutMediaId(b, m);
    return b;
}

bool IsPlus(const Medium& m) {
    return m.profile == profile::kDvdPlusR || m.profile == profile::kDvdPlusRw ||
           m.profile == profile::kDvdPlusRDl;
}

bool IsMinus(const Medium& m) {
    return m.profile == profile::kDvdMinusR || m.profile == profile::kDvdMinusRwOverwrite ||
           m.profile == profile::kDvdMinusRwSequential;
}

void PutText(std::vector<uint8_t>& b, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width; ++i)
        b[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// Disc manufacturer, media type and product revision, where both the physical format and the
// ADIP of a DVD+ disc hold them.
void PutMediaId(std::vector<uint8_t>& b, const Medium& m) {
    PutText(b, 19, 8, m.manufacturerId);
    PutText(b, 27, 3, m.mediaTypeId);
    b[30] = 1;
}

std::vector<uint8_t> Adip(const Medium& m) {
    std::vector<uint8_t> b(256, 0);
    b[0] = static_cast<uint8_t>(m.bookType << 4 | 1);
    b[1] = 0x02;
    b[2] = static_cast<uint8_t>((m.layers - 1) << 5 | m.layerType);
    PutMediaId(b, m);
    return b;
}

// Pre-pit packs of 8 bytes, each led by its field id; fields 2 and 3 hold the manufacturer.
std::vector<uint8_t> PrePit(const Medium& m) {
    std::vector<uint8_t> b(6 * 8, 0);
    for (uint8_t field = 0; field < 6; ++field)
        b[field * 8u] = field;
    const std::string id = m.manufacturerId + m.mediaTypeId;
    PutText(b, 17, 6, id.substr(0, std::min<size_t>(6, id.size())));
    PutText(b, 25, 6, id.size() > 6 ? id.substr(6) : std::string());
    return b;
}

}  // namespace

Reply ReadDvdStructure(CommandContext& ctx) {
    const Medium& m = *ctx.state.ReadyMedium();
    const uint8_t format = ctx.cdb.At(7);
    const uint8_t layer = ctx.cdb.At(6);
    const uint32_t allocation = ctx.cdb.Be16(8);
    if (ctx.cdb.At(1) & 0x0F)
        return Reply::Check(sense::kInvalidFieldInCdb);  // not DVD
    if (!m.IsDvd() && format != 0xFF)
        return Reply::Check(sense::kCannotReadIncompatibleFormat);
    switch (format) {
        case 0x00:
            if (layer >= m.layers)
                return Reply::Check(sense::kInvalidFieldInCdb);
            return Reply::Answer(WithHeader(PhysicalFormat(m)), allocation);
        case 0x01:
            return Reply::Answer(WithHeader({0x00, 0x00, 0x00, 0x00}), allocation);
        case 0x0E:
            if (!IsMinus(m))
                return Reply::Check(sense::kCannotReadIncompatibleFormat);
            return Reply::Answer(WithHeader(PrePit(m)), allocation);
        case 0x20: {
            if (m.layers < 2)
                return Reply::Check(sense::kInvalidFieldInCdb);
            std::vector<uint8_t> b(8, 0);
            b[0] = m.tracks.empty() ? 0x80 : 0x00;  // still changeable before writing
            PutBE32(b, 4, m.layer0Blocks);
            return Reply::Answer(WithHeader(std::move(b)), allocation);
        }
        case 0x11:
            if (!IsPlus(m))
                return Reply::Check(sense::kCannotReadIncompatibleFormat);
            return Reply::Answer(WithHeader(Adip(m)), allocation);
        case 0xFF: {
            std::vector<uint8_t> list;
            if (m.IsDvd()) {
                list = {0x00, 0x40, 0x08, 0x04,   // 00h: readable, 2052 bytes
                        0x01, 0x40, 0x00, 0x08};  // 01h: readable, 8 bytes
                if (IsMinus(m))
                    list.insert(list.end(), {0x0E, 0x40, 0x00, 0x34});
                if (IsPlus(m))
                    list.insert(list.end(), {0x11, 0x40, 0x01, 0x04});
                list.insert(list.end(), {0xFF, 0x40, 0x00, 0x10});
            }
            return Reply::Answer(WithHeader(std::move(list)), allocation);
        }
        default:
            return Reply::Check(sense::kInvalidFieldInCdb);
    }
}

}  // namespace platform::emulator
