// A plan asked to stop (BP_Abort) gives up with -1141: before it starts at its first look, and
// from another thread once it is inside a layout of many items. The handle then holds no plan,
// refuses every later one the same way and is deleted whole.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "PlanningFixture.h"

namespace {

using namespace engine_error;
using plantest::Burn;

// The routes a project window offers: every data format (the window's default first) and audio.
struct Route {
    const char* name;
    uint32_t layout;
    DataDiscFormat format;  // data layouts only
};
constexpr Route kRoutes[] = {
    {"Joliet and HFS+ (the default)", kLayoutData, 514},
    {"ISO 9660", kLayoutData, 256},
    {"Joliet", kLayoutData, 512},
    {"HFS", kLayoutData, 1},
    {"HFS+", kLayoutData, 2},
    {"UDF 1.02", kLayoutData, 16},
    {"UDF 1.5", kLayoutData, 32},
    {"DVD-Video", kLayoutData, 64},
    {"ISO 9660 and HFS", kLayoutData, 257},
    {"ISO 9660 and HFS+", kLayoutData, 258},
    {"Joliet and HFS", kLayoutData, 513},
    {"MP3", kLayoutMP3, 512},
    {"audio", kLayoutAudio, 0},
};

// A burn log that calls `onWrite` with each text the plan writes into it.
class HookedLog {
  public:
    explicit HookedLog(std::function<void(const std::string&)> onWrite)
        : onWrite_(std::move(onWrite)) {
        cookie_io_functions_t io{};
        io.write = [](void* self, const char* text, size_t length) -> ssize_t {
            static_cast<HookedLog*>(self)->onWrite_(std::string(text, length));
            return static_cast<ssize_t>(length);
        };
        stream_ = fopencookie(this, "w", io);
        std::setvbuf(stream_, nullptr, _IONBF, 0);
    }
    ~HookedLog() { std::fclose(stream_); }
    HookedLog(const HookedLog&) = delete;
    HookedLog& operator=(const HookedLog&) = delete;
    std::FILE* Stream() const { return stream_; }

  private:
    std::function<void(const std::string&)> onWrite_;
    std::FILE* stream_ = nullptr;
};

class PrepareStopTest : public plantest::PlanningFixture {
  protected:
    // `folders` folders of `files` files each below the root, planned by their sizes.
    void Grow(int folders, int files) {
        for (int f = 0; f < folders; ++f) {
            auto* folder = new FS_Node(("dir" + std::to_string(f)).c_str(), tree->GetRootNode(),
                                       false);
            folder->SetFolder(true);
            for (int i = 0; i < files; ++i) {
                auto* file = new FS_Node(("file" + std::to_string(i) + ".txt").c_str(), folder,
                                         false);
                file->SetFolder(false);
                file->SetDataSize(100);
            }
        }
    }
    void Set(const Burn& burn, const Route& route) {
        SetImage(burn);
        if (route.layout == kLayoutAudio) {
            BP_SetAudioList(burn.ref, &tracks);
            BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
        } else {
            SetData(burn, kImageFileDeviceRef, route.format);
        }
    }
    // What a stopped handle shows: no plan, and every later plan or burn refused alike.
    static void ExpectStopped(const Burn& burn) {
        EXPECT_TRUE(burn.Pack().sessions.empty()) << "no half plan is kept";
        EXPECT_FALSE(burn.Pack().bPrepared);
        uint32_t blocks = 77;
        EXPECT_EQ(BP_PrepareBurn(burn.ref, &blocks, nullptr), kPrepareStopped);
        EXPECT_EQ(blocks, 77u);
        EXPECT_EQ(BP_Burn(burn.ref), kPrepareStopped);
        EXPECT_TRUE(burn.Pack().sessions.empty());
    }
    engine::ScopedDiagSink quiet{nullptr};
};

TEST_F(PrepareStopTest, AStopBeforeThePlanIsMetAtItsFirstLook) {
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Burn burn(kRouteToImageFile, route.layout);
        Set(burn, route);
        std::string written;
        HookedLog log([&](const std::string& text) { written += text; });
        burn.shared->logFile = log.Stream();
        ASSERT_EQ(BP_Abort(burn.ref), kNone);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kPrepareStopped);
        EXPECT_EQ(written, "") << "stopped before the layout is logged";
        ExpectStopped(burn);
        burn.shared->logFile = nullptr;
    }
}

TEST_F(PrepareStopTest, UnknownHandlesAreRefused) {
    EXPECT_EQ(BP_Abort(0), kBadBurnHandle);
    BPRef gone = 0;
    {
        Burn burn(kRouteToImageFile, kLayoutData);
        gone = burn.ref;
    }
    EXPECT_EQ(BP_Abort(gone), kBadBurnHandle);
}

// The plan runs on a thread of its own; when it logs its track it waits at a gate while this
// thread stops it, then goes on into the layout's loops, which give up at their first look.
TEST_F(PrepareStopTest, AStopFromAnotherThreadEndsALargeLayoutPartway) {
    Grow(16, 1023);  // 16,384 items in all with their folders
    for (const Route& route : kRoutes) {
        SCOPED_TRACE(route.name);
        Burn burn(kRouteToImageFile, route.layout);
        Set(burn, route);
        std::promise<void> atGate, stopped;
        std::shared_future<void> released = stopped.get_future().share();
        bool gated = false;
        HookedLog log([&](const std::string& text) {
            if (gated || text.find("Append") == std::string::npos)
                return;
            gated = true;  // the plan's own thread: the track's heading, before its layout
            atGate.set_value();
            released.wait();
        });
        burn.shared->logFile = log.Stream();
        int16_t result = kNone;
        std::thread plan([&] { result = BP_PrepareBurn(burn.ref, nullptr, nullptr); });
        atGate.get_future().wait();
        EXPECT_EQ(BP_Abort(burn.ref), kNone);
        stopped.set_value();
        plan.join();
        EXPECT_TRUE(gated);
        EXPECT_EQ(result, kPrepareStopped);
        ExpectStopped(burn);
        burn.shared->logFile = nullptr;
    }
}

// Not asked to stop, the same layout is planned whole on every route; so it is when only a
// burn's cancel was pressed (bAbort, set by the windows): the burn's threads see that one, and
// every window ends such a burn as cancelled, not as a failed start.
TEST_F(PrepareStopTest, ALayoutNotStoppedIsPlannedWhole) {
    Grow(2, 100);
    for (const bool burnCancelled : {false, true}) {
        for (const Route& route : kRoutes) {
            SCOPED_TRACE(std::string(route.name) + (burnCancelled ? ", burn cancelled" : ""));
            if (route.layout == kLayoutAudio)
                continue;  // its track has no source: nothing to plan
            Burn burn(kRouteToImageFile, route.layout);
            Set(burn, route);
            burn.shared->bAbort = burnCancelled;
            EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
            EXPECT_TRUE(burn.Pack().bPrepared);
        }
    }
}

}  // namespace
