// The MMC command table again, through our SG_IO transport to the interposed drives: the log
// is what the interposer received in each SG_IO call.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/Device/DeviceQueries.h"
#include "Platform/Drive/SgResultMapping.h"
#include "Platform/Emulator/Observing/CommandObserving.h"
#include "tests/Engine/Device/DeviceLayerFixture.h"
#include "tests/Engine/MMC/CommandBlockTable.h"
#include "tests/support/TempDir.h"
#include "tests/tools/interposer/InterposedDrives.h"

namespace tooltest {
namespace {

using mmctest::BlockCase;

// Both fields must describe the same drive: product finds the device to send to, index picks that
// drive's lines out of the log.
struct TableDrive {
    const char* product;
    uint32_t index;  // its node's number in the fixture's description
    bool scsi;
};

void PrintTo(const TableDrive& d, std::ostream* os) {
    *os << d.product;
}

class CommandBlocksRoute : public fakes::DeviceLayerFixture,
                           public ::testing::WithParamInterface<std::tuple<BlockCase, TableDrive>> {
  protected:
    void SetUp() override { setenv(platform::emulator::kCommandLogVariable, log_.c_str(), 1); }
    // The variable goes first, so that later tests in this process do not inherit a path into this
    // test's temporary folder.
    void TearDown() override {
        unsetenv(platform::emulator::kCommandLogVariable);
        DeviceLayerFixture::TearDown();
    }
    // truncate does not create a missing file, so this fails unless the log already exists. The
    // assertion ends only this helper, not the calling test.
    void ClearLog() { ASSERT_EQ(truncate(log_.c_str(), 0), 0); }
    std::vector<platform::emulator::LoggedCommand> Log(uint32_t drive) const {
        return platform::emulator::ParseCommandLines(testsupport::ReadFile(log_), drive);
    }

  private:
    testsupport::TempDir dir_;
    // Declared after dir_ because members are initialised in that order and this one needs the
    // folder's path.
    const std::string log_ = (dir_.Path() / "commands.log").string();
};

TEST_P(CommandBlocksRoute, SgIoCarriesTheBlockItsDataAndTimeOut) {
    const auto& [c, drive] = GetParam();
    StartLayer(664.0, std::make_shared<InterposedDrives>());
    RunLoop();
    const deviceRef ref = RefOf(drive.product);
    ASSERT_NE(ref, kNoDeviceRef);
    // Sent before the log is cleared, so that neither this command nor any logged during start-up
    // is compared with the table's block.
    DC_MacX_TestUnitReady(ref, nullptr);
    ClearLog();
    std::vector<uint8_t> buffer(65536, 0x5A);
    MMC_SenseData sense;
    c.call(ref, buffer.data(), &sense);
    // The transport turns "no time-out asked" into its own long one.
    mmctest::ExpectSent(c, drive.scsi, Log(drive.index), platform::drive::EffectiveTimeoutMs);
}

// Each table case runs once per drive. The suffix keeps the two test names apart, as a case's name
// alone would occur twice.
INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandBlocksRoute,
    ::testing::Combine(::testing::ValuesIn(mmctest::BlockCases()),
                       ::testing::Values(TableDrive{"EMU ATAPI DRIVE", 2, false},
                                         TableDrive{"EMU SCSI DRIVE", 3, true})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param).scsi ? "_SCSI" : "_ATAPI");
    });

}  // namespace
}  // namespace tooltest
