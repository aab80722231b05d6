#include <array>

#include "Platform/Emulator/Commands/Command.h"

namespace platform::emulator {

namespace {

constexpr DataPhase kNone = DataPhase::None;
constexpr DataPhase kIn = DataPhase::In;
constexpr DataPhase kOut = DataPhase::Out;

// opcode, data phase, reports unit attention, runs during a long operation, needs a medium,
// handler, writes the medium
const std::array kCommands{
    CommandSpec{0x00, kNone, true, false, false, TestUnitReady},
    CommandSpec{0x01, kNone, true, false, true, RezeroUnit},
    CommandSpec{0x03, kIn, false, true, false, RequestSense},
    CommandSpec{0x04, kOut, true, false, true, FormatUnit, true},
    CommandSpec{0x12, kIn, false, true, false, Inquiry},
    CommandSpec{0x1B, kNone, true, false, false, StartStopUnit},
    CommandSpec{0x1E, kNone, true, true, false, PreventAllowMediumRemoval},
    CommandSpec{0x23, kIn, true, false, false, ReadFormatCapacities},
    CommandSpec{0x25, kIn, true, false, true, ReadCapacity},
    CommandSpec{0x28, kIn, true, false, true, Read10},
    CommandSpec{0x2A, kOut, true, false, true, Write10, true},
    CommandSpec{0x2B, kNone, true, false, true, Seek10},
    CommandSpec{0x2F, kNone, true, false, true, Verify10},
    CommandSpec{0x35, kNone, true, false, true, SynchronizeCache, true},
    CommandSpec{0x3C, kIn, true, true, false, ReadBuffer},
    CommandSpec{0x42, kIn, true, false, true, ReadSubChannel},
    CommandSpec{0x43, kIn, true, false, true, ReadToc},
    CommandSpec{0x46, kIn, false, true, false, GetConfiguration},
    CommandSpec{0x4A, kIn, false, true, false, GetEventStatusNotification},
    CommandSpec{0x51, kIn, true, false, true, ReadDiscInformation},
    CommandSpec{0x52, kIn, true, false, true, ReadTrackInformation},
    CommandSpec{0x53, kNone, true, false, true, ReserveTrack, true},
    CommandSpec{0x54, kOut, true, false, true, SendOpcInformation, true},
    CommandSpec{0x55, kOut, true, true, false, ModeSelect10},
    CommandSpec{0x5A, kIn, true, true, false, ModeSense10},
    CommandSpec{0x5B, kNone, true, false, true, CloseTrackSession, true},
    CommandSpec{0x5C, kIn, true, true, false, ReadBufferCapacity},
    CommandSpec{0x5D, kOut, true, false, true, SendCueSheet, true},
    CommandSpec{0xA1, kNone, true, false, true, Blank, true},
    CommandSpec{0xA8, kIn, true, false, true, Read12},
    CommandSpec{0xAA, kOut, true, false, true, Write12, true},
    CommandSpec{0xAC, kIn, true, false, false, GetPerformance},
    CommandSpec{0xAD, kIn, true, false, true, ReadDvdStructure},
    CommandSpec{0xB6, kOut, true, true, false, SetStreaming},
    CommandSpec{0xB9, kIn, true, false, true, ReadCdMsf},
    CommandSpec{0xBB, kNone, true, true, false, SetCdSpeed},
    CommandSpec{0xBD, kIn, true, true, false, MechanismStatus},
    CommandSpec{0xBE, kIn, true, false, true, ReadCd},
    CommandSpec{0xBF, kOut, true, false, true, SendDvdStructure, true},
    CommandSpec{0xE1, kOut, true, false, true, WriteContinue},
};

}  // namespace

const CommandSpec* FindCommand(uint8_t opcode) {
    for (const auto& c : kCommands)
        if (c.opcode == opcode)
            return &c;
    return nullptr;
}

uint8_t CdbLengthOfGroup(uint8_t opcode) {
    switch (opcode >> 5) {
        case 0:
            return 6;
        case 1:
        case 2:
            return 10;
        case 4:
            return 16;
        default:
            return 12;
    }
}

}  // namespace platform::emulator
