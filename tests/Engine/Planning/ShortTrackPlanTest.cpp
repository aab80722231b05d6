// Tracks shorter than four seconds planned for a CD in a recorder: raised to 300 blocks by zero
// blocks after their data, counted wherever the plan's size is; other media and image files
// keep the producer's own length.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/SessionAtOnce/ConvertToSAO.h"
#include "tests/Engine/Planning/PlanningFixture.h"
#include "tests/support/TempDir.h"

namespace short_track_plan_test {
namespace {

using namespace engine_error;
using namespace platform::emulator;
using plantest::Burn;

// A blank CD-R whose disc information tells `free` blocks.
std::shared_ptr<Medium> CdRHolding(uint32_t free) {
    auto medium = MakeBlankMedium(BlankKind::CdR);
    medium->capacity = free;
    const uint32_t leadOut = free + 150;  // as an MSF address
    medium->atip->lastLeadOut[0] = static_cast<uint8_t>(leadOut / 4500);
    medium->atip->lastLeadOut[1] = static_cast<uint8_t>(leadOut / 75 % 60);
    medium->atip->lastLeadOut[2] = static_cast<uint8_t>(leadOut % 75);
    return medium;
}

// Blocks of the producers a write stream or a track-at-once read takes, in order.
std::vector<uint32_t> ProducerBlocks(const myTrack& track) {
    std::vector<uint32_t> blocks{track.producer->TotalBlocks()};
    if (track.padding)
        blocks.push_back(track.padding->TotalBlocks());
    return blocks;
}

class ShortTrackPlanTest : public plantest::PlanningFixture {
  protected:
    ShortTrackPlanTest() {
        tiny.reset(initTree(nullptr));
        SetTreetitle(tiny.get(), "Tiny");
        auto* file = new FS_Node("note.txt", tiny->GetRootNode(), false);
        file->SetFolder(false);
        file->SetDataSize(1000);
    }
    void SetTiny(const Burn& burn, deviceRef destination, bool sao = false) {
        BP_SetDataTree(burn.ref, tiny.get());
        BP_SetDataDiscFormat(burn.ref, 512);
        BP_SetDstDevice(burn.ref, destination);
        BP_SetSAO(burn.ref, sao);
    }
    // The data track's own length, planned for an image file.
    uint32_t ContentBlocks() {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetTiny(burn, kImageFileDeviceRef);
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written.iso", kDestinationIsoImage);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        return burn.Track().length;
    }
    std::string Path(const std::string& name) const { return (dir.Path() / name).string(); }

    plantest::TreePtr tiny;
    testsupport::TempDir dir;
    engine::ScopedDiagSink quiet{nullptr};
};

TEST_F(ShortTrackPlanTest, DataTrackIsRaisedOnlyForACdInARecorder) {
    const uint32_t content = ContentBlocks();
    ASSERT_GT(content, 16u);
    ASSERT_LT(content, 100u);
    const struct {
        const char* what;
        BlankKind kind;
        bool sao;
        uint32_t length;
    } cases[] = {
        {"CD-R track at once", BlankKind::CdR, false, 300},
        {"CD-R session at once", BlankKind::CdR, true, 300},
        {"CD-RW track at once", BlankKind::CdRw, false, 300},
        {"DVD+R", BlankKind::DvdPlusR, false, content},
        {"DVD-R", BlankKind::DvdMinusR, false, content},
    };
    for (const auto& c : cases) {
        Burn burn(kRouteToRecorders, kLayoutData);
        const bool cd = c.kind == BlankKind::CdR || c.kind == BlankKind::CdRw;
        SetTiny(burn, cd ? CdDrive(MakeBlankMedium(c.kind)) : DvdDrive(MakeBlankMedium(c.kind)),
                c.sao);
        uint32_t reported = 0;
        ASSERT_EQ(BP_PrepareBurn(burn.ref, &reported, nullptr), kNone) << c.what;
        const myTrack& track = burn.Track();
        EXPECT_EQ(track.length, c.length) << c.what;
        EXPECT_EQ(burn.Session().blocks, c.length) << c.what;
        EXPECT_EQ(reported, c.length + 2) << c.what << ": the room asked of the disc";
        const auto expected = c.length == content ? std::vector<uint32_t>{content}
                                                  : std::vector<uint32_t>{content, 300 - content};
        EXPECT_EQ(ProducerBlocks(track), expected) << c.what;
    }
}

TEST_F(ShortTrackPlanTest, ImageFilesKeepTheirExactBlocks) {
    const uint32_t content = ContentBlocks();
    for (uint32_t kind : {kDestinationOwnImage, kDestinationIsoImage}) {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetTiny(burn, kImageFileDeviceRef);
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written.img", kind);
        uint32_t bytes[2] = {};
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, bytes), kNone) << kind;
        EXPECT_EQ(burn.Track().length, content) << kind;
        EXPECT_FALSE(burn.Track().padding) << kind;
        EXPECT_EQ(uint64_t{bytes[0]} << 32 | bytes[1], imageBytesNeeded(&burn.Pack())) << kind;
    }
}

