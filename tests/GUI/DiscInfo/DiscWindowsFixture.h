#pragma once
// The erase and disc information windows over emulated recorders, with the drive list made
// as launch makes it, every text shown by its key, and alerts and panels answered by script.

#include <QString>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GUI/DriveList/DeviceListManager.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"

namespace discwindowstest {

class DiscWindowsFixture : public driveinfotest::DriveInfoFixture {
  protected:
    DiscWindowsFixture();
    ~DiscWindowsFixture() override;

    std::shared_ptr<platform::emulator::EmulatedRecorder> RecorderOf(uint32_t ref) const;
    // The CDBs of `opcode` the drive received, in order.
    std::vector<std::vector<uint8_t>> Commands(uint32_t ref, uint8_t opcode) const;
    // Runs imagetool; fails the test when it does not exit with 0.
    static void Imagetool(const std::vector<std::string>& arguments);
    // A CD-RW in `state` holding one closed session of a small data tree.
    std::shared_ptr<platform::emulator::Medium> WrittenCdRw(const std::string& state);
    // A stereo 16-bit 44.1 kHz WAV of `blocks` CD blocks of a pattern seeded by `seed`.
    std::filesystem::path PatternWav(const std::string& name, uint32_t blocks, uint8_t seed);
    // Serves the event loop until `done` holds (fails the test when it never does).
    static void Until(const std::function<bool()>& done, const char* what);

    testsupport::ScopedStringTables texts;
    platform::kit::AlertResponder alerts;
};

}  // namespace discwindowstest
