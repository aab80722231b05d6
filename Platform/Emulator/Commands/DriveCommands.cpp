// Commands about the drive itself: readiness, sense, identity, tray and removal, events and
// the buffer.

#include <algorithm>
#include <string>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

// Fills exactly `width` bytes from `at`: longer text is cut, shorter text is padded with spaces,
// so a three-letter vendor in the 8-byte field is followed by five spaces. Nothing checks the
// bounds, so the caller must have sized `v` to at least `at + width`.
void PutPadded(std::vector<uint8_t>& v, size_t at, size_t width, const std::string& text) {
    for (size_t i = 0; i < width; ++i)
        v[at + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
}

std::vector<uint8_t> StandardInquiry(const RecorderModel& model) {
    std::vector<uint8_t> v(96, 0);
    v[0] = 0x05;  // CD/DVD device
    v[1] = 0x80;  // removable medium
    v[2] = model.interconnect.rfind("SCSI", 0) == 0 ? 0x05 : 0x00;
    v[3] = 0x02;  // response data format
    // The length field leaves out itself and the four bytes before it: 96 - 5 = 91.
    v[4] = static_cast<uint8_t>(v.size() - 5);
    PutPadded(v, 8, 8, model.vendor);
    PutPadded(v, 16, 16, model.product);
    PutPadded(v, 32, 4, model.revision);
    return v;
}

// A `page` other than 00h gets the serial number page, so Inquiry has to reject unsupported codes
// before calling this. Page 00h lists the supported pages, and its length byte 2 covers the two
// codes after it.
std::vector<uint8_t> VitalProductPage(const RecorderModel& model, uint8_t page) {
    if (page == 0x00)
        return {0x05, 0x00, 0x00, 0x02, 0x00, 0x80};
    std::vector<uint8_t> v(4, 0);  // 80h: unit serial number
    v[0] = 0x05;
    v[1] = 0x80;
    // The serial is put together from the model's vendor and product with spaces dropped, so it is
    // the same for every drive of one model.
    const std::string serial = model.vendor + model.product;
    for (char c : serial)
        if (c != ' ')
            v.push_back(static_cast<uint8_t>(c));
    v[3] = static_cast<uint8_t>(v.size() - 4);
    return v;
}

}  // namespace

// Reports the state of the medium without consuming anything: a pending unit attention stays set
// until RequestSense reads it.
Reply TestUnitReady(CommandContext& ctx) {
    if (auto s = ctx.state.MediumSense())
        return Reply::Check(*s);
    return Reply::Good();
}

// Sense travels here as ordinary answer data; only the descriptor format request is refused with a
// check condition. If no condition applies, the value-initialised Sense is what gets reported.
Reply RequestSense(CommandContext& ctx) {
    if (ctx.cdb.At(1) & 0x01)
        return Reply::Check(sense::kInvalidFieldInCdb);  // descriptor format
    RecorderState& st = ctx.state;
    Sense current{};
    // The order is a priority. A long operation hides a pending unit attention, which stays set
    // and is reported by a later request once the operation no longer gives sense.
    if (auto op = st.LongOperationSense(ctx.nowMs)) {
        current = *op;
    } else if (st.unitAttention) {
        // Reported once: clearing the flag lets the next request fall through to the state of the
        // medium itself.
        st.unitAttention = false;
        current = sense::kMediumChanged;
    } else if (auto m = st.MediumSense()) {
        current = *m;
    }
    return Reply::Answer(FixedFormatSense(current), ctx.cdb.At(4));
}

// Bit 0 of byte 1 selects a vital product page, with its code in byte 2. Without that bit a
// nonzero page code is an error. The medium plays no part, so the command answers with the tray
// open or empty.
Reply Inquiry(CommandContext& ctx) {
    const uint32_t allocation = ctx.cdb.Be16(3);
    const RecorderModel& model = ctx.state.model;
    if (ctx.cdb.At(1) & 0x01) {
        const uint8_t page = ctx.cdb.At(2);
        if (page != 0x00 && page != 0x80)
            return Reply::Check(sense::kInvalidFieldInCdb);
        return Reply::Answer(VitalProductPage(model, page), allocation);
    }
    if (ctx.cdb.At(2) != 0)
        return Reply::Check(sense::kInvalidFieldInCdb);
    return Reply::Answer(StandardInquiry(model), allocation);
}

// The low two bits of byte 4 choose the action: 2 opens the tray, 3 closes it, 1 asks for a usable
// medium and 0 changes nothing.
Reply StartStopUnit(CommandContext& ctx) {
    RecorderState& st = ctx.state;
    const uint8_t b4 = ctx.cdb.At(4);
    if (b4 & 0xF0)
        return Reply::Good();  // power condition change: nothing to model
    const bool loadEject = b4 & 0x02;
    const bool start = b4 & 0x01;
    if (loadEject && !start) {
        // Tested before the tray position, so a locked drive refuses an eject even when the tray
        // is already open.
        if (st.preventRemoval)
            return Reply::Check(sense::kMediumRemovalPrevented);
        // Ejecting with the tray already open succeeds but raises no second removal event. The
        // disc stays in `st.medium` while the tray is out; only `trayOpen` tells the two states
        // apart.
        if (!st.trayOpen) {
            st.trayOpen = true;
            st.DropTestShadow();
            if (st.medium) {
                st.mediaEvent = MediaEvent::MediaRemoval;
                ctx.mediumChanged = true;
            }
        }
        return Reply::Good();
    }
    if (loadEject && start) {
        if (st.trayOpen) {
            st.trayOpen = false;
            // Closing on a disc counts as a new medium, even if it is the disc that was there
            // before. An empty tray closes without an event or a unit attention.
            if (st.medium) {
                st.unitAttention = true;
                st.mediaEvent = MediaEvent::NewMedia;
                ctx.mediumChanged = true;
            }
        }
        return Reply::Good();
    }
    if (start) {
        if (auto s = st.MediumSense())
            return Reply::Check(*s);
    }
    return Reply::Good();
}

