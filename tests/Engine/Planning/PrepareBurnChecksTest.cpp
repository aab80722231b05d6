// What BP_PrepareBurn refuses, by layout and route, before and while it plans.

#include <gtest/gtest.h>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/SettingsCheck.h"
#include "PlanningFixture.h"

namespace {

using namespace engine_error;
using plantest::Burn;

// Runs BP_PrepareBurn on handles that are complete, lack something or ask for something unknown,
// and checks the code that comes back. SetEverything fills a handle; a test then takes one thing
// away or picks an odd layout, route or format, so a refusal points to that one cause. Missing
// settings give kSettingMissing, while planning itself answers with codes such as kNothingToBurn
// or kFormatNotWritten. A refused plan must leave the pack without sessions.
class PrepareBurnChecksTest : public plantest::PlanningFixture {
  protected:
    // Every setting any route or layout needs; the destination is an image file.
    void SetEverything(const Burn& burn) {
        SetData(burn, kImageFileDeviceRef);
        BP_SetAudioList(burn.ref, &tracks);
        BP_SetDstImageFilePath(burn.ref, "/tmp/never-written.qrz", 1);
        BP_SetSrcImageFilePath(burn.ref, "/tmp/never-read.qrz", 1, 0);
        BP_SetSrcDevice(burn.ref, 5);
    }
    // Lives as long as the fixture, so diagnostics have no sink for the whole of a test.
    engine::ScopedDiagSink quiet{nullptr};
};

// What a fully set handle gets from planning, by layout.
int16_t PlanResult(uint32_t layout) {
    // Holds for known layouts on known routes; the caller sorts out the others first. Data and MP3
    // succeed because the fixture's tree has files with sizes.
    switch (layout) {
        case kLayoutData:
        case kLayoutMP3:
        case kLayoutVCDSlideShow:  // plans nothing, which is no error here
        case kLayoutSVCDSlideShow:
        case kLayoutQuickErase:
            return kNone;
        default:
            // The test's node has no sound file and no movie description; copies cannot be
            // planned yet.
            return kNothingToBurn;
    }
}

TEST_F(PrepareBurnChecksTest, EveryLayoutOnEveryRoute) {
    for (uint32_t layout = 0; layout <= 13; ++layout) {
        for (uint32_t route = 0; route <= 6; ++route) {
            Burn burn(route, layout);
            SetEverything(burn);
            const bool routeKnown = route >= 1 && route <= 5;
            const bool layoutKnown = layout >= 1 && layout <= 12;
            // The order of the conditions matters: a quick erase is accepted on every route, even
            // 0 and 6, so it comes before the route check. A data layout gives kNone on route 1
            // but kSettingMissing on route 0.
            const int16_t expected = layout == kLayoutQuickErase   ? kNone
                                     : !routeKnown || !layoutKnown ? kSettingMissing
                                                                   : PlanResult(layout);
            EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), expected)
                << "layout " << layout << " route " << route;
            // The flag must agree with the returned code, also when a slide show succeeds with
            // nothing planned.
            EXPECT_EQ(burn.Pack().bPrepared, expected == kNone);
            if (expected != kNone) {
                EXPECT_TRUE(burn.Pack().sessions.empty()) << "a refused plan leaves nothing";
            }
        }
    }
}

TEST_F(PrepareBurnChecksTest, EachMissingSettingIsRefused) {
    const struct {
        const char* what;
        uint32_t route, layout;
        void (*unset)(myBP_Pack&);
    } cases[] = {
        {"image path", kRouteToImageFile, kLayoutData,
         [](myBP_Pack& p) { p.dstImagePath.clear(); }},
        {"copy source", kRouteDriveToImageFile, kLayoutDeviceCopy,
         [](myBP_Pack& p) { p.srcDeviceRef = kNoDeviceRef; }},
        {"copy image path", kRouteDriveToImageFile, kLayoutDeviceCopy,
         [](myBP_Pack& p) { p.dstImagePath.clear(); }},
        {"first recorder", kRouteToRecorders, kLayoutData,
         [](myBP_Pack& p) { p.dstDriveList[0] = kNoDeviceRef; }},
        {"source image", kRouteImageFileToRecorders, kLayoutDeviceCopy,
         [](myBP_Pack& p) { p.srcImagePath.clear(); }},
        {"source drive", kRouteDriveToRecorders, kLayoutDeviceCopy,
         [](myBP_Pack& p) { p.srcDeviceRef = kNoDeviceRef; }},
        {"data tree", kRouteToImageFile, kLayoutData, [](myBP_Pack& p) { p.dataTree = nullptr; }},
        {"MP3 tree", kRouteToImageFile, kLayoutMP3, [](myBP_Pack& p) { p.dataTree = nullptr; }},
        {"track list", kRouteToImageFile, kLayoutAudio,
         [](myBP_Pack& p) { p.trackList = nullptr; }},
        {"video list", kRouteToImageFile, kLayoutVCD, [](myBP_Pack& p) { p.trackList = nullptr; }},
        {"mixed without list", kRouteToImageFile, kLayoutMixedMode,
         [](myBP_Pack& p) { p.trackList = nullptr; }},
        {"extra without tree", kRouteToImageFile, kLayoutCDExtra,
         [](myBP_Pack& p) { p.dataTree = nullptr; }},
    };
    for (const auto& c : cases) {
        Burn burn(c.route, c.layout);
        SetEverything(burn);
        // Changes the pack directly, after everything was set, so that one setting alone is
        // missing. The check by itself and the whole preparation must then give the same code.
        c.unset(burn.Pack());
        EXPECT_EQ(validateBPRef(burn.ref), kSettingMissing) << c.what;
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kSettingMissing) << c.what;
    }
}

