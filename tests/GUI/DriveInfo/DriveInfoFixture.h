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

    // Starts the device callbacks: the drive list is built, the database read and every
    // disc read.
    gui::DeviceListManager& Launch();
    // The same without waiting for the discs: a drive still getting ready keeps the drive
    // list reading it until it is ready or the drive's time runs out.
    gui::DeviceListManager& LaunchWithoutWaiting();
    static void WaitForDiscs();

  private:
    bool launched_ = false;
};

}  // namespace driveinfotest
