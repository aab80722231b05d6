#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"

#include <gtest/gtest.h>

#include "Engine/MPEG/IFrameIndex.h"
#include "tests/support/TempDir.h"

namespace vcdtest {

OwnedIndex::OwnedIndex(uint32_t count) {
    bytes = MU_IFrameIndexAlloc(count);  // one second each: ample room
    const uint32_t room = MU_IFrameIndexRoom(MU_IFrameIndexBytes(count));
    for (uint32_t i = 0; i < count; ++i)
        MU_IFrameIndexAppend(bytes, room, {2 * i, i * 0.5});
}

Track Drain(DPM_VCD_DataTrack& producer) {
    Track t;
    t.total = producer.PrepareAll(&t.blockSize, nullptr, nullptr);
    if (t.total == 0)
        return t;
    t.bytes.resize(size_t{t.total} * t.blockSize);
    uint32_t done = 0;
    for (uint32_t chunk = 7; done < t.total; chunk = chunk % 13 + 5) {
        uint32_t got = 0;
        EXPECT_EQ(producer.NextBlocks(t.bytes.data() + size_t{done} * t.blockSize,
                                      (t.total - done) * t.blockSize, chunk, &got),
                  0);
        if (got == 0)
            break;
        done += got;
    }
    EXPECT_EQ(done, t.total);
    uint32_t after = 1;
    uint8_t spare[2336];
    EXPECT_EQ(producer.NextBlocks(spare, sizeof spare, 1, &after), 0);
    EXPECT_EQ(after, 0u);
    return t;
}

std::filesystem::path Track::WriteIso(const testsupport::TempDir& folder) const {
    std::string image;
    for (uint32_t block = 0; block < total; ++block)
        image.append(reinterpret_cast<const char*>(Data(block)), 2048);
    return folder.WriteFile("track.iso", image);
}

void UseSourceResources() {
    setenv("QUILLMAR_RESOURCES", (testsupport::SourceDir() / "Resources").c_str(), 1);
}

}  // namespace vcdtest