// The flag takes effect in StartStopUnit, which refuses to eject while it is set.
Reply PreventAllowMediumRemoval(CommandContext& ctx) {
    ctx.state.preventRemoval = (ctx.cdb.At(4) & 0x01) != 0;
    return Reply::Good();
}

Reply GetEventStatusNotification(CommandContext& ctx) {
    constexpr uint8_t kMediaClassBit = 0x10;
    if (!(ctx.cdb.At(1) & 0x01))
        return Reply::Check(sense::kInvalidFieldInCdb);  // async mode
    RecorderState& st = ctx.state;
    std::vector<uint8_t> v(4, 0);
    v[3] = kMediaClassBit;
    // Without the media class in the request only the 4-byte header goes back, and the pending
    // event is kept for a later poll. The length 2 counts the bytes after the length field.
    if (!(ctx.cdb.At(4) & kMediaClassBit)) {
        PutBE16(v, 0, 2);
        v[2] = 0x80;  // no event available of the requested classes
        return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
    }
    // Header and event come to 8 bytes; less the 2-byte length field that leaves 6.
    PutBE16(v, 0, 6);
    v[2] = 0x04;  // media class
    v.push_back(static_cast<uint8_t>(st.mediaEvent));
    // A disc on an open tray is not in the drive: Media Present is clear.
    const bool present = st.medium && !st.trayOpen;
    v.push_back(static_cast<uint8_t>((present ? 0x02 : 0x00) | (st.trayOpen ? 0x01 : 0x00)));
    v.push_back(0);
    v.push_back(0);
    // Reading consumes the event. A single one is held, so a second change before the next poll
    // replaces the first.
    st.mediaEvent = MediaEvent::None;
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

Reply ReadBufferCapacity(CommandContext& ctx) {
    RecorderState& st = ctx.state;
    const uint32_t bytes = uint32_t{st.model.bufferSizeKB} * 1024;
    // The cap at the buffer size keeps `bytes - fill` below from wrapping around.
    const auto fill = static_cast<uint32_t>(
        std::min<uint64_t>(bytes, st.buffer.FillBytes(ctx.nowMs, st.WriteBlocksPerMs())));
    std::vector<uint8_t> v(12, 0);
    PutBE16(v, 0, 10);
    if (ctx.cdb.At(1) & 0x01) {
        v[3] = 0x01;  // block form: free blocks
        // Whole free blocks only: a 2048 KB buffer holding 1024 KB has 1,048,576 bytes free, which
        // gives 512. Bytes 4 to 7, the total size in the other form, stay zero.
        PutBE32(v, 8, (bytes - fill) / 2048);
    } else {
        PutBE32(v, 4, bytes);
        PutBE32(v, 8, bytes - fill);
    }
    return Reply::Answer(std::move(v), ctx.cdb.Be16(7));
}

Reply MechanismStatus(CommandContext& ctx) {
    const RecorderState& st = ctx.state;
    std::vector<uint8_t> v(8, 0);
    v[1] = st.trayOpen ? 0x10 : 0x00;  // door open; mechanism idle
    // The low 24 bits of the head position, high byte first: 012345h is sent as 01h, 23h, 45h.
    v[2] = static_cast<uint8_t>(st.headLba >> 16);
    v[3] = static_cast<uint8_t>(st.headLba >> 8);
    v[4] = static_cast<uint8_t>(st.headLba);
    return Reply::Answer(std::move(v), ctx.cdb.Be16(8));
}

Reply ReadBuffer(CommandContext& ctx) {
    constexpr uint8_t kData = 0x02;
    constexpr uint8_t kDescriptor = 0x03;
    const uint8_t mode = ctx.cdb.At(1) & 0x1F;
    const uint32_t bytes = uint32_t{ctx.state.model.bufferSizeKB} * 1024;
    const uint32_t offset = ctx.cdb.Be24(3);
    const uint32_t allocation = ctx.cdb.Be24(6);
    if (ctx.cdb.At(2) != 0)
        return Reply::Check(sense::kInvalidFieldInCdb);  // one buffer, id 0
    if (mode == kDescriptor) {
        // The capacity is sent in 24 bits: 2048 KB is 200000h, so 20h, 00h, 00h.
        std::vector<uint8_t> v{0, static_cast<uint8_t>(bytes >> 16),
                               static_cast<uint8_t>(bytes >> 8), static_cast<uint8_t>(bytes)};
        return Reply::Answer(std::move(v), allocation);
    }
    // Has to come before the subtraction below, which would wrap for a larger offset. An offset
    // equal to the size is accepted and returns no data.
    if (mode != kData || offset > bytes)
        return Reply::Check(sense::kInvalidFieldInCdb);
    // The smallest of what was asked for, what is left after the offset and what one transfer may
    // carry. The content is zeros, not the blocks waiting to be written.
    const uint32_t size = std::min({allocation, bytes - offset, ctx.transferLimit});
    return Reply::Answer(std::vector<uint8_t>(size, 0), allocation);
}

}  // namespace platform::emulator
