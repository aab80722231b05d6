/*
 * Probes /dev/sr-emu0, /dev/sr-emu1 and on with stat, then asks each block node for its identity
 * over SG_IO, just as a real drive is asked. Enumerate returns identities that carry the device
 * path; Open and HoldsMedium build a new transport from that path on each call, so nothing is kept
 * between calls.
 */
#include "tests/tools/interposer/InterposedDrives.h"

#include <sys/stat.h>

#include <string>

#include "Base/ByteOrder.h"
#include "Platform/Drive/SgIoTransport.h"
#include "tests/Platform/Emulator/EmulatorTestSupport.h"

namespace tooltest {
namespace {

using platform::drive::CommandRequest;
using platform::drive::DriveIdentity;
using platform::drive::ResultKind;

constexpr int kMaxDrives = 64;

// INQUIRY pads its text with trailing spaces. For a field of spaces only, find_last_not_of gives
// npos, and npos + 1 wraps to 0, so the whole text is erased.
std::string Trimmed(const uint8_t* text, size_t length) {
    std::string s(reinterpret_cast<const char*>(text), length);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// The physical interface standard of the drive's Core feature, as udev's parents would tell it.
std::string Interconnect(platform::drive::ScsiTransport& transport) {
    // GET CONFIGURATION for the one feature 0x0001: 8 header bytes and 4 bytes of feature header
    // precede the standard at offset 12, hence 16 bytes.
    const auto core =
        emulatortest::Send(transport, {0x46, 0x02, 0x00, 0x01, 0, 0, 0, 0, 16, 0}, 16);
    if (!core.Good() || core.data.size() < 16)
        return "ATAPI";
    switch (byteorder::LoadBE32(core.data.data() + 12)) {
        case 1:
            return "SCSI";
        case 3:
        case 4:
            return "FireWire";
        case 8:
            return "USB";
    }
    return "ATAPI";
}

// Vendor, product and revision from the drive's own INQUIRY answer.
bool Identify(DriveIdentity* identity) {
    const auto transport = platform::drive::SgIoTransport::Open(identity->devicePath);
    if (!transport)
        return false;
    const auto inquiry = emulatortest::Send(*transport, {0x12, 0, 0, 0, 36, 0}, 36);
    if (!inquiry.Good() || inquiry.data.size() < 36)
        return false;
    const uint8_t* answer = inquiry.data.data();
    identity->vendor = Trimmed(answer + 8, 8);
    identity->model = Trimmed(answer + 16, 16);
    identity->revision = Trimmed(answer + 32, 4);
    identity->interconnect = Interconnect(*transport);
    return true;
}

}  // namespace

std::vector<DriveIdentity> InterposedDrives::Enumerate() {
    std::vector<DriveIdentity> drives;
    for (int n = 0; n < kMaxDrives; ++n) {
        DriveIdentity identity;
        identity.id = "sr-emu" + std::to_string(n);
        identity.devicePath = "/dev/" + identity.id;
        struct stat st {};
        // The first missing number ends the search, so drives must be numbered from 0 without
        // gaps. A node that fails to identify itself is left out, but the search goes on.
        if (stat(identity.devicePath.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
            break;
        if (Identify(&identity))
            drives.push_back(std::move(identity));
    }
    return drives;
}

std::unique_ptr<platform::drive::ScsiTransport> InterposedDrives::Open(const DriveIdentity& drive) {
    return platform::drive::SgIoTransport::Open(drive.devicePath);
}

bool InterposedDrives::HoldsMedium(const DriveIdentity& drive) {
    const auto transport = Open(drive);
    // Six zero bytes are TEST UNIT READY, which moves no data.
    const uint8_t cdb[6] = {};
    CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = sizeof cdb;
    return transport && transport->Execute(request).kind == ResultKind::Good;
}

}  // namespace tooltest
