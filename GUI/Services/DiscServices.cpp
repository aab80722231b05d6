// Byte-count texts and unmounting the medium of a drive, as the erase and disc information
// windows need them.

#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"

namespace {

// A whole unit and one decimal; the remainder `rest` (0 to 1023 of the smaller unit) rounds
// half up in hundreds, and from 950 on it makes the next whole unit.
QString WithOneDecimal(uint64_t whole, uint64_t rest, const char* unit) {
    const uint64_t digit = rest >= 950 ? 0 : ((rest / 10) + 5) / 10;
    return QStringLiteral("%1.%2 %3")
        .arg(rest >= 950 ? whole + 1 : whole)
        .arg(digit)
        .arg(QLatin1String(unit));
}

}  // namespace

QString VYRUtils::bytesToString(uint64_t bytes) {
    const uint64_t gib = bytes >> 30, mib = bytes >> 20, kib = bytes >> 10;
    if (gib > 0)
        return WithOneDecimal(gib, mib - gib * 1024, "GB");
    if (mib > 0)
        return WithOneDecimal(mib, kib - mib * 1024, "MB");
    if (kib > 0)
        return QStringLiteral("%1 KB").arg(kib);
    return QString::number(bytes) + gui::GuiString(gui::GuiKey("Byte(s)"));
}

bool VYRUtils::unmountDiskWithRefEject(uint32_t ref, bool eject) {
    if (ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef)
        return false;
    const bool unmounted = DC_MacX_UnmountMedia(ref) == 1;
    if (eject)
        GDT_Eject(ref, nullptr, false);
    return unmounted;
}
