#include "Platform/Emulator/Media/SectorReader.h"

#include <algorithm>
#include <cstring>

#include "Platform/Emulator/Media/CdSector.h"

namespace platform::emulator {

namespace {

constexpr size_t kUserBytes = 2048;

bool IsXa(SectorMode mode) {
    return mode == SectorMode::Mode2Form1 || mode == SectorMode::Mode2Form2;
}

BlockKind KindOf(SectorMode mode, const uint8_t* sector) {
    switch (mode) {
        case SectorMode::Audio:
            return BlockKind::Audio;
        case SectorMode::Mode1:
            return BlockKind::Mode1;
        case SectorMode::Mode2:
            return BlockKind::Mode2Formless;
        case SectorMode::Mode2Form1:
        case SectorMode::Mode2Form2:
            return cd::IsForm2(sector) ? BlockKind::Mode2Form2 : BlockKind::Mode2Form1;
    }
    return BlockKind::Mode1;
}

bool ReadStored(const DataExtent& e, uint32_t lba, uint8_t* out, size_t at, size_t length) {
    const uint64_t relative = uint64_t{lba - e.lba} * StoredBlockSize(e.layout);
    const uint64_t held = e.storedBytes > relative ? e.storedBytes - relative : 0;
    const size_t fromFile = static_cast<size_t>(std::min<uint64_t>(length, held));
    std::memset(out + at + fromFile, 0, length - fromFile);
    return e.file->ReadAt(e.offset + relative, out + at, fromFile);
}

}  // namespace

const TrackInfo* SectorReader::OwnerTrack(uint32_t lba) const {
    const TrackInfo* owner = nullptr;
    for (const auto& t : medium_.tracks)
        if (t.start - std::min(t.start, t.pregap) <= lba)
            owner = &t;
    return owner;
}

ReadStatus SectorReader::ReadRaw(uint32_t lba, uint8_t* sector, BlockKind* kind) const {
    const TrackInfo* track = OwnerTrack(lba);
    const SectorMode mode = track ? track->mode : SectorMode::Mode1;
    const DataExtent* e = medium_.ExtentContaining(lba);
    std::memset(sector, 0, cd::kSectorBytes);
    if (mode == SectorMode::Audio) {
        if (e && !ReadStored(*e, lba, sector, 0, cd::kSectorBytes))
            return ReadStatus::IoError;
        *kind = BlockKind::Audio;
        return ReadStatus::Ok;
    }
    if (e && e->layout == StoredLayout::Raw2352) {
        if (!ReadStored(*e, lba, sector, 0, cd::kSectorBytes))
            return ReadStatus::IoError;
        *kind = KindOf(mode, sector);
        return ReadStatus::Ok;
    }
    cd::WriteSyncAndHeader(sector, lba, mode == SectorMode::Mode1 ? 1 : 2);
    if (e) {
        const bool body = e->layout == StoredLayout::Mode2Body2336;
        if (!ReadStored(*e, lba, sector, body ? 16 : (IsXa(mode) ? 24 : 16),
                        body ? 2336 : kUserBytes))
            return ReadStatus::IoError;
    }
    if (mode == SectorMode::Mode1)
        cd::CompleteMode1(sector);
    if (IsXa(mode) && !(e && e->layout == StoredLayout::Mode2Body2336))
        cd::CompleteMode2Xa(sector);
    *kind = KindOf(mode, sector);
    return ReadStatus::Ok;
}

ReadStatus SectorReader::ReadUserBlock(uint32_t lba, uint8_t* out) const {
    const DataExtent* e = medium_.ExtentContaining(lba);
    const TrackInfo* track = OwnerTrack(lba);
    const bool plainData = medium_.IsDvd() || (track && track->mode == SectorMode::Mode1);
    if (plainData && (!e || e->layout == StoredLayout::User2048)) {
        if (!e) {
            std::memset(out, 0, kUserBytes);
            return ReadStatus::Ok;
        }
        return ReadStored(*e, lba, out, 0, kUserBytes) ? ReadStatus::Ok : ReadStatus::IoError;
    }
    uint8_t sector[cd::kSectorBytes];
    BlockKind kind{};
    if (ReadStatus s = ReadRaw(lba, sector, &kind); s != ReadStatus::Ok)
        return s;
    if (kind == BlockKind::Mode1)
        std::memcpy(out, sector + 16, kUserBytes);
    else if (kind == BlockKind::Mode2Form1)
        std::memcpy(out, sector + 24, kUserBytes);
    else
        return ReadStatus::IllegalMode;
    return ReadStatus::Ok;
}

ReadStatus SectorReader::ReadUser(uint32_t lba, uint32_t count, uint8_t* out) const {
    uint32_t done = 0;
    while (done < count) {
        const uint32_t at = lba + done;
        const DataExtent* e = medium_.ExtentContaining(at);
        const TrackInfo* track = OwnerTrack(at);
        const bool direct = e && e->layout == StoredLayout::User2048 &&
                            (medium_.IsDvd() || (track && track->mode == SectorMode::Mode1));
        if (direct) {
            // One read for the run of blocks this extent and track hold.
            uint32_t run = std::min(count - done, e->blocks - (at - e->lba));
            if (track && medium_.IsCd())
                run = std::min(run, track->start + track->length - at);
            if (!ReadStored(*e, at, out, size_t{done} * kUserBytes, size_t{run} * kUserBytes))
                return ReadStatus::IoError;
            done += run;
            continue;
        }
        if (ReadStatus s = ReadUserBlock(at, out + size_t{done} * kUserBytes); s != ReadStatus::Ok)
            return s;
        ++done;
    }
    return ReadStatus::Ok;
}

}  // namespace platform::emulator
