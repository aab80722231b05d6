#include "tests/Engine/DiscImage/ImageFixtures.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Base/ByteOrder.h"

namespace qrztest {

std::vector<uint8_t> TrackBlocks(uint16_t track, uint32_t blocks, uint32_t blockSize) {
    std::vector<uint8_t> bytes(size_t{blocks} * blockSize);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(track * 37 + i / blockSize * 11 + i % 7);
    return bytes;
}

void WriteImage(const std::filesystem::path& path,
                const std::vector<std::vector<TrackPlan>>& sessions) {
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), true), 0);
    uint16_t number = 0;
    for (const auto& tracks : sessions) {
        QRZSESSION session;
        session.discAtOnce = 1;
        session.reserved8 = 1;
        session.sessionFormat = 1;
        ASSERT_EQ(image.NewSession(&session), 0);
        for (const TrackPlan& plan : tracks) {
            QRZTRACK track;
            track.modeCode = plan.modeCode;
            track.blockSize = plan.blockSize;
            ASSERT_EQ(image.NewTrack(&track), 0);
            const auto data = TrackBlocks(++number, plan.blocks, plan.blockSize);
            if (plan.blocks > 0) {
                ASSERT_EQ(image.WriteData(data.data(), plan.blocks), 0);
            }
            ASSERT_EQ(image.CloseTrack(), 0);
        }
        ASSERT_EQ(image.CloseSession(), 0);
    }
    ASSERT_EQ(image.Close(), 0);
}

void PatchLE(const std::filesystem::path& path, uint64_t offset, uint64_t value, int width) {
    uint8_t bytes[8];
    byteorder::StoreLE64(bytes, value);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(bytes), width);
    ASSERT_TRUE(file.good());
}

}  // namespace qrztest
