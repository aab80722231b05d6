// The recorders written with the vendor WRITE CONTINUE command instead of WRITE(10).

#include <array>
#include <cstring>
#include <string_view>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

constexpr uint8_t kInquiryBytes = 96;
constexpr size_t kVendorAt = 8;
constexpr size_t kProductAt = 16;
constexpr std::string_view kVendor = "SONY";

// Matched as prefixes of the product field: later revisions append to the name.
constexpr std::array<std::string_view, 17> kModels{
    "CD-RW  CRX110E", "CD-RW  CRX100E", "CD-RW  CRX120E", "CD-RW  CRX510E", "CD-RW  CRX140E",
    "CD-RW  CRX140S", "CD-RW  CRX500E", "CD-RW  CRX145S", "CD-RW  CRX145E", "CD-RW  CRX160S",
    "CD-RW  CRX160E", "CD-RW  CRX700E", "CD-RW  CRX10U",  "CD-RW  CRX75L",  "CD-RW  CRX200E",
    "CD-RW  CRX168E", "CD-RW  CRX175A"};

// INQUIRY fields are padded with spaces and have no terminator, so just the length of the text is
// compared. The field must have at least that many readable bytes.
bool FieldBeginsWith(const uint8_t* field, std::string_view text) {
    return std::memcmp(field, text.data(), text.size()) == 0;
}

}  // namespace

// The reference checks come first, so no INQUIRY goes to an image file or a pure reader. A failed
// INQUIRY also answers false. The buffer starts zeroed, so fields that a short answer leaves out
// match no name. Both vendor and model must match.
bool MMC_isSONYWriteContinueDrive(deviceRef ref) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return false;
    uint8_t inquiry[kInquiryBytes] = {};
    if (MMC_Inquiry(ref, inquiry, sizeof inquiry, nullptr) != engine_error::kNone)
        return false;
    if (!FieldBeginsWith(inquiry + kVendorAt, kVendor))
        return false;
    for (std::string_view model : kModels) {
        if (FieldBeginsWith(inquiry + kProductAt, model))
            return true;
    }
    return false;
}
