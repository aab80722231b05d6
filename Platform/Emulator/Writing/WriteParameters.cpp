#include "Platform/Emulator/Writing/WriteParameters.h"

namespace platform::emulator {

namespace {

constexpr std::array kBlockTypes{
    BlockType{0, 2352, SectorMode::Audio},        // raw: CD-DA, or whole data sectors
    BlockType{1, 2368, SectorMode::Audio},        // raw with P-Q sub-channel (16 bytes)
    BlockType{2, 2448, SectorMode::Audio},        // raw with packed P-W sub-channel
    BlockType{3, 2448, SectorMode::Audio},        // raw with raw P-W sub-channel
    BlockType{8, 2048, SectorMode::Mode1},        // Mode 1
    BlockType{9, 2336, SectorMode::Mode2},        // Mode 2 formless
    BlockType{10, 2048, SectorMode::Mode2Form1},  // Mode 2 Form 1
    BlockType{12, 2324, SectorMode::Mode2Form2},  // Mode 2 Form 2
    BlockType{13, 2332, SectorMode::Mode2Form1},  // Mode 2 mixed, sub-header given
};

bool KnownWriteType(uint8_t type) {
    return type <= static_cast<uint8_t>(WriteType::SessionAtOnce);
}

bool KnownSessionFormat(uint8_t format) {
    return format == 0x00 || format == 0x10 || format == 0x20;
}

}  // namespace

std::optional<BlockType> FindBlockType(uint8_t code) {
    for (const BlockType& b : kBlockTypes)
        if (b.code == code)
            return b;
    return std::nullopt;
}

WriteParameters::WriteParameters(bool bufferUnderrunFree) {
    page_[0] = 0x05;
    page_[1] = kPageBytes - 2;
    page_[2] = static_cast<uint8_t>((bufferUnderrunFree ? 0x40 : 0) | 0x01);  // TAO
    page_[3] = 0x04;  // data track, uninterrupted
    page_[4] = 0x08;  // Mode 1
    page_[15] = 150;  // audio pause
}

bool WriteParameters::Set(const Page& page) {
    if (!KnownWriteType(page[2] & 0x0F) || !FindBlockType(page[4] & 0x0F) ||
        (page[4] & 0xF0) != 0 || !KnownSessionFormat(page[8]))
        return false;
    const uint8_t multiSession = page[3] >> 6;
    if (multiSession == 2)
        return false;
    page_ = page;
    page_[0] = 0x05;  // PS reads back clear
    return true;
}

namespace {

constexpr size_t kCatalogueAt = 16;  // MCVAL, then N1 to N13
constexpr size_t kIsrcAt = 32;       // TCVAL, then I1 to I12
constexpr uint8_t kValid = 0x80;

std::string CodeAt(const WriteParameters::Page& page, size_t at, size_t length) {
    if ((page[at] & kValid) == 0)
        return {};
    return std::string(page.begin() + static_cast<std::ptrdiff_t>(at + 1),
                       page.begin() + static_cast<std::ptrdiff_t>(at + 1 + length));
}

}  // namespace

std::string WriteParameters::CatalogueNumber() const {
    return CodeAt(page_, kCatalogueAt, 13);
}

std::string WriteParameters::Isrc() const {
    return CodeAt(page_, kIsrcAt, 12);
}

BlockType WriteParameters::Block() const {
    return *FindBlockType(page_[4] & 0x0F);
}

}  // namespace platform::emulator
