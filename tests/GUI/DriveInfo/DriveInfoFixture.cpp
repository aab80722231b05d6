#include "tests/GUI/DriveInfo/DriveInfoFixture.h"

#include <QFile>

#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveList/DeviceCallbacks.h"

namespace driveinfotest {

DriveInfoFixture::~DriveInfoFixture() {
    WaitForDiscs();
    if (launched_)
        gui::resetDeviceCallbacksForTesting();
    QFile::remove(gui::userDriveDatabasePath());
}

void DriveInfoFixture::Install(const std::string& bytes) {
    ASSERT_TRUE(gui::installUserDriveDatabase(QByteArray::fromStdString(bytes)));
}

gui::DeviceListManager& DriveInfoFixture::Launch() {
    StartLayer();
    gui::installDeviceCallbacks();
    launched_ = true;
    WaitForDiscs();
    return *gui::updatedDeviceList();
}

void DriveInfoFixture::WaitForDiscs() {
    testsupport::pumpUntil([] {
        const gui::DeviceListManager* drives = gui::updatedDeviceList();
        return drives == nullptr || drives->pendingRefreshes() == 0;
    });
}

}  // namespace driveinfotest