// An own image of a data disc written at once stands for a CD: its track is raised as the
// disc's and holds the disc's closing run-out; a plain ISO image keeps the data alone.
TEST_F(ShortTrackPlanTest, AnImageOfADiscWrittenAtOnceHoldsTheDiscsBlocks) {
    const uint32_t content = ContentBlocks();
    const struct {
        uint32_t kind;
        std::vector<uint32_t> blocks;
    } cases[] = {{kDestinationOwnImage, {content, 300 - content + 2}},
                 {kDestinationIsoImage, {content}}};
    for (const auto& c : cases) {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetTiny(burn, kImageFileDeviceRef, true);
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written.img", c.kind);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << c.kind;
        EXPECT_EQ(ProducerBlocks(burn.Track()), c.blocks) << c.kind;
    }
}

// The disc must take the padded track and its run-out: a disc that held the bare track
// before is refused, the one that holds 302 blocks still takes it.
TEST_F(ShortTrackPlanTest, FreeRoomIsJudgedByThePaddedTrack) {
    const struct {
        uint32_t free;
        int16_t rc;
    } cases[] = {{301, kLayoutDoesNotFit}, {302, kNone}};
    for (const auto& c : cases) {
        const deviceRef drive = CdDrive(CdRHolding(c.free));
        GDT_DiscInfo* info = nullptr;
        ASSERT_EQ(GDT_GetDiscInfo(drive, &info, nullptr), kNone);
        ASSERT_EQ(info->freeBlocks, c.free);
        std::free(info);
        Burn burn(kRouteToRecorders, kLayoutData);
        SetTiny(burn, drive);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), c.rc) << c.free;
    }
}

// Session at once, the padding follows the track's data inside the track, before the run-out;
// the lead-out comes where it came for the data layout before.
TEST_F(ShortTrackPlanTest, SessionAtOnceStreamCarriesThePadding) {
    const uint32_t content = ContentBlocks();
    dir.WriteFile("tiny.iso", std::string(30 * 2048, 'i'));
    for (bool copy : {false, true}) {
        Burn burn(copy ? kRouteImageFileToRecorders : kRouteToRecorders,
                  copy ? kLayoutDeviceCopy : kLayoutData);
        const deviceRef cd = CdDrive(MakeBlankMedium(BlankKind::CdR));
        if (copy) {
            BP_SetSrcDevice(burn.ref, kImageFileDeviceRef);
            BP_SetSrcImageFilePath(burn.ref, Path("tiny.iso").c_str(), kSourceDiskImageFirst, 30);
            BP_SetDstDevice(burn.ref, cd);
            BP_SetSAO(burn.ref, true);
        } else {
            SetTiny(burn, cd, true);
        }
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone) << copy;
        ASSERT_EQ(convertToSAO(&burn.Pack()), kNone) << copy;
        const mySession& s = burn.Session();
        ASSERT_TRUE(s.producers) << copy;
        std::vector<uint32_t> stream;
        for (DPM_Base* p : s.producers->inOrder)
            stream.push_back(p->TotalBlocks());
        const uint32_t data = copy ? 30 : content;
        EXPECT_EQ(stream, (std::vector<uint32_t>{150, data, 300 - data, 2})) << copy;
        EXPECT_EQ(s.blocks, 452u) << copy;
        ASSERT_EQ(s.cueSheet.size(), 32u) << copy;
        const uint8_t form = s.format == kSessionCdRom ? 0x14 : 0x24;
        const uint8_t leadOut[8] = {0x41, 0xAA, 1, form, 0, 0, 6, 2};  // 452 = 00:06:02
        EXPECT_EQ(std::vector<uint8_t>(s.cueSheet.end() - 8, s.cueSheet.end()),
                  std::vector<uint8_t>(leadOut, leadOut + 8))
            << copy;
    }
}

// A copy keeps its source's addresses: only the last track, which nothing follows, is raised,
// and the session's end moves behind it with the track's run-out.
TEST_F(ShortTrackPlanTest, CopiesRaiseOnlyTheirLastTrack) {
    const auto source = SourceCd({{0, 250, true}, {250, 200, true}}, 450);
    Burn burn(kRouteDriveToRecorders, kLayoutDeviceCopy);
    BP_SetSrcDevice(burn.ref, CdDrive(source));
    BP_SetDstDevice(burn.ref, CdDrive(MakeBlankMedium(BlankKind::CdR)));
    BP_SetSAO(burn.ref, true);
    uint32_t reported = 0;
    ASSERT_EQ(BP_PrepareBurn(burn.ref, &reported, nullptr), kNone);
    EXPECT_EQ(burn.Track(0, 0).length, 250u);
    EXPECT_FALSE(burn.Track(0, 0).padding);
    EXPECT_EQ(burn.Track(0, 1).length, 300u);
    EXPECT_EQ(ProducerBlocks(burn.Track(0, 1)), (std::vector<uint32_t>{200, 100}));
    EXPECT_EQ(burn.Session().blocks, 550u);
    EXPECT_EQ(burn.Session().endLBA, 550u);
    EXPECT_EQ(reported, 552u);
}

}  // namespace
}  // namespace short_track_plan_test
