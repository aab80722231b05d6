#pragma once
// The shape every command handler of the emulated recorder shares: the command block, the
// recorder's state, and the reply (data offered to the host, or CHECK CONDITION).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Base/ByteOrder.h"
#include "Platform/Emulator/RecorderState.h"
#include "Platform/Emulator/Sense.h"

namespace platform::emulator {

class Cdb {
  public:
    Cdb(const uint8_t* bytes, uint8_t length) : bytes_(bytes), length_(length) {}
    uint8_t Opcode() const { return At(0); }
    uint8_t At(size_t i) const { return i < length_ ? bytes_[i] : 0; }
    uint16_t Be16(size_t i) const { return static_cast<uint16_t>(At(i) << 8 | At(i + 1)); }
    uint32_t Be24(size_t i) const { return uint32_t{At(i)} << 16 | uint32_t{Be16(i + 1)}; }
    uint32_t Be32(size_t i) const { return uint32_t{Be16(i)} << 16 | Be16(i + 2); }
    uint8_t Length() const { return length_; }

  private:
    const uint8_t* bytes_;
    uint8_t length_;
};

struct Reply {
    std::vector<uint8_t> data;   // what the drive offers, already cut to the allocation length
    std::optional<Sense> sense;  // CHECK CONDITION; `data` may hold blocks read before it

    static Reply Good() { return {}; }
    static Reply Check(const Sense& s) { return Reply{{}, s}; }
    // `answer` cut to the command's allocation length.
    static Reply Answer(std::vector<uint8_t> answer, uint32_t allocation) {
        if (answer.size() > allocation)
            answer.resize(allocation);
        return Reply{std::move(answer), std::nullopt};
    }
};

struct CommandContext {
    RecorderState& state;
    const Cdb& cdb;
    uint64_t nowMs = 0;
    // Bytes the host takes; data beyond them is dropped, so reads make no more than this.
    uint32_t transferLimit = 0;
    bool mediumChanged = false;  // set by handlers that load or eject
    // The parameter list of a data-out command.
    const uint8_t* dataOut = nullptr;
    uint32_t dataOutLength = 0;
    bool recorded = false;  // the medium's recording state changed for good (closed, blanked)
    uint64_t waitMs = 0;    // the host waits this long (engine clock) before the answer
};

using CommandHandler = Reply (*)(CommandContext&);

enum class DataPhase : uint8_t { None, In, Out };

// How the drive treats a command before its handler runs.
struct CommandSpec {
    uint8_t opcode = 0;
    DataPhase phase = DataPhase::None;
    // False for INQUIRY, REQUEST SENSE, GET CONFIGURATION and GET EVENT STATUS NOTIFICATION,
    // which answer whatever the unit attention or injected NOT READY condition.
    bool reportsUnitAttention = true;
    bool runsDuringLongOperation = false;
    bool needsMedium = false;  // refused with the medium's sense when none is ready
    CommandHandler handler = nullptr;
    // Changes the medium: refused (05/30/05) unless the drive writes the medium's kind.
    bool writes = false;
};

// The command this drive implements for `opcode`; null for an invalid opcode.
const CommandSpec* FindCommand(uint8_t opcode);

// Fixed CDB length of an opcode's group (6, 10, 12 or 16).
uint8_t CdbLengthOfGroup(uint8_t opcode);

// Answer builders shared by the handlers.
inline void PutBE16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    byteorder::StoreBE16(&v[at], x);
}
inline void PutBE32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    byteorder::StoreBE32(&v[at], x);
}
inline void AppendBE16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}
inline void AppendBE32(std::vector<uint8_t>& v, uint32_t x) {
    AppendBE16(v, static_cast<uint16_t>(x >> 16));
    AppendBE16(v, static_cast<uint16_t>(x));
}

// Handlers, one per command, grouped by the file that holds them.
// DriveCommands.cpp
Reply TestUnitReady(CommandContext& ctx);
Reply RequestSense(CommandContext& ctx);
Reply Inquiry(CommandContext& ctx);
Reply StartStopUnit(CommandContext& ctx);
Reply PreventAllowMediumRemoval(CommandContext& ctx);
Reply GetEventStatusNotification(CommandContext& ctx);
Reply ReadBufferCapacity(CommandContext& ctx);
Reply MechanismStatus(CommandContext& ctx);
Reply ReadBuffer(CommandContext& ctx);
// ModeSense.cpp
Reply ModeSense10(CommandContext& ctx);
// ModeSelect.cpp
Reply ModeSelect10(CommandContext& ctx);
// GetConfiguration.cpp
Reply GetConfiguration(CommandContext& ctx);
// Performance.cpp
Reply GetPerformance(CommandContext& ctx);
// DiscInformation.cpp
Reply ReadCapacity(CommandContext& ctx);
Reply ReadDiscInformation(CommandContext& ctx);
Reply ReadTrackInformation(CommandContext& ctx);
Reply ReadFormatCapacities(CommandContext& ctx);
// ReadToc.cpp
Reply ReadToc(CommandContext& ctx);
// DvdStructure.cpp
Reply ReadDvdStructure(CommandContext& ctx);
// ReadCommands.cpp
Reply Read10(CommandContext& ctx);
Reply Read12(CommandContext& ctx);
Reply ReadCd(CommandContext& ctx);
Reply ReadCdMsf(CommandContext& ctx);
Reply Seek10(CommandContext& ctx);
Reply RezeroUnit(CommandContext& ctx);
Reply Verify10(CommandContext& ctx);
// WriteCommands.cpp
// The medium a command that writes changes, or why there is none this drive can write.
Medium* WritableMedium(RecorderState& st, std::optional<Sense>* refusal);
// The medium a `writes` command changes, once the drive has checked it may.
inline Medium& WrittenMedium(CommandContext& ctx) {
    return *ctx.state.WritingMedium();
}
Reply Write10(CommandContext& ctx);
Reply Write12(CommandContext& ctx);
Reply WriteContinue(CommandContext& ctx);
Reply SendCueSheet(CommandContext& ctx);
Reply SynchronizeCache(CommandContext& ctx);
Reply SendOpcInformation(CommandContext& ctx);
// MediumCommands.cpp
Reply CloseTrackSession(CommandContext& ctx);
Reply ReserveTrack(CommandContext& ctx);
Reply FormatUnit(CommandContext& ctx);
Reply Blank(CommandContext& ctx);
Reply SendDvdStructure(CommandContext& ctx);
// SpeedCommands.cpp
Reply SetCdSpeed(CommandContext& ctx);
Reply SetStreaming(CommandContext& ctx);
// SubChannel.cpp
Reply ReadSubChannel(CommandContext& ctx);

}  // namespace platform::emulator
