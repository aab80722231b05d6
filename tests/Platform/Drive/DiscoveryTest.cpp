#include <gtest/gtest.h>

#include "Platform/Drive/DriveDiscovery.h"
#include "Platform/Drive/Interconnect.h"
#include "Platform/MainLoop/PollMainLoop.h"

namespace {

using namespace platform::drive;

ParentDevice P(std::string sysname, std::string subsystem, std::string devtype = "",
               std::string driver = "", std::string speed = "") {
    return {std::move(sysname), std::move(subsystem), std::move(devtype), std::move(driver),
            std::move(speed)};
}

TEST(InterconnectTest, JudgedFromTheParents) {
    const ParentDevice scsiDevice = P("2:0:0:0", "scsi", "scsi_device", "sr");
    const ParentDevice scsiHost = P("host2", "scsi", "scsi_host");
    struct Case {
        const char* name;
        std::vector<ParentDevice> parents;
        const char* interconnect;
    } cases[] = {
        {"SATA",
         {scsiDevice, scsiHost, P("ata3", ""), P("0000:00:17.0", "pci", "", "ahci")},
         "ATAPI"},
        {"ata port class", {scsiDevice, P("ata1", "ata_port")}, "ATAPI"},
        {"USB high speed",
         {scsiDevice, scsiHost, P("1-2:1.0", "usb", "usb_interface", "usb-storage"),
          P("1-2", "usb", "usb_device", "usb", "480"),
          P("usb1", "usb", "usb_device", "usb", "480")},
         "USB2"},
        {"USB super speed", {scsiDevice, P("2-1", "usb", "usb_device", "usb", "5000")}, "USB2"},
        {"USB full speed", {scsiDevice, P("1-1", "usb", "usb_device", "usb", "12")}, "USB"},
        {"USB speed unknown", {scsiDevice, P("1-1", "usb", "usb_device")}, "USB"},
        {"FireWire",
         {scsiDevice, scsiHost, P("fw1.0", "firewire", "", "firewire_sbp2")},
         "FireWire"},
        {"parallel SCSI", {scsiDevice, scsiHost, P("0000:03:00.0", "pci", "", "mptspi")}, "SCSI"},
        {"no parents", {}, "SCSI"},
        {"ata-like name", {P("atapi", "")}, "SCSI"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InterconnectFromParents(c.parents), c.interconnect) << c.name;
}

TEST(InterconnectTest, InquiryPaddingIsTrimmed) {
    EXPECT_EQ(TrimTrailingBlanks("VENDOR  "), "VENDOR");
    EXPECT_EQ(TrimTrailingBlanks("A B \n"), "A B");
    EXPECT_EQ(TrimTrailingBlanks("    "), "");
    EXPECT_EQ(TrimTrailingBlanks(""), "");
}

TEST(DriveDiscoveryTest, EnumeratesAndWatchesWithoutFailing) {
    platform::mainloop::PollMainLoop loop;
    DriveDiscovery discovery(loop);
    for (const DriveIdentity& drive : discovery.Enumerate()) {
        EXPECT_FALSE(drive.devicePath.empty());
        EXPECT_FALSE(drive.interconnect.empty());
    }
    discovery.Watch([](const DriveEvent&) {});
    loop.RunOnce(0);
    discovery.Watch({});
}

}  // namespace
