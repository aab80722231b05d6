// What the cdrom driver's ioctls tell of the interposed drives' media, as a plain reader's disc
// is known: the full TOC made from them equals the drive's own READ TOC answer, a DVD's size is
// its capacity, and raw sectors are what READ CD gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Platform/Drive/MediumNode.h"
#include "Platform/Drive/MediumStatus.h"
#include "Platform/Drive/SgIoTransport.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"
#include "tests/Platform/Emulator/MediaReadChecks.h"
#include "tests/support/TempDir.h"
#include "tests/tools/interposer/InterposedDrives.h"

namespace tooltest {
namespace {

using platform::drive::MediumKind;
using platform::drive::OpenBlockNodeMedium;
using platform::drive::SgIoTransport;

// Asks the drive itself over its SCSI channel, so the expected TOC does not come from the block
// node under test. EXPECT is used because ASSERT cannot leave a function that returns a value; a
// failed open is recorded and yields an empty vector.
std::vector<uint8_t> DrivesFullToc(const char* node) {
    const auto channel = SgIoTransport::Open(node);
    EXPECT_TRUE(channel);
    if (!channel)
        return {};
    // READ TOC/PMA/ATIP with the MSF bit set and format 2, the full TOC. Bytes 7 and 8 are the
    // big-endian allocation length, 0x0800 = 2048, matching the reply size passed beside the
    // command.
    const auto answer =
        emulatortest::Send(*channel, {0x43, 0x02, 0x02, 0, 0, 0, 0, 0x08, 0, 0}, 2048);
    EXPECT_TRUE(answer.Good());
    return answer.data;
}

TEST(BlockNodeMedium, CdTocFromTheIoctlsEqualsTheDrivesFullToc) {
    for (const char* node : {"/dev/sr-emu0", "/dev/sr-emu4"}) {
        const auto medium = OpenBlockNodeMedium(node);
        ASSERT_TRUE(medium) << node;
        EXPECT_EQ(medium->Kind(), MediumKind::Cd) << node;
        const std::vector<uint8_t> toc = medium->FullToc();
        // An empty TOC must stop the test here, as two empty answers would compare equal below.
        ASSERT_FALSE(toc.empty()) << node;
        EXPECT_EQ(toc, DrivesFullToc(node)) << node;
    }
}

TEST(BlockNodeMedium, DvdHasNoTocAndItsCapacityAsSize) {
    const auto medium = OpenBlockNodeMedium("/dev/sr-emu1");
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->Kind(), MediumKind::Dvd);
    EXPECT_TRUE(medium->FullToc().empty());
    const auto channel = SgIoTransport::Open("/dev/sr-emu1");
    ASSERT_TRUE(channel);
    // The count is widened to 64 bits before the multiplication; in 32 bits it would wrap from
    // 2097152 blocks (4 GiB) on, which a DVD can exceed.
    EXPECT_EQ(medium->SizeBytes(), uint64_t{emulatortest::CapacityBlocks(*channel)} * 2048);
    std::vector<uint8_t> blocks(4 * 2048);
    // Block 16 holds an ISO 9660 volume's first descriptor, whose identifier CD001 stands at bytes
    // 1 to 5, after the type byte. Finding it there shows that the read started at the right
    // block.
    ASSERT_TRUE(medium->ReadBlocks(16, 4, blocks.data()));
    EXPECT_EQ(std::memcmp(blocks.data() + 1, "CD001", 5), 0);
}

TEST(BlockNodeMedium, RawSectorsAreWhatReadCdGives) {
    struct Case {
        const char* node;
        uint32_t lba;
        uint32_t count;
    } cases[] = {{"/dev/sr-emu0", 14, 5}, {"/dev/sr-emu4", 200, 20}};
    for (const Case& c : cases) {
        const auto medium = OpenBlockNodeMedium(c.node);
        ASSERT_TRUE(medium) << c.node;
        std::vector<uint8_t> raw(size_t{c.count} * 2352);
        EXPECT_EQ(medium->ReadRawSectors(c.lba, c.count, raw.data()), c.count) << c.node;
        const auto channel = SgIoTransport::Open(c.node);
        ASSERT_TRUE(channel);
        // 0xF8 selects sync, headers, user data and EDC/ECC, thus the full 2352 bytes of a sector,
        // the layout the node must deliver too.
        const auto expected = emulatortest::ReadCd(*channel, 0, c.lba, c.count, 0xF8, 2352);
        ASSERT_TRUE(expected.Good()) << c.node;
        EXPECT_TRUE(raw == expected.data) << c.node;
    }
}

TEST(BlockNodeMedium, EmptyDriveAndMissingNode) {
    // An empty drive still opens and answers with kind None, no TOC and a size of 0, whereas a
    // node that does not exist gives no object at all.
    const auto empty = OpenBlockNodeMedium("/dev/sr-emu2");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Kind(), MediumKind::None);
    EXPECT_TRUE(empty->FullToc().empty());
    EXPECT_EQ(empty->SizeBytes(), 0u);
    uint8_t sector[2352];
    EXPECT_EQ(empty->ReadRawSectors(0, 1, sector), 0u);
    EXPECT_FALSE(OpenBlockNodeMedium("/dev/sr-emu9"));
}

