// MODE SELECT(10) as strict drives take it: the header's mode data length and every page's
// PS bit must be zero, no block descriptors, and each page must be one the drive has, at the
// length it reports. The write parameters and the vendor link switch are kept; the other
// pages have nothing the host may change.

#include <algorithm>
#include <cstring>

#include "Platform/Emulator/Commands/Command.h"
#include "Platform/Emulator/Commands/ModePages.h"

namespace platform::emulator {

namespace {

constexpr size_t kHeaderBytes = 8;

std::optional<Sense> ApplyPage(RecorderState& st, const uint8_t* page, size_t length) {
    const uint8_t code = page[0] & 0x3F;
    const auto current = CurrentModePages(st, code);
    if ((page[0] & 0x80) || current.empty() || current.size() != length)
        return sense::kInvalidFieldInParameterList;
    if (code == modepage::kWriteParameters) {
        WriteParameters::Page bytes{};
        std::memcpy(bytes.data(), page, bytes.size());
        WriteParameters next = st.writeParameters;
        if (!next.Set(bytes))
            return sense::kInvalidFieldInParameterList;
        if (!st.model.bufferUnderrunFree)
            next.DropUnderrunProtection();
        if (next.TestWrite() && !st.model.testWrite)
            return sense::kInvalidFieldInParameterList;
        // DVD-R takes fixed packets of one ECC block (16), as hosts that write incrementally
        // send them; other sizes are refused.
        const uint16_t p = st.CurrentProfile();
        const bool fixedPackets = bytes[3] & 0x20;
        const bool minusR = p == profile::kDvdMinusR || p == profile::kDvdMinusRDl;
        if (minusR && fixedPackets && byteorder::LoadBE32(&bytes[10]) != kDvdEccBlock)
            return sense::kInvalidFieldInParameterList;
        st.writeParameters = next;
    } else if (code == modepage::kVendorLink) {
        st.linkSwitch = page[3] & 0x01;
    }
    return std::nullopt;
}

}  // namespace

Reply ModeSelect10(CommandContext& ctx) {
    if (ctx.cdb.At(1) & 0x01)
        return Reply::Check(sense::kInvalidFieldInCdb);  // saving pages
    const uint32_t listLength = std::min<uint32_t>(ctx.cdb.Be16(7), ctx.dataOutLength);
    if (listLength == 0)
        return Reply::Good();
    if (listLength < kHeaderBytes)
        return Reply::Check(sense::kParameterListLengthError);
    const uint8_t* data = ctx.dataOut;
    if (data[0] != 0 || data[1] != 0 || data[6] != 0 || data[7] != 0)
        return Reply::Check(sense::kInvalidFieldInParameterList);
    // Every page is checked before any is applied.
    RecorderState trial = ctx.state;
    for (size_t at = kHeaderBytes; at < listLength;) {
        if (listLength - at < 2 || listLength - at < size_t{data[at + 1]} + 2)
            return Reply::Check(sense::kParameterListLengthError);
        const size_t length = size_t{data[at + 1]} + 2;
        if (auto refused = ApplyPage(trial, data + at, length))
            return Reply::Check(*refused);
        at += length;
    }
    if (!trial.writeParameters.TestWrite())
        ctx.state.DropTestShadow();
    ctx.state.writeParameters = trial.writeParameters;
    ctx.state.linkSwitch = trial.linkSwitch;
    return Reply::Good();
}

}  // namespace platform::emulator
