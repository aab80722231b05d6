// Medium look-ups where no emulated recorder fits: drives that take no commands.

#include <gtest/gtest.h>

#include "DeviceLayerFixture.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

using namespace fakes;

class MediumLookupTest : public DeviceLayerFixture {};

TEST_F(MediumLookupTest, PureReaderGivesItsNodeAndUnknownHandlesNothing) {
    source->Add(Identity("r"), /*opens=*/false);
    StartLayer();
    uint8_t* toc = reinterpret_cast<uint8_t*>(this);
    int tocLength = -1;
    char path[32];
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(RefOf("Recorder r"), &toc, &tocLength, path, sizeof path, true,
                                     nullptr),
              0);
    EXPECT_STREQ(path, "/dev/fake-r");
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(tocLength, 0);
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(kIsoWriterDeviceRef, &toc, &tocLength, path, sizeof path,
                                     false, nullptr),
              engine_error::kNoSuchDrive);
    EXPECT_STREQ(path, "");
}

}  // namespace
