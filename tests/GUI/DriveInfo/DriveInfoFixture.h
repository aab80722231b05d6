#pragma once
// The application's drive list over emulated recorders, as launch makes it, with the drive
// database installed by the test.

#include <string>

#include "GUI/DriveList/DeviceListManager.h"
#include "tests/GUI/DriveList/DriveListFixture.h"

namespace driveinfotest {

class DriveInfoFixture : public drivelisttest::DriveListFixture {
  protected:
    ~DriveInfoFixture() override;

    // Installs `bytes` as the user's drive database.
    static void Install(const std::string& bytes);
    // Starts the device callbacks: the drive list is built, the database read and every
    // disc read.
    gui::DeviceListManager& Launch();
    static void WaitForDiscs();

  private:
    bool launched_ = false;
};

}  // namespace driveinfotest
