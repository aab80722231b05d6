#include <gtest/gtest.h>

#include <cstring>

#include "DeviceLayerFixture.h"
#include "Engine/Base/ByteOrder.h"
#include "Engine/Base/EngineErrors.h"
#include "Engine/Device/DeviceQueries.h"
#include "MediumImages.h"
#include "tests/support/TempDir.h"

namespace {

using namespace fakes;
using platform::drive::CommandRequest;

// A drive answering for one medium: its profile, a full TOC and its blocks.
struct FakeMedium {
    uint16_t profile = 0;
    std::vector<uint8_t> toc;
    std::string blocks;

    platform::drive::CommandResult Answer(const CommandRequest& r) const {
        std::vector<uint8_t> answer;
        switch (r.cdb[0]) {
            case 0x46:
                answer.assign(8, 0);
                byteorder::StoreBE16(answer.data() + 6, profile);
                break;
            case 0x43:
                answer = toc;
                break;
            case 0x25:
                answer.assign(8, 0);
                byteorder::StoreBE32(answer.data(),
                                     static_cast<uint32_t>(blocks.size() / 2048 - 1));
                byteorder::StoreBE32(answer.data() + 4, 2048);
                break;
            case 0x28: {
                const size_t first = byteorder::LoadBE32(r.cdb + 2) * size_t{2048};
                const size_t count = byteorder::LoadBE16(r.cdb + 7) * size_t{2048};
                if (first + count > blocks.size())
                    return Check(0x05, 0x21, 0x00);
                answer.assign(blocks.begin() + first, blocks.begin() + first + count);
                break;
            }
            default:
                return Check(0x05, 0x20, 0x00);
        }
        const uint32_t n = std::min<uint32_t>(r.byteCount, answer.size());
        if (n > 0)
            std::memcpy(r.buffer, answer.data(), n);
        return Good(n);
    }
};

class MediumLookupTest : public DeviceLayerFixture {
  protected:
    void SetUp() override {
        drive = source->Add(Identity("a"));
        source->Add(Identity("r"), /*opens=*/false);
        StartLayer();
        ref = RefOf("Recorder a");
        reader = RefOf("Recorder r");
    }
    void Insert(FakeMedium m) {
        medium = std::move(m);
        drive->SetAnswer([this](const CommandRequest& r) { return medium.Answer(r); });
    }
    int16_t Lookup(deviceRef target, uint16_t pathSize = sizeof path) {
        std::memset(path, 'x', sizeof path);
        return DC_MacX_GetTOCnBSDPath(target, &toc, &tocLength, path, pathSize, false, &dvdBlocks);
    }
    void TearDown() override {
        free(toc);
        DeviceLayerFixture::TearDown();
    }

    std::shared_ptr<FakeDrive> drive;
    deviceRef ref = 0, reader = 0;
    FakeMedium medium;
    uint8_t* toc = nullptr;
    int tocLength = -1;
    char path[64];
    uint32_t dvdBlocks = 12345;
};

TEST_F(MediumLookupTest, NoMediumLeavesEverythingEmpty) {
    Insert({});
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(tocLength, 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(dvdBlocks, 12345u);
}

TEST_F(MediumLookupTest, CdGivesItsNodeAndFullToc) {
    FakeMedium cd;
    cd.profile = 0x0009;
    cd.toc = {0x00, 0x0D, 0x01, 0x01, 0x01, 0x14, 0x00, 0xA0, 0, 0, 0, 0, 0x01, 0x00, 0x00};
    Insert(cd);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_STREQ(path, "/dev/fake-a");
    ASSERT_EQ(tocLength, 15);
    EXPECT_EQ(std::vector<uint8_t>(toc, toc + tocLength), cd.toc);
    EXPECT_EQ(dvdBlocks, 12345u);
    const auto sent = drive->Log().back().cdb;
    EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 3),
              (std::vector<uint8_t>{0x43, 0x02, 0x02}));  // full TOC in MSF form
}

TEST_F(MediumLookupTest, DvdGivesTheUsedBlocksOfItsFileSystem) {
    testsupport::TempDir dir;
    FakeMedium dvd;
    dvd.profile = 0x001A;
    dvd.blocks = MakeIsoImage(dir.Path(), true);
    dvd.blocks.resize(4096 * 2048);  // a disc larger than its file system
    Insert(dvd);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_EQ(dvdBlocks, UdfinfoPartitionEnd(dir.Path() / "udf.iso"));
    EXPECT_EQ(toc, nullptr);

    for (const auto& command : drive->Log())
        EXPECT_LE(command.byteCount, 65536u);
}

TEST_F(MediumLookupTest, BlankDvdUsesNoBlocks) {
    FakeMedium blank;
    blank.profile = 0x001A;
    blank.blocks.assign(1024 * 2048, '\0');
    Insert(blank);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_EQ(dvdBlocks, 0u);
}

TEST_F(MediumLookupTest, ShortPathBuffersGetNoPath) {
    FakeMedium cd;
    cd.profile = 0x0008;
    Insert(cd);
    EXPECT_EQ(Lookup(ref, 11), 0);
    EXPECT_EQ(path[0], '\0');
    EXPECT_EQ(Lookup(ref, 12), 0);
    EXPECT_STREQ(path, "/dev/fake-a");
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(ref, nullptr, nullptr, nullptr, 0, true, nullptr), 0);
}

TEST_F(MediumLookupTest, DrivesWithoutCommandsAndUnknownHandles) {
    EXPECT_EQ(Lookup(reader), 0);
    EXPECT_STREQ(path, "/dev/fake-r");
    EXPECT_EQ(Lookup(kIsoWriterDeviceRef), engine_error::kNoSuchDrive);
    EXPECT_STREQ(path, "");
}

}  // namespace
