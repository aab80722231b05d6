#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"

namespace platform::emulator {

std::shared_ptr<Medium> MakePressedMedium(const std::string& imagePath, PressedKind kind,
                                          std::string* error) {
    auto file = ImageFile::Open(imagePath, error);
    if (!file)
        return nullptr;
    const uint64_t blocks64 = (file->Size() + 2047) / 2048;
    const bool dvd = kind == PressedKind::DvdRom;
    const uint64_t maxBlocks = dvd ? 4173824 : 405000;  // dual-layer DVD, 90-minute CD
    if (blocks64 == 0 || blocks64 > maxBlocks) {
        if (error)
            *error = imagePath + ": image size does not fit the disc";
        return nullptr;
    }
    const auto blocks = static_cast<uint32_t>(blocks64);
    auto m = std::make_shared<Medium>();
    m->description = (dvd ? "DVD-ROM from " : "CD-ROM from ") + imagePath;
    m->profile = dvd ? profile::kDvdRom : profile::kCdRom;
    m->status = DiscStatus::Complete;
    m->lastSession = SessionState::Complete;
    m->sessions = {SessionInfo{1, 1, 1, blocks, 0x00}};
    m->tracks = {WholeDataTrack(blocks)};
    m->extents = {DataExtent{0, blocks, std::move(file), 0, StoredLayout::User2048}};
    m->capacityType = CapacityType::Formatted;
    if (dvd) {
        m->layerType = 1;
        m->layers = blocks > 2295104 ? 2 : 1;
        m->layer0Blocks = m->layers == 2 ? (blocks + 1) / 2 : blocks;
    }
    return m;
}

}  // namespace platform::emulator
