#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "Platform/Drive/DriveDiscovery.h"
#include "Platform/Drive/Interconnect.h"
#include "Platform/Drive/MediumStatus.h"
#include "Platform/MainLoop/MainLoop.h"
#include "tests/support/TempDir.h"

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

// A loop that only records what is watched.
class RecordingLoop final : public platform::mainloop::MainLoop {
  public:
    void Post(Task task) override { task(); }
    WatchId WatchReadable(int fd, Task) override {
        watched[++last] = fd;
        return last;
    }
    void Unwatch(WatchId id) override { watched.erase(id); }

    std::map<WatchId, int> watched;
    WatchId last = 0;
};

// The optical drives udev has recorded, read from its database beside sysfs.
std::set<std::string> OpticalDrivesInUdevDatabase() {
    namespace fs = std::filesystem;
    std::set<std::string> nodes;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/sys/class/block", ec)) {
        if (fs::exists(entry.path() / "partition"))
            continue;
        const std::string dev = TrimTrailingBlanks(testsupport::ReadFile(entry.path() / "dev"));
        const std::string record = testsupport::ReadFile("/run/udev/data/b" + dev);
        if (record.find("E:ID_CDROM=1\n") != std::string::npos)
            nodes.insert("/dev/" + entry.path().filename().string());
    }
    return nodes;
}

TEST(DriveDiscoveryTest, WithoutUdevFindsNothingAndWatchesNothing) {
    RecordingLoop loop;
    DriveDiscovery discovery(loop, nullptr);
    EXPECT_TRUE(discovery.Enumerate().empty());
    discovery.Watch([](const DriveEvent&) {});
    EXPECT_TRUE(loop.watched.empty());
    discovery.Watch({});
}

TEST(DriveDiscoveryTest, EnumeratesTheOpticalDrivesUdevKnows) {
    RecordingLoop loop;
    DriveDiscovery discovery(loop);
    std::set<std::string> found;
    for (const DriveIdentity& drive : discovery.Enumerate()) {
        EXPECT_FALSE(drive.interconnect.empty()) << drive.devicePath;
        found.insert(drive.devicePath);
    }
    EXPECT_EQ(found, OpticalDrivesInUdevDatabase());
}

TEST(DriveDiscoveryTest, WatchingPutsTheMonitorOnTheLoopUntilStopped) {
    RecordingLoop loop;
    DriveDiscovery discovery(loop);
    discovery.Watch([](const DriveEvent&) {});
    ASSERT_EQ(loop.watched.size(), 1u);
    EXPECT_GE(loop.watched.begin()->second, 0);
    discovery.Watch([](const DriveEvent&) {});  // a new listener replaces the old watch
    EXPECT_EQ(loop.watched.size(), 1u);
    discovery.Watch({});
    EXPECT_TRUE(loop.watched.empty());
}

TEST(DriveDiscoveryTest, NodesThatAreNoDrivesHoldNoMedium) {
    testsupport::TempDir dir;
    EXPECT_FALSE(DriveNodeHoldsMedium(dir.WriteFile("plain", "data").string()));
    EXPECT_FALSE(DriveNodeHoldsMedium((dir.Path() / "missing").string()));
    EXPECT_FALSE(DriveNodeHoldsMedium("/dev/null"));
}

}  // namespace