// The interposed drives as the system gives them when their command channel is refused: known
// through the block node alone, as DriveDiscovery knows such a drive.
class PlainDrives final : public platform::drive::DriveSource {
  public:
    std::vector<platform::drive::DriveIdentity> Enumerate() override { return all_.Enumerate(); }
    std::unique_ptr<platform::drive::ScsiTransport> Open(
        const platform::drive::DriveIdentity&) override {
        // A null transport stands for the refused channel; the layer is left with HoldsMedium and
        // OpenMedium, which go by the device path alone.
        return nullptr;
    }
    bool HoldsMedium(const platform::drive::DriveIdentity& drive) override {
        return platform::drive::DriveNodeHoldsMedium(drive.devicePath);
    }
    std::unique_ptr<platform::drive::MediumNode> OpenMedium(
        const platform::drive::DriveIdentity& drive) override {
        return OpenBlockNodeMedium(drive.devicePath);
    }
    void Watch(Listener) override {}

  private:
    InterposedDrives all_;
};

class PlainReaderRoute : public fakes::DeviceLayerFixture {};

TEST_F(PlainReaderRoute, DeviceLayerGivesTheBlockDriversTocSizeAndPath) {
    StartLayer(664.0, std::make_shared<PlainDrives>());
    struct Case {
        const char* node;
        bool toc;
        bool dvd;
    } cases[] = {{"/dev/sr-emu0", true, false},
                 {"/dev/sr-emu1", false, true},
                 {"/dev/sr-emu2", false, false}};
    for (const Case& c : cases) {
        const deviceRef ref = engine::device::RefOfAnyDevicePath(c.node);
        ASSERT_NE(ref, kNoDeviceRef) << c.node;
        EXPECT_TRUE(DC_MacX_IsPureReader(ref)) << c.node;
        uint8_t* toc = nullptr;
        int tocLength = 0;
        char path[64] = {};
        uint32_t dvdBlocks = 0;
        // The call succeeds for an empty drive too. What is loaded shows in the outputs: a TOC
        // only for the CD, a block count only for the DVD, and a path for either.
        ASSERT_EQ(
            DC_MacX_GetTOCnBSDPath(ref, &toc, &tocLength, path, sizeof path, true, &dvdBlocks), 0)
            << c.node;
        const bool loaded = c.toc || c.dvd;
        EXPECT_STREQ(path, loaded ? c.node : "") << c.node;
        ASSERT_EQ(toc != nullptr, c.toc) << c.node;
        if (toc != nullptr) {
            EXPECT_EQ(std::vector<uint8_t>(toc, toc + tocLength), DrivesFullToc(c.node));
        }
        // The TOC buffer is the caller's to release with free, which accepts the null left for a
        // DVD or an empty drive.
        std::free(toc);
        if (c.dvd) {
            const auto channel = SgIoTransport::Open(c.node);
            ASSERT_TRUE(channel);
            EXPECT_EQ(dvdBlocks, emulatortest::CapacityBlocks(*channel)) << "the ISO fills it";
        } else {
            EXPECT_EQ(dvdBlocks, 0u) << c.node;
        }
    }
}

// What the drive itself gives for a planned track's blocks, 16 at a time: 2048-byte blocks of
// a DVD, whole audio sectors, the user data of data sectors.
std::vector<uint8_t> DrivesBlocks(platform::drive::ScsiTransport& channel, bool dvd,
                                  const myTrack& track) {
    std::vector<uint8_t> out;
    // A raw data sector opens with 12 sync bytes and a 4-byte header, so its user data starts at
    // byte 16; an audio sector has neither and is taken from byte 0.
    const size_t offset = track.isData ? 16 : 0;
    for (uint32_t at = 0; at < track.length; at += 16) {
        const uint32_t count = std::min<uint32_t>(16, track.length - at);
        if (dvd) {
            const auto blocks = emulatortest::Read12(channel, track.startLBA + at, count).data;
            out.insert(out.end(), blocks.begin(), blocks.end());
            continue;
        }
        const auto raw = emulatortest::ReadCd(channel, 0, track.startLBA + at, count, 0xF8, 2352);
        // Only whole sectors are taken, so a short answer makes the result shorter and the
        // caller's comparison fails, instead of the copy running past the data.
        for (size_t i = 0; (i + 1) * 2352 <= raw.data.size(); ++i) {
            const auto sector = raw.data.begin() + static_cast<long>(i * 2352 + offset);
            out.insert(out.end(), sector, sector + track.blockSize);
        }
    }
    return out;
}