TEST_F(PrepareBurnChecksTest, ThreadsOrDestinationsMissing) {
    {
        Burn burn(kRouteToImageFile, kLayoutData);
        SetEverything(burn);
        // Burn's constructor has installed NoThreads, so it has to be taken out again here.
        BP_SetThreadCreatorCallback(burn.ref, nullptr);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kCannotStartThreads);
    }
    {
        Burn burn(kRouteToRecorders, kLayoutData);
        SetEverything(burn);
        // More destinations than the handle has writers: the list is kept, no writer set.
        EXPECT_EQ(
            BP_SetDstDriveList(burn.ref, testsupport::MallocList({kImageFileDeviceRef, 9}), 2),
            kBadArgument);
        // The failed call above still affects the handle: preparation now ends for want of a
        // writer, not with kSettingMissing.
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kCannotStartThreads);
    }
    {
        // A quick erase passes the settings check with no destination at all.
        Burn burn(kRouteNone, kLayoutQuickErase);
        EXPECT_EQ(validateBPRef(burn.ref), kNone);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kCannotStartThreads);
    }
}

TEST_F(PrepareBurnChecksTest, UnknownHandles) {
    EXPECT_EQ(BP_PrepareBurn(0, nullptr, nullptr), kBadBurnHandle);
    EXPECT_EQ(validateBPRef(0), kBadBurnHandle);
    BPRef gone = 0;
    {
        Burn burn(kRouteToImageFile, kLayoutData);
        // Burn deletes its handle at the end of this block, so the number kept here was valid once
        // and must now be refused as 0 is.
        gone = burn.ref;
    }
    EXPECT_EQ(BP_PrepareBurn(gone, nullptr, nullptr), kBadBurnHandle);
}

TEST_F(PrepareBurnChecksTest, DataFormatsWithoutAGeneratorAreRefused) {
    // 48 is 16 + 32, two formats that can each be planned alone; 0x0302 is 512 + 256 + 2. The code
    // is not kSettingMissing, so the settings themselves count as complete.
    for (DataDiscFormat format : {48, 0x0302, 1024}) {  // 0x0302: a hybrid no disc gets
        Burn burn(kRouteToImageFile, kLayoutData);
        SetEverything(burn);
        BP_SetDataDiscFormat(burn.ref, format);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kFormatNotWritten) << format;
        EXPECT_TRUE(burn.Pack().sessions.empty()) << format;
    }
}

// Each case has two codes because BP_PrepareBurn does not pass on all that the planner says:
// kNoTrackProducers becomes kNothingToBurn, and for layout 13 the planner's kBadArgument gives way
// to kSettingMissing. A slide show gives kNone twice and still has no sessions.
TEST_F(PrepareBurnChecksTest, PlannerCodesBehindTheRefusals) {
    const struct {
        const char* what;
        uint32_t layout;
        bool emptyList;
        int16_t planner, prepare;
    } cases[] = {
        {"Video CD without videos", kLayoutVCD, true, kNoTrackProducers, kNothingToBurn},
        {"Super Video CD without videos", kLayoutSVCD, true, kNoTrackProducers, kNothingToBurn},
        {"Video CD", kLayoutVCD, false, kNothingToBurn, kNothingToBurn},
        {"slide show", kLayoutVCDSlideShow, false, kNone, kNone},
        {"layout without planning", 13, false, kBadArgument, kSettingMissing},
    };
    for (const auto& c : cases) {
        // Declared before burn, so it is destroyed after the handle that was given its address.
        FS_List empty;
        Burn burn(kRouteToImageFile, c.layout);
        SetEverything(burn);
        if (c.emptyList)
            BP_SetVideoList(burn.ref, &empty);
        EXPECT_EQ(generateDPMLists(burn.ref), c.planner) << c.what;
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), c.prepare) << c.what;
        EXPECT_TRUE(burn.Pack().sessions.empty()) << c.what;
    }
    // An unknown handle gets a different code from each of these two calls.
    EXPECT_EQ(generateDPMLists(0), kBadArgument);
    EXPECT_EQ(prepareDPMs(0), kBadBurnHandle);
}

}  // namespace
