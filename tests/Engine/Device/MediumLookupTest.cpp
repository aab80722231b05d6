// Medium look-ups where no emulated recorder fits: drives that take no commands.

#include <gtest/gtest.h>

#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

using namespace fakes;

class MediumLookupTest : public DeviceLayerFixture {};

TEST_F(MediumLookupTest, PureReaderGivesItsNodeOnlyWithADiscAndUnknownHandlesNothing) {
    source->Add(Identity("loaded"), /*opens=*/false);
    source->SetHoldsMedium("loaded", true);
    source->Add(Identity("empty"), /*opens=*/false);
    StartLayer();
    struct Case {
        deviceRef ref;
        int16_t code;
        const char* path;
    } cases[] = {
        {RefOf("Recorder loaded"), 0, "/dev/fake-loaded"},
        {RefOf("Recorder empty"), 0, ""},
        {kIsoWriterDeviceRef, engine_error::kNoSuchDrive, ""},
    };
    for (const Case& c : cases) {
        uint8_t* toc = reinterpret_cast<uint8_t*>(this);
        int tocLength = -1;
        char path[32] = "stale";
        EXPECT_EQ(DC_MacX_GetTOCnBSDPath(c.ref, &toc, &tocLength, path, sizeof path, true, nullptr),
                  c.code)
            << c.path;
        EXPECT_STREQ(path, c.path);
        EXPECT_EQ(toc, nullptr) << c.path;
        EXPECT_EQ(tocLength, 0) << c.path;
    }
}

}  // namespace