TEST_F(PlainReaderRoute, CopiesArePlannedFromTheBlockDriverAndReadThroughTheNode) {
    StartLayer(664.0, std::make_shared<PlainDrives>());
    testsupport::TempDir dir;
    struct Case {
        const char* node;
        bool dvd;
        size_t tracks;
        bool audio;
        // What BP_PrepareBurn must return; rows that leave it out expect 0. For a refused copy the
        // loop moves on before tracks and audio are looked at.
        int16_t planned = 0;
    } cases[] = {{"/dev/sr-emu0", false, 1, false},
                 {"/dev/sr-emu1", true, 1, false},
                 // Its first two tracks are shorter than the 2-second pre-gap that a copy from
                 // the TOC alone assumes before the next audio track: the copy is refused
                 // rather than made without them.
                 {"/dev/sr-emu4", false, 0, true, engine_error::kNothingToBurn}};
    for (const Case& c : cases) {
        const deviceRef ref = engine::device::RefOfAnyDevicePath(c.node);
        BP_RuntimeSharedData* shared = nullptr;
        const BPRef burn = BP_Create(kRouteDriveToImageFile << 8 | kLayoutDeviceCopy, &shared, 1);
        // Reports success without starting a thread, so the test itself can pull the blocks from
        // each track's producer.
        BP_SetThreadCreatorCallback(
            burn, [](int16_t, BP_ThreadProc, BP_RuntimeSharedData*, uint64_t) { return true; });
        BP_SetSrcDevice(burn, ref);
        BP_SetDstImageFilePath(burn, (dir.Path() / "copy.qrz").c_str(), 1);
        BP_SetDstDevice(burn, kImageFileDeviceRef);
        ASSERT_EQ(BP_PrepareBurn(burn, nullptr, nullptr), c.planned) << c.node;
        if (c.planned != 0) {
            BP_Delete(burn);
            continue;
        }
        const myBP_Pack& pack = *getValidBP_Pack(burn);
        ASSERT_EQ(pack.sessions.size(), 1u) << c.node;
        const auto& tracks = pack.sessions[0].tracks;
        ASSERT_EQ(tracks.size(), c.tracks) << c.node;
        const auto channel = SgIoTransport::Open(c.node);
        ASSERT_TRUE(channel);
        for (const myTrack& track : tracks) {
            EXPECT_EQ(track.isData, c.audio ? 0 : 1) << c.node << track.number;
            EXPECT_EQ(track.blockSize, c.audio ? 2352 : 2048) << c.node << track.number;
            if (c.dvd) {
                EXPECT_EQ(track.length, emulatortest::CapacityBlocks(*channel))
                    << "the ISO fills it";
            }
            // The whole track through the producer, as the read thread pulls it.
            std::vector<uint8_t> got, buffer(16 * 2352);
            // The buffer has room for 16 blocks of the larger size, 2352, so it serves 2048-byte
            // tracks as well. The product is formed in size_t because a DVD's length in bytes can
            // exceed 32 bits.
            while (got.size() < size_t{track.length} * track.blockSize) {
                uint32_t delivered = 0;
                ASSERT_EQ(track.producer->NextBlocks(
                              buffer.data(), static_cast<uint32_t>(buffer.size()), 16, &delivered),
                          0);
                // A call that succeeds but delivers nothing would keep this loop running forever.
                ASSERT_GT(delivered, 0u) << c.node << track.number << " at " << got.size();
                // Only the delivered part is kept: 5 blocks of 2048 bytes add 10240 bytes, and
                // what lies behind them in the buffer may be left from an earlier call.
                got.insert(got.end(), buffer.begin(),
                           buffer.begin() + static_cast<long>(delivered * track.blockSize));
            }
            // Equality covers the length too, so a producer that delivers beyond the track's end
            // fails here.
            EXPECT_TRUE(got == DrivesBlocks(*channel, c.dvd, track))
                << c.node << " track " << track.number;
        }
        BP_Delete(burn);
    }
}

}  // namespace
}  // namespace tooltest
