// The facts of one drive as the burn log's header and the windows show them.

#include "Engine/Device/DeviceTypes.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Services/VYRUtils.h"

namespace {

using gui::DeviceListManager;

// Stands for both pseudo drives in every fact below but the vendor.
const QString kNotApplicable = QStringLiteral("N/A");

// The pseudo drives' text, else `fact` of the drive's list entry (empty for a drive the list
// does not hold).
template <typename Fact>
QString DriveFact(uint32_t ref, const QString& imageWriter, const QString& isoWriter,
                  Fact fact) {
    // The pseudo drives are answered first, so their facts do without the drive list.
    if (ref == kImageFileDeviceRef)
        return imageWriter;
    if (ref == kIsoWriterDeviceRef)
        return isoWriter;
    // Each fact fetches the list and looks the reference up afresh; no index is kept between
    // calls. A null list counts as a drive not found: index -1, hence an empty string.
    const DeviceListManager* drives = gui::updatedDeviceList();
    const int index = drives != nullptr ? drives->getIndexOfDeviceByRef(ref) : -1;
    // `fact` runs only with a list and an index of 0 or more, so the lambdas below need no checks
    // of their own.
    return index < 0 ? QString() : fact(*drives, index);
}

// For the facts in which the two pseudo drives do not differ.
template <typename Fact>
QString DriveFact(uint32_t ref, Fact fact) {
    return DriveFact(ref, kNotApplicable, kNotApplicable, fact);
}

QString YesNo(bool value) {
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

}  // namespace

// The one fact that tells the image writer from the ISO writer in the log.
QString VYRUtils::vendorName(uint32_t ref) {
    return DriveFact(ref, QStringLiteral("Image Writer"), QStringLiteral("ISO Writer"),
                     [](const DeviceListManager& d, int i) { return d.vendorOfDriveByIndex(i); });
}

QString VYRUtils::modelName(uint32_t ref) {
    return DriveFact(ref, [](const DeviceListManager& d, int i) { return d.modelOfDriveByIndex(i); });
}

QString VYRUtils::firmwareVersion(uint32_t ref) {
    return DriveFact(ref,
                     [](const DeviceListManager& d, int i) { return d.versionOfDriveByIndex(i); });
}

QString VYRUtils::cacheSize(uint32_t ref) {
    return DriveFact(ref, [](const DeviceListManager& d, int i) { return d.driveCacheSize(i); });
}

// YesNo runs inside the lambda, so a drive that is not in the list gives an empty string and not
// "NO".
QString VYRUtils::bufferUnderrunSupport(uint32_t ref) {
    return DriveFact(
        ref, [](const DeviceListManager& d, int i) { return YesNo(d.driveSupportBurnProof(i)); });
}

QString VYRUtils::overburnSupport(uint32_t ref) {
    return DriveFact(
        ref, [](const DeviceListManager& d, int i) { return YesNo(d.driveSupportOverburn(i)); });
}

QString VYRUtils::deviceInterface(uint32_t ref) {
    return DriveFact(ref, [](const DeviceListManager& d, int i) { return d.driveInterface(i); });
}
