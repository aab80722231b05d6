// READ DVD STRUCTURE formats 00h (physical format), 01h (copyright) and FFh (list).

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

constexpr uint32_t kFirstDataPsn = 0x30000;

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
        case 0xFF: {
            std::vector<uint8_t> list;
            if (m.IsDvd()) {
                list = {0x00, 0x40, 0x08, 0x04,   // 00h: readable, 2052 bytes
                        0x01, 0x40, 0x00, 0x08,   // 01h: readable, 8 bytes
                        0xFF, 0x40, 0x00, 0x10};  // FFh
            }
            return Reply::Answer(WithHeader(std::move(list)), allocation);
        }
        default:
            return Reply::Check(sense::kInvalidFieldInCdb);
    }
}

}  // namespace platform::emulator
